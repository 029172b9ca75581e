// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/log_data.h"

#include <algorithm>
#include <map>

// Builds a log out of pieces while keeping times, value columns, segment_starts and gap_before in
// step. append_log_lines marks new lines with the spacing known so far, cut_log_lines takes a tail
// off again and leaves that spacing alone, and mark_log_gaps works out the spacing and every gap
// anew. Because times do not go back within a segment, first_time needs to look just at the first
// line of each segment, and last_time at the last.
double log_data::first_time() const
{
    if (times.empty())
        return 0;
    double earliest = times.front();
    for (std::size_t k = 0; k < segment_starts.size(); ++k)
        earliest = std::min(earliest, times[segment_begin(k)]);
    return earliest;
}

double log_data::last_time() const
{
    if (times.empty())
        return 0;
    double latest = times.back();
    for (std::size_t k = 0; k < segment_starts.size(); ++k)
        latest = std::max(latest, times[segment_end(k) - 1]);
    return latest;
}

namespace {

// The lines from first on, with the usual spacing as it stands.
void mark_gaps_of_new_lines(log_data& data, std::size_t first)
{
    const std::size_t n = data.times.size();
    data.gap_before.resize(n, false);
    const double gap = data.typical_interval * log_gap_factor;
    for (std::size_t i = std::max<std::size_t>(first, 1); i < n; ++i)
        data.gap_before[i] = data.times[i] - data.times[i - 1] > gap;
    // A segment that starts with a step back has a negative step, which the test above misses. The
    // starts ascend, so going from the end stops at the first old one.
    for (auto k = data.segment_starts.rbegin(); k != data.segment_starts.rend() && *k >= first; ++k)
        if (*k > 0 && *k < n)
            data.gap_before[*k] = true;
}

// The median of the forward steps (the one at half their count, sorted).
// A log has few distinct steps: they are counted in a small table, so a year
// of lines is not held a second time; with many the steps are sorted.
double median_step(const std::vector<double>& times)
{
    constexpr std::size_t most_distinct = 4096;
    std::map<double, std::size_t> counts;
    std::size_t total = 0;
    double run_step = 0;
    std::size_t run = 0;
    const auto count_run = [&] {
        if (run > 0)
            counts[run_step] += run;
    };
    for (std::size_t i = 1; i < times.size(); ++i) {
        const double step = times[i] - times[i - 1];
        if (!(step > 0))
            continue;
        ++total;
        // Equal steps in a row are counted as one run, which saves a table lookup for nearly every
        // line of a regular log.
        if (run > 0 && step == run_step) {
            ++run;
            continue;
        }
        count_run();
        run_step = step;
        run = 1;
        if (counts.size() > most_distinct)
            break;
    }
    if (counts.size() <= most_distinct) {
        count_run();
        // k is a position among the sorted steps, and each count passed is taken off it. Steps 1,
        // 1, 5, 5 give k = 2: the two 1s leave k = 0, which falls among the 5s, so the result is
        // 5, the same element nth_element picks below.
        std::size_t k = total / 2;
        for (const auto& [step, count] : counts) {
            if (k < count)
                return step;
            k -= count;
        }
        // Reached when there was no forward step at all.
        return 0;
    }
    std::vector<double> steps;
    steps.reserve(times.size());
    for (std::size_t i = 1; i < times.size(); ++i) {
        const double step = times[i] - times[i - 1];
        if (step > 0)
            steps.push_back(step);
    }
    auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
    std::nth_element(steps.begin(), middle, steps.end());
    return *middle;
}

} // namespace

void mark_log_gaps(log_data& data)
{
    const std::size_t n = data.times.size();
    data.gap_before.assign(n, false);
    data.typical_interval = median_step(data.times);
    const double gap = data.typical_interval * log_gap_factor;
    for (std::size_t i = 1; i < n; ++i)
        data.gap_before[i] = data.typical_interval > 0 && data.times[i] - data.times[i - 1] > gap;
    for (std::size_t start : data.segment_starts)
        if (start > 0 && start < n)
            data.gap_before[start] = true;
}

void append_log_lines(log_data& into, log_data&& more, std::size_t expected_lines)
{
    const std::size_t offset = into.size();
    if (more.size() > 0) {
        if (offset == 0) {
            into.date_separator = more.date_separator;
            into.time_separator = more.time_separator;
            into.segment_starts.push_back(0);
            if (expected_lines > more.size()) {
                into.times.reserve(expected_lines);
                into.gap_before.reserve(expected_lines);
                for (std::size_t q = 0; q < into.values.size(); ++q)
                    if (more.holds(q))
                        into.values[q].reserve(expected_lines);
            }
        } else if (more.times.front() < into.times.back()) {
            into.segment_starts.push_back(offset);
            ++into.counts.time_back_lines;
        }
        // The first segment of `more` was dealt with above: it either continues the last one or
        // got its own start. With 100 lines held and starts 0 and 40 in `more`, 140 is added here,
        // and 100 above only if the clock went back.
        for (std::size_t k = 1; k < more.segment_starts.size(); ++k)
            into.segment_starts.push_back(offset + more.segment_starts[k]);
        into.times.insert(into.times.end(), more.times.begin(), more.times.end());
        // Swapping with an empty vector frees the memory at once, where clear() would keep it;
        // column by column, little is held twice.
        std::vector<double>().swap(more.times);
        for (std::size_t q = 0; q < into.values.size(); ++q) {
            // A column that `more` lacks falls behind times here, and holds() is false for it from
            // then on.
            into.values[q].insert(into.values[q].end(), more.values[q].begin(), more.values[q].end());
            std::vector<float>().swap(more.values[q]);
        }
    }
    log_counts& c = into.counts;
    const log_counts& m = more.counts;
    c.lines += m.lines;
    c.header_lines += m.header_lines;
    c.torn_lines += m.torn_lines;
    c.unreadable_lines += m.unreadable_lines;
    c.missing_values += m.missing_values;
    c.bad_values += m.bad_values;
    c.time_back_lines += m.time_back_lines;
    // With a known spacing just the new lines are gone over, so adding to a long log stays cheap.
    if (into.typical_interval > 0)
        mark_gaps_of_new_lines(into, offset);
    else
        mark_log_gaps(into);
}

void cut_log_lines(log_data& data, std::size_t lines, const log_counts& counts)
{
    if (lines >= data.size())
        return;
    data.times.resize(lines);
    data.gap_before.resize(lines);
    for (auto& column : data.values)
        if (column.size() > lines)
            column.resize(lines);
    // A start equal to `lines` goes as well, since its segment has no line left: starts 0, 100,
    // 140 cut at 100 leave 0.
    while (!data.segment_starts.empty() && data.segment_starts.back() >= lines)
        data.segment_starts.pop_back();
    data.counts = counts;
}

void append_log(log_data& into, log_data&& more)
{
    append_log_lines(into, std::move(more));
    mark_log_gaps(into);
}
