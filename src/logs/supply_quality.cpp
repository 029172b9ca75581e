// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/supply_quality.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace {

// A value on a limit is within it; the allowance keeps a reading of 62.4 Hz
// (60 Hz + 4 %), held as a float, from falling outside by its last bits.
constexpr double on_the_limit = 1e-6;

bool outside(double deviation, double above, double below)
{
    return deviation > above + on_the_limit || deviation < -below - on_the_limit;
}

// Without a translation function the caption is used as it stands.
QString caption_of(const caption_translation& translate, const char* caption)
{
    const QString text = QString::fromUtf8(caption);
    return translate ? translate(text) : text;
}

} // namespace

// Skips NaN and infinities. If nothing remains, readings is 0 and the other fields mean nothing,
// so callers check it first.
reading_span reading_span_of(std::span<const float> values)
{
    reading_span span;
    double sum = 0;
    for (float value : values) {
        if (!std::isfinite(value))
            continue;
        if (span.readings == 0) {
            span.least = value;
            span.greatest = value;
        }
        span.least = std::min(span.least, double(value));
        span.greatest = std::max(span.greatest, double(value));
        sum += value;
        ++span.readings;
    }
    if (span.readings > 0)
        span.mean = sum / double(span.readings);
    return span;
}

// Counts valid windows (n), those beyond ±10 % (n1) and those beyond +10 % or -15 % (n2). With 230
// V nominal, a mean of 200 V deviates by -13 %, so it adds to n1 but not to n2.
limit_count count_against_limits(const std::vector<window_mean>& windows, double nominal)
{
    limit_count count;
    // Starting below 0 lets a window exactly on the nominal value be recorded as the worst when
    // there is none further off.
    double worst = -1;
    for (const window_mean& window : windows) {
        // A nominal value of 0 or less leaves every count at 0 instead of dividing by it.
        if (!window.valid || nominal <= 0)
            continue;
        const double deviation = (window.mean - nominal) / nominal;
        ++count.n;
        count.n1 += outside(deviation, 0.10, 0.10) ? 1 : 0;
        count.n2 += outside(deviation, 0.10, 0.15) ? 1 : 0;
        if (std::abs(deviation) > worst) {
            worst = std::abs(deviation);
            count.worst_start = window.start;
            count.worst_mean = window.mean;
        }
    }
    return count;
}

voltage_figures voltage_figures_of(const log_data& data, std::size_t first_column, double nominal, double interval)
{
    voltage_figures figures;
    figures.nominal = nominal;
    // The map sorts by each week's first day, so the weeks come out in order of time, and it joins
    // the phases: a week found in one phase alone still gets an entry, the others keeping default
    // counts.
    std::map<std::int64_t, voltage_week> weeks;
    for (std::size_t phase = 0; phase < 3; ++phase) {
        const auto& column = data.values[first_column + phase];
        figures.readings[phase] = reading_span_of(column);
        const auto windows = valid_windows(clock_window_means(data.times, column, quality_window_seconds, interval));
        figures.whole[phase] = count_against_limits(windows, nominal);

        std::map<std::int64_t, std::vector<window_mean>> by_week;
        // A window belongs to the week in which it starts.
        for (const window_mean& window : windows)
            by_week[week_start_of(day_of(window.start))].push_back(window);
        for (const auto& [monday, of_week] : by_week) {
            weeks[monday].first_day = monday;
            weeks[monday].phases[phase] = count_against_limits(of_week, nominal);
        }
    }
    // A single week would only repeat the counts of the whole log.
    if (weeks.size() > 1)
        for (const auto& [monday, week] : weeks)
            figures.weeks.push_back(week);
    return figures;
}

QString voltage_verdict(const std::array<limit_count, 3>& phases, const std::array<QString, 3>& names,
                        const QLocale& locale, const caption_translation& translate)
{
    // Comes before the limits are looked at, so a log without a usable mean is neither passed nor
    // failed. One phase with means is enough to go on.
    if (std::all_of(phases.begin(), phases.end(), [](const limit_count& c) { return c.n == 0; }))
        return caption_of(translate, quality_caption::no_means);
    QStringList failing;
    for (std::size_t phase = 0; phase < 3; ++phase) {
        if (phases[phase].passes())
            continue;
        failing << caption_of(translate, quality_caption::failing_phase)
                       .arg(names[phase], locale.toString(phases[phase].share_outside(), 'f', 1));
    }
    if (failing.isEmpty())
        return caption_of(translate, quality_caption::within);
    return caption_of(translate, quality_caption::fails).arg(failing.join(QStringLiteral(", ")));
}

