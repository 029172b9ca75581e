// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's bus side: the serial timer's pacing, the plan's requests and
// the replies they bring, and the scan.
#include "comm/meter_poller.h"

#include "comm/port/serial_port.h"
#include "comm/serial_frame.h"
#include "comm/serial_pacing.h"

void meter_poller::schedule_serial_tick(double step)
{
    if (!serial_timer_.isActive())
        return;
    const serial_tick_wait wait = serial_tick_wait_for(poll_.last_send_time, step, monotonic_.seconds());
    // The type counts from the restart that setting the interval makes.
    serial_timer_.setTimerType(wait.precise ? Qt::PreciseTimer : Qt::CoarseTimer);
    serial_timer_.setInterval(wait.ms);
}

void meter_poller::serial_bytes_arrived()
{
    // Replies are taken as they come while the serial timer runs.
    if (ended_ || !serial_timer_.isActive() || com_mode_ == com_mode_idle)
        return;
    receive_serial();
}

void meter_poller::receive_serial()
{
    bus_.receive();
}

void meter_poller::serial_request_written(const serial_request& request)
{
    if (!request.to_selected && status_.status().failure != port_failure::none)
        note_port_open(true); // written, so the port works again
    request_sent(request.to_selected);
}

void meter_poller::serial_reply_taken(const serial_request& request, const serial_reply& reply, double arrived_at)
{
    static_cast<void>(request); // a value reply names its quantity by its echoed code
    if (const auto* found = std::get_if<serial_identify_reply>(&reply)) {
        if (take_found(found->meters))
            scan_.took_new_meter();
        status_.scan_answered();
        return;
    }
    // Of the site screen's meters only the selected one's replies count in
    // the link status; of the logger's, every one.
    if (selected_.bus_reply_counts(static_cast<std::size_t>(serial_target_index())))
        reply_accepted();
    if (const auto* value = std::get_if<serial_value_reply>(&reply)) {
        take_value(*value, arrived_at);
    } else if (const auto* clock = std::get_if<serial_clock_reply>(&reply)) {
        if (clock_checks_.bus_check_running()) {
            clock_checks_.bus_reply(clock->clock, local_.now());
            return;
        }
        // The exchange is over; polling waits until it is started again.
        clock_activity_ = link_activity::idle;
        tell_activity();
        emit clock_read(clock->clock);
    }
}

void meter_poller::serial_tick()
{
    if (ended_ || !serial_)
        return;
    switch (com_mode_) {
    case com_mode_polling:
        if (serial_target_bus_address()) {
            poll_step();
            return;
        }
        break;
    case com_mode_scanning:
        scan_step();
        return;
    case com_mode_clock:
        receive_serial();
        bus_.send_waiting_when_due();
        if (bus_.has_waiting_requests()) {
            schedule_serial_tick(poll_step_seconds);
            return;
        }
        break;
    default:
        break;
    }
    schedule_serial_tick(0);
}

void meter_poller::poll_step()
{
    receive_serial();
    const double now = monotonic_.seconds();
    if (now > poll_.last_send_time + poll_step_seconds) {
        poll_.last_send_time = now;
        if (const auto answered = plan_.judge_awaited(); answered && every_meter_)
            emit request_done(serial_target_index(), *answered);
        bool clock_request = serial_clock_step();
        if (!clock_request) {
            const std::size_t position = plan_.position();
            const poll_turn turn = plan_.take_turn(now);
            if (turn.round_changed)
                poll_.poll_index = plan_.round_place();
            if (turn.ended) {
                tell_round(*turn.ended, now);
                // Between two rounds: the clock of the meter just read, when it waits for a check.
                if (every_meter_ && clock_checks_.start_bus_check(list_.bus_address(position)))
                    clock_request = serial_clock_step();
            }
        }
        // A clock request is the bus's time too: it counts among the others'.
        plan_.count_bus_time(clock_request);
        if (!clock_request)
            request_next_value();
    }
    if (poll_.poll_index >= static_cast<int>(parameter_count))
        poll_.poll_index = 0;
    schedule_serial_tick(poll_step_seconds);
}

