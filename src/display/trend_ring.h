// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <array>

// The last 100 trend samples. Channel 0: the monotonic clock reading when the
// sample was taken; 1..3 voltages L1..L3; 4..6 currents L1..L3.
inline constexpr float trend_no_data = 9999.0f;
inline constexpr int trend_length = 100;

using trend_sample = std::array<float, 7>;

// What a sample holds for a value: no-data when it is stale, and when it is
// not-a-number or infinite, which no curve can draw and no range can hold.
float trend_value_of(float value, bool stale);

struct trend_ring {
    std::array<trend_sample, trend_length> trend_samples{};
    qint16 trend_head = trend_length - 1;
};

// All cells no-data; the next sample goes to slot 0.
void graph_data_clear(trend_ring& ring);
void graph_data_add(trend_ring& ring, const trend_sample& sample);
// age 0 is the newest sample, 99 the oldest.
trend_sample graph_data_get(const trend_ring& ring, int age);
