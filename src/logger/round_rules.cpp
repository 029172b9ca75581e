/*
 * Steps along the grid: due 10, interval 5 and now 22 give 25.
 */
#include "logger/round_rules.h"

#include <algorithm>
#include <cmath>

double next_line_due(double due, double interval, double now)
{
    // Zero, negative or NaN means no grid.
    if (!(interval > 0))
        return now;
    const double steps = std::floor((now - due) / interval) + 1;
    return due + std::max(1.0, steps) * interval;
}
