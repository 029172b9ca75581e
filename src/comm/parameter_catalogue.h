// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>

constexpr std::size_t parameter_count = 40;

// One measured quantity: how to ask the meter for it, how to show it, and the
// latest raw value with the monotonic clock reading at which it arrived.
struct parameter_entry {
    float request_code = 0.0f;
    float scale = 1.0f;
    float offset = 0.0f;
    double updated_at = 0.0; // monotonic seconds
    float current_value = 0.0f;
};

// Indexed by the quantity index 0 to 39 used by the table, log and trend.
using parameter_catalogue = std::array<parameter_entry, parameter_count>;

// Far enough in the past that no entry of a fresh catalogue counts as fresh.
constexpr double parameter_never_updated = -1.0e9;
// A value older than this many seconds is stale.
constexpr double parameter_fresh_seconds = 10.0;

parameter_catalogue init_parameter_catalogue();

// now - updated_at > 10 s; exactly 10 s is fresh.
bool parameter_is_stale(const parameter_entry& entry, double now);

// The value as shown and logged: scale x current_value + offset.
float parameter_shown_value(const parameter_entry& entry);

// Every entry stale at once (another meter was selected): the old values
// stay but no longer count until replaced.
void mark_all_parameters_stale(parameter_catalogue& catalogue, double now);
