// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/trend_ring.h"

#include <cmath>

// Keeps the trend samples in a fixed ring where the head marks the newest one and each addition
// overwrites the oldest.
void graph_data_clear(trend_ring& ring)
{
    for (auto& sample : ring.trend_samples)
        sample.fill(trend_no_data);
    ring.trend_head = trend_length - 1;
}

void graph_data_add(trend_ring& ring, const trend_sample& sample)
{
    ring.trend_head = static_cast<qint16>((ring.trend_head + 1) % trend_length);
    ring.trend_samples[static_cast<std::size_t>(ring.trend_head)] = sample;
}

trend_sample graph_data_get(const trend_ring& ring, int age)
{
    // The remainder can be negative, hence the second step: head 2 and age 5 give -3, then slot
    // 97.
    const int slot = ((ring.trend_head - age) % trend_length + trend_length) % trend_length;
    return ring.trend_samples[static_cast<std::size_t>(slot)];
}

float trend_value_of(float value, bool stale)
{
    return stale || !std::isfinite(value) ? trend_no_data : value;
}
