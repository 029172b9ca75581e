// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/list_clock_checks.h"

#include <algorithm>

// A deadline this close counts as come: the timer may wake a little early.
static constexpr double deadline_slack_seconds = 0.001;

// Keeps each target once, so a finished check is told once per meter however often it was asked
// for.
void list_clock_checks::job::add(int target)
{
    if (std::find(targets.begin(), targets.end(), target) == targets.end())
        targets.push_back(target);
}

// Gives every LAN meter an empty slot. The LAN methods take indexes below `lan_meters` from here
// on and ignore higher ones.
void list_clock_checks::reset(std::size_t lan_meters)
{
    bus_waiting_.clear();
    bus_running_.reset();
    lan_.assign(lan_meters, std::nullopt);
}

// A target that joins a check takes over the tolerance the check was created with; its own
// `tolerance_seconds` is not used.
void list_clock_checks::add_bus_clock(int address, int target, double tolerance_seconds)
{
    // A running check is no longer in bus_waiting_, so it has to be looked for separately;
    // otherwise the same clock would be queued for a second check.
    if (bus_running_ && bus_running_->first == address)
        bus_running_->second.add(target);
    else if (const auto waiting = bus_waiting_.find(address); waiting != bus_waiting_.end())
        waiting->second.add(target);
    else
        bus_waiting_.emplace(address, job(target, tolerance_seconds));
}

void list_clock_checks::add_lan_clock(std::size_t meter, int target, double tolerance_seconds)
{
    if (meter >= lan_.size())
        return;
    std::optional<lan_job>& owner = lan_[meter];
    if (owner)
        owner->add(target);
    else
        owner.emplace(target, tolerance_seconds);
}

// A false return leaves a waiting check where it is, to be tried again at the end of a later
// round.
bool list_clock_checks::start_bus_check(int address)
{
    if (bus_running_)
        return false;
    const auto waiting = bus_waiting_.find(address);
    if (waiting == bus_waiting_.end())
        return false;
    // The job is moved out before its map entry is erased, since the iterator is invalid after
    // that.
    bus_running_.emplace(waiting->first, std::move(waiting->second));
    bus_waiting_.erase(waiting);
    return true;
}

// Asks the check for its next request and sets `over` when there is none. The targets are then
// moved out of the job, so the caller must drop the job, as bus_step() and lan_step() do.
clock_check_step list_clock_checks::step_of(job& j, const QDateTime& now, bool& over)
{
    if (const std::optional<clock_check_request> request = j.check.next(now)) {
        over = false;
        return *request;
    }
    over = true;
    return finished_clock_check{std::move(j.targets), j.check.outcome()};
}

std::optional<std::pair<int, clock_check_step>> list_clock_checks::bus_step(const QDateTime& now)
{
    if (!bus_running_)
        return std::nullopt;
    // Copied first, because the reset below destroys the pair that holds it.
    const int address = bus_running_->first;
    bool over = false;
    clock_check_step step = step_of(bus_running_->second, now, over);
    if (over)
        bus_running_.reset();
    return std::pair{address, std::move(step)};
}

// Only hands the reply over; it is judged at the next bus_step().
void list_clock_checks::bus_reply(const meter_clock& clock, const QDateTime& now)
{
    if (bus_running_)
        bus_running_->second.check.reply(clock, now);
}

// True only on the change from waiting to running, so a later reply does not start the check
// again.
bool list_clock_checks::lan_reply_came(std::size_t meter)
{
    if (meter >= lan_.size() || !lan_[meter] || lan_[meter]->running)
        return false;
    lan_[meter]->running = true;
    return true;
}

bool list_clock_checks::lan_request_went_by(std::size_t meter)
{
    if (meter >= lan_.size() || !lan_[meter] || lan_[meter]->running)
        return false;
    lan_job& j = *lan_[meter];
    // The first request only marks the check, leaving its reply a chance to start it through
    // lan_reply_came(). If none came by the second request, the check starts here.
    if (!j.waited_a_turn) {
        j.waited_a_turn = true;
        return false;
    }
    j.running = true;
    return true;
}

bool list_clock_checks::lan_check_running(std::size_t meter) const
{
    return meter < lan_.size() && lan_[meter] && lan_[meter]->running;
}

// Call it right after a check starts: until then the deadline is still 0, which lan_overdue()
// takes as long past.
std::optional<clock_check_step> list_clock_checks::lan_step(std::size_t meter, const QDateTime& now, double reply_by)
{
    if (!lan_check_running(meter))
        return std::nullopt;
    bool over = false;
    clock_check_step step = step_of(*lan_[meter], now, over);
    if (over)
        lan_[meter].reset();
    else
        lan_[meter]->deadline = reply_by;
    return step;
}

void list_clock_checks::lan_reply(std::size_t meter, const meter_clock& clock, const QDateTime& now)
{
    if (lan_check_running(meter))
        lan_[meter]->check.reply(clock, now);
}

// Changes nothing itself: the lan_step() that follows for each meter counts the miss and sets a
// new deadline. With a deadline of 10.0, a `now` of 9.9995 is already overdue, as 10.0005 is past
// it.
std::vector<std::size_t> list_clock_checks::lan_overdue(double now) const
{
    std::vector<std::size_t> overdue;
    for (std::size_t i = 0; i < lan_.size(); ++i) {
        if (lan_check_running(i) && lan_[i]->deadline <= now + deadline_slack_seconds)
            overdue.push_back(i);
    }
    return overdue;
}

// Checks still waiting to start have no deadline and are passed over; with none running the result
// is empty.
std::optional<double> list_clock_checks::next_lan_deadline() const
{
    std::optional<double> earliest;
    for (std::size_t i = 0; i < lan_.size(); ++i) {
        if (lan_check_running(i) && (!earliest || lan_[i]->deadline < *earliest))
            earliest = lan_[i]->deadline;
    }
    return earliest;
}