const poll_target& meter_poller::serial_target() const
{
    return every_meter_ ? list_[list_.bus_target(plan_.position())] : selected_.meter();
}

std::optional<int> meter_poller::serial_target_bus_address() const
{
    if (!every_meter_)
        return selected_.bus_address();
    if (list_.bus_meters() == 0)
        return std::nullopt;
    return list_.bus_address(plan_.position());
}

int meter_poller::serial_target_index() const
{
    return every_meter_ && list_.bus_meters() > 0 ? static_cast<int>(list_.bus_target(plan_.position())) : 0;
}

void meter_poller::plan_selected_meter_alone()
{
    poll_plan_rules rules;
    rules.selected = 0;
    rules.selected_place = selected_.round_place();
    // Its values go out as they arrive, into the window's own record.
    rules.keeps_round_values = false;
    plan_ = poll_plan(std::move(rules), codes_, monotonic_.seconds());
    poll_.poll_index = selected_.round_place();
}

void meter_poller::tell_round(const poll_round& round, double now)
{
    // Only a list's rounds are told; the meter alone tells its values as they come.
    if (!every_meter_)
        return;
    const int target = static_cast<int>(list_.bus_target(round.position));
    if (round.any_answered())
        emit reading(target, poll_reading{round.values, now});
    else if (round.any_written)
        emit round_unanswered(target);
}

void meter_poller::request_next_value()
{
    const poll_target& target = serial_target();
    const int address = *serial_target_bus_address();
    const auto target_index = static_cast<std::size_t>(serial_target_index());
    const int index = plan_.next_quantity();
    poll_.poll_index = index;
    if (plan_.is_selected(plan_.position()))
        selected_.asked(index);
    serial_request request;
    request.address = address;
    request.quantity = index;
    request.second_channel = request_code_offset(target.type) != 0;
    request.to_selected = selected_.is_selected(target_index);
    plan_.request_tried(index, bus_.send(request) == serial_send_result::written);
    ++poll_.poll_index;
}

void meter_poller::take_value(const serial_value_reply& value, double arrived_at)
{
    plan_.take_value(value.parameter_index, value.value, arrived_at);
    const int target = serial_target_index();
    if (!selected_.bus_reply_counts(static_cast<std::size_t>(target)) || value.parameter_index < 0
        || value.parameter_index >= static_cast<int>(parameter_count))
        return;
    poll_reading arrived{codes_, std::nullopt};
    parameter_entry& entry = arrived.values[static_cast<std::size_t>(value.parameter_index)];
    entry.current_value = value.value;
    entry.updated_at = arrived_at;
    emit reading(target, arrived);
}

void meter_poller::scan_step()
{
    receive_serial();
    const bus_scan_step step = scan_.step(poll_, monotonic_.seconds());
    if (step.ask) {
        const int address = *step.ask;
        emit scan_progress(address + 1);
        const bool on_the_bus = is_bus_address(address);
        if (on_the_bus)
            status_.scan_at(address);
        serial_request identify;
        identify.address = address;
        identify.kind = serial_request_kind::identify;
        const bool sent = bus_.send(identify) == serial_send_result::written;
        if (!sent && on_the_bus && serial_timer_.isActive()) {
            serial_timer_.stop();
            set_com_mode(com_mode_idle);
            bus_.forget_last_address();
            note_port_open(serial_->is_open());
            tell_activity();
            emit scan_failed();
            return;
        }
    }
    if (step.over) {
        scan_.end(poll_);
        set_com_mode(com_mode_idle);
        serial_timer_.stop();
        tell_activity();
        emit scan_finished(status_.status().scan_answered, scan_.added());
        return;
    }
    schedule_serial_tick(scan_step_seconds);
}
