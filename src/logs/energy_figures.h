// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a log says about energy and demand: the energy each counter counted
// (total and per phase, and per day), and the peak demand, the highest mean
// total active power over 15-minute windows aligned to the clock.
#include "logs/clock_windows.h"
#include "logs/energy_used.h"
#include "logs/log_data.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Real (kWh), reactive (kVArh), apparent (kVAh); each L1, L2, L3, total.
inline constexpr std::size_t energy_counter_kinds = 3;
inline constexpr std::size_t energy_first_column = 28;
inline constexpr std::size_t energy_column(std::size_t kind, std::size_t phase) { return energy_first_column + 4 * kind + phase; }
inline constexpr std::size_t total_phase = 3;

inline constexpr std::size_t active_power_total_column = 12;
inline constexpr std::size_t power_factor_total_column = 24;
inline constexpr double demand_window_seconds = 15 * 60;

struct energy_day {
    std::int64_t day = 0; // day_of()
    // The total counters: what they counted from the last reading before the
    // day to its last, so that the days add up to the whole.
    std::array<energy_used_result, energy_counter_kinds> totals;
};

struct energy_figures {
    std::array<std::array<energy_used_result, 4>, energy_counter_kinds> counters;
    std::vector<energy_day> days;
};

energy_figures energy_figures_of(const log_data& data);

struct demand_window {
    double start = 0;
    double mean_power = 0;         // kW
    double mean_power_factor = 0;  // NaN when no power factor was read in it
    std::size_t lines = 0;
};

struct peak_demand {
    std::vector<demand_window> highest; // highest first, at most three
    std::size_t valid_windows = 0;
    std::size_t windows = 0;            // holding any reading of the power
};

// The valid 15-minute windows of total active power, in time order.
std::vector<window_mean> demand_windows(const log_data& data, double interval);
peak_demand peak_demand_of(const log_data& data, double interval, std::size_t how_many = 3);
