// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Columns read for a log already held (quantities ticked after it was
// read): the parts of the second reading (see log_part_taker) are checked
// line by line against the times held and only the new columns are kept, so
// that the lines are not held twice.
#include "logs/log_data.h"

class log_column_addition {
public:
    log_column_addition(const log_data& held, log_columns adding) : held_(held), adding_(adding) {}

    void take_part(log_data&& part);
    // The columns go to `into` (the log held) when the reading met its lines
    // in order, all of them; false when the file has others now.
    bool finish(log_data& into);

private:
    const log_data& held_;
    log_columns adding_;
    std::array<std::vector<float>, parameter_count> columns_;
    std::size_t lines_ = 0;
    bool differs_ = false;
};
