// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A log put together from the parts of a reading as they come (see
// log_part_taker), to be shown while the rest is read: the newest lines,
// told ahead of their turn, stay after the lines taken so far until their
// turn comes. Once all are in, it holds what one reading of the file gives.
#include "logs/log_data.h"

#include <optional>

class log_assembly {
public:
    explicit log_assembly(log_data& into) : into_(into) {}

    // Each returns the first line that changed (lines before it are as they were).
    std::size_t take_newest(log_data&& newest);
    std::size_t take_part(log_data&& part, double read_share);
    // Every part is in: the gaps marked over all lines.
    void finish();

private:
    log_data& into_;
    log_data newest_;
    // Where the newest lines start in into_, while they are shown there, and
    // the counts before them.
    std::optional<std::size_t> newest_from_;
    log_counts counts_before_newest_;
};
