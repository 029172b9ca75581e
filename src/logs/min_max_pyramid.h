// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The least and greatest value of any stretch of a column in a few steps:
// levels of blocks of 16, 256, 4096, ... values hold each block's least and
// greatest value, so a stretch of a million values costs some hundred reads.
// NaN (a missing value) is left out.
#include <cstddef>
#include <vector>

struct value_span {
    float low;
    float high;
    bool empty() const { return !(low <= high); }
};

class min_max_pyramid {
public:
    min_max_pyramid() = default;
    explicit min_max_pyramid(const std::vector<float>& values);

    // The column changed from `unchanged` on (it grew, or was cut there and
    // grew again; it may have moved): only the blocks from there are worked
    // out, as a pyramid made anew would have them.
    void extend(const std::vector<float>& values, std::size_t unchanged);

    // [begin, end) of the column; empty (NaN, NaN) when all are missing.
    value_span span(std::size_t begin, std::size_t end) const;

    static constexpr std::size_t block = 16;

private:
    void take(std::size_t level, std::size_t i, value_span& into) const;

    // The column's values (the pyramid follows the column when it is moved).
    const float* values_ = nullptr;
    std::size_t count_ = 0;
    // levels_[k] holds blocks of 16^(k+1) values.
    std::vector<std::vector<value_span>> levels_;
};
