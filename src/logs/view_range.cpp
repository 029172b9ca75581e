// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/view_range.h"

#include <algorithm>

time_range zoom_range(const time_range& view, double factor, double anchor, const time_range& all, double min_span)
{
    // The inner min keeps clamp's lower bound from passing its upper one when the logs span less
    // than min_span.
    const double span = std::clamp(view.span() * factor, std::min(min_span, all.span()), all.span());
    // View 0 to 100, factor 0.5, anchor 25: share is 0.25 and the result 12.5 to 62.5. An empty
    // view takes 0.5 rather than divide by zero.
    const double share = view.span() > 0 ? (anchor - view.from) / view.span() : 0.5;
    const double from = anchor - share * span;
    return pan_range({from, from + span}, 0, all);
}

time_range pan_range(const time_range& view, double shift, const time_range& all)
{
    const double span = std::min(view.span(), all.span());
    const double from = std::clamp(view.from + shift, all.from, all.to - span);
    return {from, from + span};
}
