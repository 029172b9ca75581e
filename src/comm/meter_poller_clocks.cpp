// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's clock checks for a list of meters (the logger's clock
// keeping): a bus meter's between two of its rounds at the bus's pacing, a
// LAN meter's after its next reply, each with its own deadline.
#include "comm/meter_poller.h"

#include "comm/lan_packets.h"

#include <algorithm>
#include <cmath>

void meter_poller::check_clocks(const std::vector<int>& targets, double tolerance_seconds)
{
    if (!every_meter_ || ended_)
        return;
    const auto add_to = [](clock_job& job, int target) {
        if (std::find(job.targets.begin(), job.targets.end(), target) == job.targets.end())
            job.targets.push_back(target);
    };
    for (const int target : targets) {
        if (target < 0 || static_cast<std::size_t>(target) >= targets_.size())
            continue;
        if (const auto lan = lan_plan_.of_target(static_cast<std::size_t>(target))) {
            // A meter listed twice has one clock: its replies go to the first.
            std::optional<clock_job>& owner = lan_clocks_[*lan_plan_.find(lan_plan_[*lan].address)];
            if (owner)
                add_to(*owner, target);
            else
                owner.emplace(target, tolerance_seconds);
            continue;
        }
        const auto serial = std::find(serial_targets_.begin(), serial_targets_.end(), static_cast<std::size_t>(target));
        if (serial == serial_targets_.end())
            continue;
        const int address = serial_target_addresses_[static_cast<std::size_t>(serial - serial_targets_.begin())];
        if (serial_clock_job_ && serial_clock_job_->first == address)
            add_to(serial_clock_job_->second, target);
        else if (const auto waiting = serial_clock_jobs_.find(address); waiting != serial_clock_jobs_.end())
            add_to(waiting->second, target);
        else
            serial_clock_jobs_.emplace(address, clock_job(target, tolerance_seconds));
    }
}

bool meter_poller::serial_clock_step()
{
    if (!serial_clock_job_ || !serial_)
        return false;
    const int address = serial_clock_job_->first;
    clock_job& job = serial_clock_job_->second;
    const auto request = job.check.next(local_.now());
    if (!request) {
        const clock_job done = std::move(job);
        serial_clock_job_.reset();
        tell_clock_checked(done);
        return false;
    }
    serial_request clock_request;
    clock_request.address = address;
    clock_request.kind = request->set ? serial_request_kind::set_clock : serial_request_kind::read_clock;
    if (request->set)
        clock_request.clock = serial_clock_values_of(request->clock);
    // A request the port could not write goes unanswered: the check counts it.
    bus_.send(clock_request);
    return true;
}

void meter_poller::lan_clock_step(std::size_t meter)
{
    std::optional<clock_job>& clock = lan_clocks_[meter];
    if (!clock || !udp_)
        return;
    clock_job& job = *clock;
    const QDateTime now = local_.now();
    const auto request = job.check.next(now);
    if (!request) {
        const clock_job done = std::move(job);
        clock.reset();
        tell_clock_checked(done);
        arm_lan_clock_timer();
        return;
    }
    const QByteArray packet = request->set ? lan_build_clock_packet(request->clock, now.time())
                                           : lan_build_clock_read_request(now.time());
    lan_.send(lan_plan_[meter].address.toString(), packet);
    // The window's reply window for a LAN meter.
    job.deadline = monotonic_.seconds() + lan_poll_interval_ms / 1000.0;
    arm_lan_clock_timer();
}

void meter_poller::lan_clock_tick()
{
    if (ended_)
        return;
    const double now = monotonic_.seconds();
    for (std::size_t i = 0; i < lan_clocks_.size(); ++i) {
        const std::optional<clock_job>& clock = lan_clocks_[i];
        if (clock && clock->running && clock->deadline <= now + 0.001)
            lan_clock_step(i);
    }
    arm_lan_clock_timer();
}

void meter_poller::arm_lan_clock_timer()
{
    std::optional<double> earliest;
    for (const std::optional<clock_job>& clock : lan_clocks_) {
        if (clock && clock->running && (!earliest || clock->deadline < *earliest))
            earliest = clock->deadline;
    }
    if (!earliest) {
        lan_clock_timer_.stop();
        return;
    }
    lan_clock_timer_.start(std::max(0, static_cast<int>(std::ceil((*earliest - monotonic_.seconds()) * 1000.0))));
}

void meter_poller::tell_clock_checked(const clock_job& job)
{
    for (const int target : job.targets)
        emit clock_checked(target, job.check.outcome());
}
