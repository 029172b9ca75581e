// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether the supply stayed within the usual limits, as far as the logged
// readings show it: 10-minute means of the voltages against nominal (95 %
// within ±10 %, all within +10 % / -15 %), the voltage unbalance, and the
// frequency. An indication from the logged lines, not a measurement to a
// power-quality standard.
#include "logs/clock_windows.h"
#include "logs/log_data.h"

#include <QLocale>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

inline constexpr double quality_window_seconds = 10 * 60;
inline constexpr std::size_t phase_voltage_first_column = 0; // v1, v2, v3
inline constexpr std::size_t line_voltage_first_column = 3;  // v12, v23, v13
inline constexpr std::size_t frequency_column = 25;          // the first of the three
inline constexpr double default_nominal_voltage = 230;
inline constexpr double default_nominal_frequency = 50;

// Least, greatest and mean of the readings taken (not "???").
struct reading_span {
    std::size_t readings = 0;
    double least = 0;
    double greatest = 0;
    double mean = 0;
};
reading_span reading_span_of(std::span<const float> values);

// Valid 10-minute means of one phase against nominal: N of them, N1 outside
// ±10 %, N2 outside +10 % / -15 %, and the one furthest from nominal.
struct limit_count {
    std::size_t n = 0;
    std::size_t n1 = 0;
    std::size_t n2 = 0;
    double worst_start = 0;
    double worst_mean = 0;

    // N1 / N in per cent.
    double share_outside() const { return n > 0 ? 100.0 * double(n1) / double(n) : 0; }
    // N1 / N <= 5 % and N2 = 0 (true with no mean at all: nothing failed).
    bool passes() const { return n1 * 20 <= n && n2 == 0; }
};

// Counts the valid means of `windows` (those of one phase) against `nominal`.
limit_count count_against_limits(const std::vector<window_mean>& windows, double nominal);

struct voltage_week {
    std::int64_t first_day = 0; // the Monday, day_of()
    std::array<limit_count, 3> phases;
};

struct voltage_figures {
    double nominal = 0;
    std::array<reading_span, 3> readings;
    std::array<limit_count, 3> whole;
    // Per calendar week, only when the period spans more than one.
    std::vector<voltage_week> weeks;
};

// The three columns from `first_column` (phase or line voltages) against `nominal`.
voltage_figures voltage_figures_of(const log_data& data, std::size_t first_column, double nominal, double interval);

// The verdict over three phases named `names`, its msgids below, shares
// written in `locale` with one decimal.
using caption_translation = std::function<QString(const QString&)>;
namespace quality_caption {
inline constexpr char within[] = "within the ±10 % limit for 95 % of 10-minute means";
inline constexpr char fails[] = "fails the ±10 % limit for 95 % of 10-minute means: %1";
inline constexpr char failing_phase[] = "%1 (%2 % outside)";
inline constexpr char no_means[] = "no valid 10-minute mean";
} // namespace quality_caption
QString voltage_verdict(const std::array<limit_count, 3>& phases, const std::array<QString, 3>& names,
                        const QLocale& locale, const caption_translation& translate = {});

// The unbalance of three line voltages in per cent, from
// u = sqrt((1 - sqrt(3 - 6b)) / (1 + sqrt(3 - 6b))),
// b = (U12^4 + U23^4 + U31^4) / (U12^2 + U23^2 + U31^2)^2; NaN when a
// voltage is unknown or all are 0.
float voltage_unbalance(float u12, float u23, float u31);

inline constexpr double unbalance_limit_percent = 2;

struct unbalance_figures {
    std::size_t n = 0;          // valid 10-minute means
    double greatest = 0;        // per cent
    double greatest_start = 0;
    double percentile_95 = 0;   // nearest rank
    bool within_limit() const { return n > 0 && percentile_95 <= unbalance_limit_percent; }
};
unbalance_figures unbalance_figures_of(const log_data& data, double interval);

struct frequency_figures {
    double nominal = 0;
    std::size_t readings = 0;
    double least = 0;
    double greatest = 0;
    double share_within_1 = 0;     // within ±1 % of nominal, 0..1 (limit: 99.5 %)
    double share_within_4_6 = 0;   // within +4 % / -6 % (limit: all)
};
inline constexpr double frequency_narrow_limit_share = 0.995;
frequency_figures frequency_figures_of(const log_data& data, double nominal);
