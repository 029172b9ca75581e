// The trend: sampling tick, drawing, range buttons and the pointer read-out.
#include "app/main_window.h"

#include "display/trend_fit.h"
#include "display/trend_plot.h"
#include "display/trend_screen.h"
#include "display/trend_texts.h"

#include <QCheckBox>
#include <QLocale>
#include <QSlider>

#include <algorithm>

namespace {

trend_plot_options options_of(const trend_screen& view)
{
    trend_plot_options options;
    options.show_voltage = view.Check_graph_show_voltage->isChecked();
    options.show_current = view.Check_graph_show_current->isChecked();
    // The bound comes from the options' array, so Check_graph_show_iv must hold at least as many
    // boxes.
    for (std::size_t i = 0; i < options.show_phase.size(); ++i)
        options.show_phase[i] = view.Check_graph_show_iv[i]->isChecked();
    return options;
}

// A fitted value outside the slider's range goes to the nearest end of it
// (a span of 0 when all currents are equal, a span above 300 for voltages
// more than about 86 V apart).
void set_fitted(QSlider* slider, double value)
{
    // The clamp is done in double because converting a double too large for an int is undefined.
    // With a maximum of 300, 340.5 becomes 300; within the range the fraction is cut off, so 212.9
    // gives 212.
    slider->setValue(static_cast<int>(std::clamp(value, double(slider->minimum()), double(slider->maximum()))));
}

} // namespace

void Form_main_window::connect_trend_controls()
{
    connect(trend_view->Command_graph_auto, &QPushButton::clicked, this, &Form_main_window::Command_graph_auto_Click);
    connect(trend_view->Command_graph_reset, &QPushButton::clicked, this,
            &Form_main_window::Command_graph_reset_Click);
    connect(trend_view->Picture_graph, &trend_graph::pointer_moved, this, &Form_main_window::Picture_graph_MouseMove);
}

// Besides the timer, stop_running_scan calls this directly, so samples may lie closer together
// than the interval. Each one therefore carries its own time.
void Form_main_window::Timer_update_graph_Timer()
{
    if (ended_ || !meter_is_selected(current_meter_))
        return;
    const double now = platform_.monotonic->seconds();
    trend_sample sample{};
    sample[0] = now;
    // Slot 0 holds the time, so source k goes to slot k + 1: catalogue entries 0, 1 and 2 fill
    // slots 1 to 3, and entries 6, 7 and 8 fill slots 4 to 6.
    const int sources[] = {0, 1, 2, 6, 7, 8};
    for (std::size_t k = 0; k < 6; ++k) {
        const auto& entry = catalogue_[static_cast<std::size_t>(sources[k])];
        sample[k + 1] = trend_value_of(entry.current_value, parameter_is_stale(entry, now));
    }
    // Stored before the pause and screen checks, so these stop the drawing only; the curve has no
    // gap when the trend is shown again.
    graph_data_add(trend_ring_, sample);
    if (trend_view->Check_graph_pause->isChecked() || current_screen_ != screen_trend)
        return;
    draw_trend();
}

void Form_main_window::draw_trend()
{
    const QLocale locale;
    const QString time_text = time_of_day_text(platform_.local->now().time(), locale);
    // The check boxes are read at each draw, so a change made to them is in the next picture.
    trend_view->Picture_graph->draw(
        build_trend_plot(trend_ring_, ranges_, options_of(*trend_view), time_text, locale));
}

void Form_main_window::Command_graph_reset_Click()
{
    trend_view->Slider_corrent_scale->setValue(200);
    trend_view->Slider_current_offset->setValue(0);
    trend_view->Slider_voltage_scale->setValue(260);
    trend_view->Slider_voltage_offset->setValue(0);
    // Called after the last slider is set, so the ranges are not worked out from a mix of old and
    // new positions.
    update_trend_ranges();
}

void Form_main_window::Command_graph_auto_Click()
{
    const auto fit = fit_trend_ranges(trend_ring_);
    // Without a fit the sliders and the ranges stay as they were.
    if (!fit)
        return;
    set_fitted(trend_view->Slider_corrent_scale, fit->current_scale);
    set_fitted(trend_view->Slider_current_offset, fit->current_offset);
    set_fitted(trend_view->Slider_voltage_scale, fit->voltage_scale);
    set_fitted(trend_view->Slider_voltage_offset, fit->voltage_offset);
    update_trend_ranges();
}

void Form_main_window::Picture_graph_MouseMove(QPointF position)
{
    // Uses the same ranges_ the plot is built with, so the read-out agrees with the scale once the
    // plot is drawn with them.
    trend_view->Picture_graph->setToolTip(
        trend_read_out_text(ranges_, position.x(), position.y(), QLocale()));
}