// Gets the unbalance in percent from the three magnitudes alone, without angles. 400, 400 and 380
// V give a beta of about 0.33409, a root of about 0.99774 and so about 3.4 %. Equal voltages give
// 0.
float voltage_unbalance(float u12, float u23, float u31)
{
    const double a = u12, b = u23, c = u31;
    const double squares = a * a + b * b + c * c;
    // A missing voltage makes the sum NaN and three zeros make it 0; both give NaN, as there is no
    // ratio to form.
    if (!std::isfinite(squares) || squares <= 0)
        return std::numeric_limits<float>::quiet_NaN();
    const double beta = (a * a * a * a + b * b * b * b + c * c * c * c) / (squares * squares);
    // 3 - 6b is 1 for three equal voltages and 0 when one is 0; rounding may
    // take it a hair below.
    const double root = std::sqrt(std::max(0.0, 3 - 6 * beta));
    return float(100 * std::sqrt((1 - root) / (1 + root)));
}

unbalance_figures unbalance_figures_of(const log_data& data, double interval)
{
    std::vector<float> per_line(data.size());
    // The unbalance is worked out line by line and then averaged over windows. Averaging the
    // voltages first could hide unbalance that shifts between phases.
    for (std::size_t i = 0; i < data.size(); ++i)
        per_line[i] = voltage_unbalance(data.values[line_voltage_first_column][i],
                                        data.values[line_voltage_first_column + 1][i],
                                        data.values[line_voltage_first_column + 2][i]);
    const auto windows = valid_windows(clock_window_means(data.times, per_line, quality_window_seconds, interval));

    unbalance_figures figures;
    figures.n = windows.size();
    if (windows.empty())
        return figures;
    std::vector<double> means;
    means.reserve(windows.size());
    for (const window_mean& window : windows) {
        means.push_back(window.mean);
        // The first window is taken whatever its value. This runs in time order, before the sort,
        // so the start belongs to the earliest of equal windows.
        if (window.mean > figures.greatest || means.size() == 1) {
            figures.greatest = window.mean;
            figures.greatest_start = window.start;
        }
    }
    std::sort(means.begin(), means.end());
    // The 95th percentile by nearest rank, without interpolation: 30 means give ceil(28.5) = 29,
    // so index 28 after sorting; with 10 it is the greatest.
    const auto rank = static_cast<std::size_t>(std::ceil(0.95 * double(means.size())));
    figures.percentile_95 = means[std::max<std::size_t>(rank, 1) - 1];
    return figures;
}

frequency_figures frequency_figures_of(const log_data& data, double nominal)
{
    frequency_figures figures;
    figures.nominal = nominal;
    const reading_span span = reading_span_of(data.values[frequency_column]);
    figures.readings = span.readings;
    figures.least = span.least;
    figures.greatest = span.greatest;
    // Least and greatest are already set here; a nominal value that cannot be divided by costs
    // only the shares.
    if (span.readings == 0 || nominal <= 0)
        return figures;
    std::size_t narrow = 0;
    std::size_t wide = 0;
    for (float value : data.values[frequency_column]) {
        if (!std::isfinite(value))
            continue;
        const double deviation = (double(value) - nominal) / nominal;
        // Both shares count readings inside the limits, edges included. At 50 Hz nominal, 48 Hz is
        // off by -4 %: outside the narrow band, inside the wide one, which runs from 47 to 52 Hz.
        narrow += outside(deviation, 0.01, 0.01) ? 0 : 1;
        wide += outside(deviation, 0.04, 0.06) ? 0 : 1;
    }
    figures.share_within_1 = double(narrow) / double(span.readings);
    figures.share_within_4_6 = double(wide) / double(span.readings);
    return figures;
}
