// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One CSV log read back: a time and 40 values per line, kept as columns so
// that a month of lines fits in memory (a float per value, NaN for "???").
#include "comm/parameter_catalogue.h"

#include <QString>

#include <array>
#include <bitset>
#include <cstddef>
#include <vector>

// What reading a log met on the way; nothing of it stops the reading.
struct log_counts {
    std::size_t lines = 0;            // data lines taken
    std::size_t header_lines = 0;
    std::size_t torn_lines = 0;       // cut short or glued to the next line
    std::size_t unreadable_lines = 0; // no date and time: left out
    std::size_t missing_values = 0;   // "???"
    std::size_t bad_values = 0;       // a field that is no number
    std::size_t time_back_lines = 0;  // earlier than the line before (clock set back)
    bool operator==(const log_counts&) const = default;
};

// Which of the 40 columns a reading keeps: a log shown with a few quantities
// need not hold the others (a year of all of them is a gigabyte).
using log_columns = std::bitset<parameter_count>;
inline log_columns all_log_columns()
{
    return log_columns().set();
}

// Times are the wall-clock date and time as written, in seconds since
// 1 Jan 1970 read as if it were UTC: no time zone or summer time is applied,
// so the axis shows exactly what the log says.
struct log_data {
    QString name;
    std::vector<double> times;
    std::array<std::vector<float>, parameter_count> values;
    // The columns kept; the others are empty (their counts are still counted).
    log_columns held = all_log_columns();
    // First line of each segment; a segment's times never go back. Always
    // starts with 0 when there are lines.
    std::vector<std::size_t> segment_starts;
    // Line i follows a gap: lines are missing before it, or it starts a segment.
    std::vector<bool> gap_before;
    // The usual spacing of lines (the median), 0 with fewer than two lines.
    double typical_interval = 0;
    // The separators of the first data line, for writing a range back.
    QString date_separator = QStringLiteral("/");
    QString time_separator = QStringLiteral(":");
    log_counts counts;

    std::size_t size() const { return times.size(); }
    // Column q is kept, a value for every line.
    bool holds(std::size_t q) const { return q < values.size() && held[q] && values[q].size() == times.size(); }
    // [begin, end) of segment k.
    std::size_t segment_begin(std::size_t k) const { return segment_starts[k]; }
    std::size_t segment_end(std::size_t k) const
    {
        return k + 1 < segment_starts.size() ? segment_starts[k + 1] : times.size();
    }
    // The earliest and latest time of all lines (0, 0 when empty).
    double first_time() const;
    double last_time() const;
    // A line is connected to the one before it: no gap between them.
    bool joined_to_previous(std::size_t i) const { return i > 0 && !gap_before[i]; }
};

// A line further from the one before it than this many usual spacings
// starts a gap (the log was off, or lines were lost).
inline constexpr double log_gap_factor = 2.5;

// Marks the gaps from the times and the segments: the usual spacing is the
// median of the forward steps. Run once after the lines are in.
void mark_log_gaps(log_data& data);

// Lines read later (a log followed as it is written, or the next part of a
// file read in parts) added after the others: a first line earlier than the
// last one starts a segment and the counts add up. The gaps of the new lines
// are marked with the usual spacing known so far (found from the lines when
// none is known yet); mark_log_gaps once all are in gives what one reading
// would. expected_lines, when more than the lines, is room made at the first
// lines, so that a log taken in parts is not moved as it grows.
void append_log_lines(log_data& into, log_data&& more, std::size_t expected_lines = 0);

// The lines from `lines` on dropped, the counts put back to those given (what
// they were before those lines came): lines shown ahead of their turn go.
void cut_log_lines(log_data& data, std::size_t lines, const log_counts& counts);

// append_log_lines, then the gaps marked again over all lines.
void append_log(log_data& into, log_data&& more);
