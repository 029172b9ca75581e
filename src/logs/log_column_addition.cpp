// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/log_column_addition.h"

#include <algorithm>

// Compares the times of each part, exactly, with the held lines from position lines_ on and
// collects the wanted columns of that stretch. The first mismatch sets differs_, after which parts
// are ignored and finish returns false. finish moves the columns out, so it is called once, after
// the last part.
void log_column_addition::take_part(log_data&& part)
{
    if (differs_)
        return;
    // Lines beyond those held (written since) are left to following the log.
    const std::size_t wanted = lines_ < held_.size() ? std::min(part.size(), held_.size() - lines_) : 0;
    if (!std::equal(part.times.begin(), part.times.begin() + std::ptrdiff_t(wanted),
                    held_.times.begin() + std::ptrdiff_t(lines_))) {
        differs_ = true;
        return;
    }
    for (std::size_t q = 0; q < parameter_count; ++q)
        if (adding_[q] && part.holds(q))
            columns_[q].insert(columns_[q].end(), part.values[q].begin(),
                               part.values[q].begin() + std::ptrdiff_t(wanted));
    lines_ += wanted;
}

bool log_column_addition::finish(log_data& into)
{
    if (differs_ || lines_ != into.size() || &into != &held_)
        return false;
    for (std::size_t q = 0; q < parameter_count; ++q) {
        // A column that some part came without ends up shorter than lines_ and is left out.
        if (!adding_[q] || columns_[q].size() != lines_)
            continue;
        into.values[q] = std::move(columns_[q]);
        into.held.set(q);
    }
    return true;
}
