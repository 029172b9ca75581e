// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/log_assembly.h"

#include "logs/log_reader.h"

// Keeps one copy of the newest lines aside and shows another as a tail of into_. Each part cuts
// that tail off, joins its own lines and puts the tail back while read_share is below 1. finish
// comes last: it drops a tail still shown and marks the gaps again.
std::size_t log_assembly::take_newest(log_data&& newest)
{
    newest_ = std::move(newest);
    newest_from_ = into_.size();
    counts_before_newest_ = into_.counts;
    append_log_lines(into_, log_data(newest_));
    return *newest_from_;
}

std::size_t log_assembly::take_part(log_data&& part, double read_share)
{
    std::size_t unchanged = into_.size();
    const bool newest_shown = newest_from_.has_value();
    if (newest_shown) {
        // Cut before the join, so that the part follows the lines taken so far and not the tail.
        cut_log_lines(into_, *newest_from_, counts_before_newest_);
        unchanged = *newest_from_;
        newest_from_.reset();
    }
    join_log_part(into_, std::move(part), read_share);
    give_back_freed_memory();
    // Its turn has come with the last part.
    if (newest_shown && read_share < 1) {
        newest_from_ = into_.size();
        counts_before_newest_ = into_.counts;
        append_log_lines(into_, log_data(newest_));
    } else if (newest_shown) {
        newest_ = {};
    }
    return unchanged;
}

void log_assembly::finish()
{
    if (newest_from_) {
        cut_log_lines(into_, *newest_from_, counts_before_newest_);
        newest_from_.reset();
    }
    newest_ = {};
    mark_log_gaps(into_);
}
