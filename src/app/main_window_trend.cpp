// SPDX-License-Identifier: GPL-3.0-or-later
// The trend: sampling tick, drawing, range buttons and the pointer read-out.
#include "app/main_window.h"

#include "display/trend_fit.h"
#include "display/trend_plot.h"
#include "display/trend_screen.h"
#include "display/trend_texts.h"

#include <QLocale>

// Samples the selected meter's values on each tick of Timer_update_graph and turns the stored
// samples into the trend plot. Samples collect in trend_ring_, which both drawing and auto-fit
// read. The screen holds the chosen ranges, and update_trend_ranges copies them into ranges_,
// which the plot and the pointer read-out share.
void Form_main_window::connect_trend_controls()
{
    connect(trend_view, &trend_screen::auto_fit_requested, this, &Form_main_window::Command_graph_auto_Click);
    connect(trend_view, &trend_screen::reset_requested, this, &Form_main_window::Command_graph_reset_Click);
    connect(trend_view, &trend_screen::pointer_moved, this, &Form_main_window::Picture_graph_MouseMove);
    connect(trend_view, &trend_screen::ranges_changed, this, &Form_main_window::update_trend_ranges);
    connect(Timer_update_graph, &QTimer::timeout, this, &Form_main_window::Timer_update_graph_Timer);
}

void Form_main_window::update_trend_ranges()
{
    trend_view->read_ranges(ranges_);
}

void Form_main_window::Timer_update_graph_Timer()
{
    if (ended_ || !meter_is_selected(current_meter_))
        return;
    const double now = platform_.monotonic->seconds();
    trend_sample sample{};
    sample[0] = now;
    // Slot 0 holds the monotonic time, and these catalogue indices fill slots 1 to 6 in order: k =
    // 3 reads entry 6 into slot 4.
    const int sources[] = {0, 1, 2, 6, 7, 8};
    for (std::size_t k = 0; k < 6; ++k) {
        const auto& entry = catalogue_[static_cast<std::size_t>(sources[k])];
        sample[k + 1] = trend_value_of(entry.current_value, parameter_is_stale(entry, now));
    }
    graph_data_add(trend_ring_, sample);
    // The sample is already stored, so pausing or showing another screen stops only the drawing
    // and leaves no gap in the history.
    if (trend_view->paused() || current_screen_ != screen_trend)
        return;
    draw_trend();
}

void Form_main_window::draw_trend()
{
    const QLocale locale;
    const QString time_text = time_of_day_text(platform_.local->now().time(), locale);
    trend_view->draw(build_trend_plot(trend_ring_, ranges_, trend_view->plot_options(), time_text, locale));
}

void Form_main_window::Command_graph_reset_Click()
{
    trend_view->reset_ranges();
    update_trend_ranges();
}

void Form_main_window::Command_graph_auto_Click()
{
    const auto fit = fit_trend_ranges(trend_ring_);
    // Without a fit, the ranges stay as they are.
    if (!fit)
        return;
    trend_view->show_fitted_ranges(*fit);
    update_trend_ranges();
}

void Form_main_window::Picture_graph_MouseMove(QPointF position)
{
    trend_view->show_read_out(trend_read_out_text(ranges_, position.x(), position.y(), QLocale()));
}
