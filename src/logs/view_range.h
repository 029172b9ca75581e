// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Zooming and panning a time range inside the whole range of the logs.
#include "logs/log_decimation.h"

// The range scaled by factor (below 1 zooms in) around the time anchor,
// which stays where it is; kept inside all and no narrower than min_span.
time_range zoom_range(const time_range& view, double factor, double anchor, const time_range& all, double min_span);

// The range moved by shift seconds, kept inside all with its span unchanged.
time_range pan_range(const time_range& view, double shift, const time_range& all);
