// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/trend_fit.h"

#include "base/numeric_text.h"

#include <algorithm>
#include <cmath>

namespace {

// Finds the lowest and highest voltage and current over the complete samples of the ring and turns
// each span into a slider scale and offset. The three phases of a family share one range. With
// fewer than six complete samples the fit gives up before any arithmetic, so the inverted start
// values of the ranges never reach it.
constexpr int minimum_complete_samples = 6;

bool is_complete(const trend_sample& sample)
{
    // Channel 0 is the clock reading, not a measured value, so the check starts at channel 1.
    return std::all_of(sample.begin() + 1, sample.end(),
                       [](float v) { return std::isfinite(v) && v < trend_no_data; });
}

} // namespace

std::optional<trend_fit> fit_trend_ranges(const trend_ring& ring)
{
    float vmin = trend_no_data;
    float vmax = -trend_no_data;
    float cmin = trend_no_data;
    float cmax = -trend_no_data;
    int complete = 0;
    for (int age = 0; age < trend_length; ++age) {
        const trend_sample s = graph_data_get(ring, age);
        if (!is_complete(s))
            continue;
        vmin = std::min({vmin, s[1], s[2], s[3]});
        vmax = std::max({vmax, s[1], s[2], s[3]});
        cmin = std::min({cmin, s[4], s[5], s[6]});
        cmax = std::max({cmax, s[4], s[5], s[6]});
        ++complete;
    }
    if (complete < minimum_complete_samples)
        return std::nullopt;

    const double vr = static_cast<double>(vmax - vmin);
    const double cr = static_cast<double>(cmax - cmin);
    trend_fit fit;
    fit.current_scale = round_half_even(cr * 350 / 100);
    fit.current_offset = round_half_even(static_cast<double>(cmin) - cr * 40 / 100);
    // Voltages from 220 to 230 give scale 35 and offset 199, so 220 is drawn at 21/35 = 60 % and
    // 230 at 31/35, about 89 %.
    fit.voltage_scale = round_half_even(vr * 350 / 100);
    fit.voltage_offset = round_half_even(static_cast<double>(vmin) - vr * 210 / 100);
    return fit;
}
