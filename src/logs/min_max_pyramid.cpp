// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/min_max_pyramid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Answers least-and-greatest queries over a column from a tree of blocks, each level summing up 16
// entries of the one below. Building and growing share one path: the constructor is an extend from
// nothing, and extend refills levels bottom up, since each reads the finished one beneath. A query
// climbs those levels, reading single entries only at its ragged ends. NaN stands for an empty
// span throughout.
constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();

void widen(value_span& into, float low, float high)
{
    if (std::isnan(low))
        return;
    if (into.empty()) {
        into = {low, high};
        return;
    }
    into.low = low < into.low ? low : into.low;
    into.high = high > into.high ? high : into.high;
}

} // namespace

min_max_pyramid::min_max_pyramid(const std::vector<float>& values)
{
    extend(values, 0);
}

void min_max_pyramid::extend(const std::vector<float>& values, std::size_t unchanged)
{
    // Only the address is kept, so a column whose buffer was reallocated must be passed to extend
    // again before the next span call.
    values_ = values.data();
    // From the first block below that has changed, on each level.
    std::size_t changed_from = std::min({count_, unchanged, values.size()});
    count_ = values.size();
    std::size_t below = values.size();
    std::size_t k = 0;
    for (; below >= block; ++k) {
        const std::size_t count = (below + block - 1) / block;
        if (k == levels_.size())
            levels_.emplace_back();
        std::vector<value_span>& level = levels_[k];
        // Growing from 40 to 50 values refills from block 2, that is from value 32, not from 40.
        const std::size_t first_block = std::min(changed_from / block, level.size());
        level.resize(count);
        std::fill(level.begin() + std::ptrdiff_t(std::min(first_block, count)), level.end(),
                  value_span{nan_value, nan_value});
        for (std::size_t i = first_block * block; i < below; ++i)
            take(k, i, level[i / block]);
        changed_from = first_block;
        below = count;
    }
    // A column that got shorter may need fewer levels.
    levels_.resize(k);
}

void min_max_pyramid::take(std::size_t level, std::size_t i, value_span& into) const
{
    if (level == 0) {
        const float v = values_[i];
        widen(into, v, v);
        return;
    }
    const value_span& s = levels_[level - 1][i];
    widen(into, s.low, s.high);
}

value_span min_max_pyramid::span(std::size_t begin, std::size_t end) const
{
    value_span result{nan_value, nan_value};
    if (!values_)
        return result;
    std::size_t level = 0;
    while (begin < end) {
        // At least 32 entries must remain, as trimming takes up to 15 from each end and a whole
        // block has to be left. With 100 values, span(5, 100) takes 5 to 15 and 96 to 99 singly,
        // then blocks 1 to 5.
        if (level < levels_.size() && end - begin >= 2 * block) {
            while (begin < end && begin % block != 0)
                take(level, begin++, result);
            while (end > begin && end % block != 0)
                take(level, --end, result);
            begin /= block;
            end /= block;
            ++level;
        } else {
            for (; begin < end; ++begin)
                take(level, begin, result);
        }
    }
    return result;
}
