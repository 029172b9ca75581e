// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "display/trend_ring.h"

#include <optional>

// Slider values that place the voltages in the band from about 60 % to 89 %
// of the plot height and the currents from about 11 % to 40 %, so that the
// two families do not overlap. Whole numbers (halves to even), not yet
// limited to the sliders' ranges.
struct trend_fit {
    double current_scale = 0;
    double current_offset = 0;
    double voltage_scale = 0;
    double voltage_offset = 0;
};

// Fits the samples whose six values are all present; nothing when fewer
// than six are.
std::optional<trend_fit> fit_trend_ranges(const trend_ring& ring);
