// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/lan_schedule.h"

#include <algorithm>
#include <cmath>

namespace {

// A timer of whole milliseconds may fire within the millisecond before.
constexpr double due_slack_seconds = 0.001;

} // namespace

lan_batch_plan plan_lan_batches(std::size_t meters, double interval_seconds)
{
    if (meters == 0)
        return {};
    const double interval = std::max(interval_seconds, 0.0);
    const auto most = static_cast<std::size_t>(std::max(1.0, std::floor(interval / lan_least_batch_spacing_seconds)));
    const std::size_t size = std::max(lan_batch_size, (meters + most - 1) / most);
    const std::size_t batches = (meters + size - 1) / size;
    return {batches, interval / static_cast<double>(batches)};
}

qint64 lan_receive_buffer_bytes(std::size_t meters)
{
    return static_cast<qint64>(meters) * lan_reply_buffer_cost;
}

lan_request_schedule::lan_request_schedule(std::size_t meters, double interval_seconds, double now)
    : meters_(meters)
    , interval_(std::max(interval_seconds, 0.0))
    , plan_(plan_lan_batches(meters, interval_seconds))
    , start_(now)
{
}

double lan_request_schedule::due(quint64 turn) const
{
    if (plan_.batches == 0)
        return start_;
    // From the start, not added up turn by turn: no drift however long it runs.
    const quint64 interval = turn / plan_.batches;
    const quint64 batch = turn % plan_.batches;
    return start_ + static_cast<double>(interval) * interval_ + static_cast<double>(batch) * plan_.spacing_seconds;
}

lan_batch lan_request_schedule::batch(std::size_t index) const
{
    // Sizes differ by one at most.
    return {index * meters_ / plan_.batches, (index + 1) * meters_ / plan_.batches, index + 1 == plan_.batches};
}

std::vector<lan_batch> lan_request_schedule::take_due(double now)
{
    std::vector<lan_batch> due_now;
    if (plan_.batches == 0)
        return due_now;
    // Held up: only the turns of the last interval are taken, the others dropped.
    if (interval_ > 0 && now - due(next_) >= 2 * interval_) {
        const auto missed = static_cast<quint64>(std::floor((now - due(next_)) / interval_)) - 1;
        next_ += missed * plan_.batches;
    }
    while (interval_ > 0 && due(next_) <= now - interval_)
        ++next_;
    while (due_now.size() < plan_.batches && due(next_) <= now + due_slack_seconds) {
        due_now.push_back(batch(static_cast<std::size_t>(next_ % plan_.batches)));
        ++next_;
    }
    return due_now;
}
