// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/trend_plot.h"

#include "display/trend_texts.h"

namespace {

// Turns the ring, the scales and the check box states into lines and texts in graph coordinates,
// without painting anything. build_trend_plot puts the axes first, then the voltage curves, then
// the current curves, which share the three phase colours and differ by solid and dotted strokes.
// Lines are painted in list order, so where curves cross, the currents lie over the voltages.
const QColor phase_colours[3] = {QColor(0xFF, 0x00, 0x00), QColor(0x00, 0xFF, 0x00), QColor(0x00, 0x00, 0xFF)};

void add_axes(trend_plot& plot)
{
    const QColor black(Qt::black);
    plot.lines.push_back({{0, 100}, {0, -2}, black});
    for (int y = 0; y <= 100; y += 20)
        plot.lines.push_back({{0, double(y)}, {-2, double(y)}, black});
    plot.lines.push_back({{0, 0}, {100, 0}, black});
    for (int x = 20; x <= 100; x += 20)
        plot.lines.push_back({{double(x), 0}, {double(x), -2}, black});
}

void add_texts(trend_plot& plot, const trend_scales& scales, const trend_plot_options& options,
               const QString& time_text, const QLocale& locale)
{
    for (int y = 0; y <= 100; y += 20) {
        // The voltage label starts 2 units below its tick and the current label 4 above it, so
        // both find room beside the same tick.
        if (options.show_voltage)
            plot.texts.push_back({{-9, y - 2.0}, fixed_decimals_text(y_to_voltage(scales, y), 0, locale) + QLatin1Char('V')});
        if (options.show_current)
            plot.texts.push_back({{-9, y + 4.0}, fixed_decimals_text(y_to_current(scales, y), 0, locale) + QLatin1Char('A')});
    }
    plot.texts.push_back({{-1, -3}, time_text});
    for (int x = 20; x <= 100; x += 20) {
        const double seconds = static_cast<double>(scales.seconds_per_sample) * x;
        plot.texts.push_back({{x - 2.0, -3}, QLatin1Char('-') + fixed_decimals_text(seconds, 0, locale) + QStringLiteral("(Sec)")});
    }
}

// One family of three curves: phase boxes first_box..first_box + 2, which
// are the sample channels first_box + 1..first_box + 3.
template <typename to_y>
void add_curves(trend_plot& plot, const trend_ring& ring, const trend_plot_options& options, std::size_t first_box,
                Qt::PenStyle style, to_y y_of)
{
    // Age serves directly as x, so the newest sample lies on the vertical axis and time runs back
    // to the right.
    trend_sample newer = graph_data_get(ring, 0);
    for (int a = 0; a < trend_length - 1; ++a) {
        const trend_sample older = graph_data_get(ring, a + 1);
        for (std::size_t phase = 0; phase < 3; ++phase) {
            const float v0 = newer[first_box + 1 + phase];
            const float v1 = older[first_box + 1 + phase];
            // One missing value at age 5 drops two segments, 4 to 5 and 5 to 6: the curve shows a
            // gap instead of a spike towards 9999.
            if (!options.show_phase[first_box + phase] || v0 == trend_no_data || v1 == trend_no_data)
                continue;
            plot.lines.push_back({{double(a), y_of(v0)}, {a + 1.0, y_of(v1)}, phase_colours[phase], style});
        }
        newer = older;
    }
}

} // namespace

trend_plot build_trend_plot(const trend_ring& ring, const trend_scales& scales, const trend_plot_options& options,
                            const QString& time_text, const QLocale& locale)
{
    trend_plot plot;
    // The axes take 13 lines: two strokes, six ticks on the left and five below. Six curves of 99
    // segments bring the most to 607, so the vector never has to grow.
    plot.lines.reserve(13 + 6 * (trend_length - 1));
    add_axes(plot);
    add_texts(plot, scales, options, time_text, locale);
    if (options.show_voltage)
        add_curves(plot, ring, options, 0, Qt::SolidLine,
                   [&](float v) { return voltage_to_y(scales, v); });
    if (options.show_current)
        add_curves(plot, ring, options, 3, Qt::DotLine,
                   [&](float c) { return current_to_y(scales, c); });
    return plot;
}
