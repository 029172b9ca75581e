// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's clock checks for a list of meters (the logger's clock
// keeping), wired to the links: list_clock_checks decides, this sends.
#include "comm/meter_poller.h"

#include "comm/lan_packets.h"

#include <algorithm>
#include <cmath>

void meter_poller::check_clocks(const std::vector<int>& targets, double tolerance_seconds)
{
    if (!every_meter_ || ended_)
        return;
    for (const int target : targets) {
        if (target < 0 || static_cast<std::size_t>(target) >= list_.size())
            continue;
        if (const auto lan = lan_plan_.of_target(static_cast<std::size_t>(target))) {
            // A meter listed twice has one clock: its replies go to the first.
            clock_checks_.add_lan_clock(*lan_plan_.find(lan_plan_[*lan].address), target, tolerance_seconds);
            continue;
        }
        if (const auto bus = list_.bus_position(static_cast<std::size_t>(target)))
            clock_checks_.add_bus_clock(list_.bus_address(*bus), target, tolerance_seconds);
    }
}

bool meter_poller::serial_clock_step()
{
    if (!serial_)
        return false;
    auto step = clock_checks_.bus_step(local_.now());
    if (!step)
        return false;
    const auto* request = std::get_if<clock_check_request>(&step->second);
    if (!request) {
        tell_clock_checked(std::get<finished_clock_check>(step->second));
        return false;
    }
    serial_request clock_request;
    clock_request.address = step->first;
    clock_request.kind = request->set ? serial_request_kind::set_clock : serial_request_kind::read_clock;
    if (request->set)
        clock_request.clock = serial_clock_values_of(request->clock);
    // A request the port could not write goes unanswered: the check counts it.
    bus_.send(clock_request);
    return true;
}

void meter_poller::lan_clock_step(std::size_t meter)
{
    if (!udp_)
        return;
    const QDateTime now = local_.now();
    // The window's reply window for a LAN meter.
    const double reply_by = monotonic_.seconds() + lan_poll_interval_ms / 1000.0;
    const std::optional<clock_check_step> step = clock_checks_.lan_step(meter, now, reply_by);
    if (!step)
        return;
    if (const auto* request = std::get_if<clock_check_request>(&*step)) {
        const QByteArray packet = request->set ? lan_build_clock_packet(request->clock, now.time())
                                               : lan_build_clock_read_request(now.time());
        lan_.send(lan_plan_[meter].address.toString(), packet);
    } else {
        tell_clock_checked(std::get<finished_clock_check>(*step));
    }
    arm_lan_clock_timer();
}

void meter_poller::lan_clock_tick()
{
    if (ended_)
        return;
    for (const std::size_t meter : clock_checks_.lan_overdue(monotonic_.seconds()))
        lan_clock_step(meter);
    arm_lan_clock_timer();
}

void meter_poller::arm_lan_clock_timer()
{
    const std::optional<double> earliest = clock_checks_.next_lan_deadline();
    if (!earliest) {
        lan_clock_timer_.stop();
        return;
    }
    lan_clock_timer_.start(std::max(0, static_cast<int>(std::ceil((*earliest - monotonic_.seconds()) * 1000.0))));
}

void meter_poller::tell_clock_checked(const finished_clock_check& done)
{
    for (const int target : done.targets)
        emit clock_checked(target, done.outcome);
}
