// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/meter_poller.h"

#include "base/ipv4_text.h"
#include "base/numeric_text.h"
#include "comm/lan_acceptor.h"
#include "comm/lan_packets.h"
#include "comm/port/serial_port.h"
#include "comm/port/udp_endpoint.h"
#include "comm/port_number_text.h"
#include "comm/serial_codes.h"
#include "comm/serial_frame.h"
#include "comm/serial_requests.h"

#include <QMetaMethod>

#include <algorithm>
#include <cmath>

namespace {

// With nothing to pace, the serial timer only has to notice mode changes.
constexpr int serial_idle_tick_ms = 100;

} // namespace

meter_poller::meter_poller(serial_port* serial, udp_endpoint* udp, const monotonic_clock& monotonic,
                           const local_clock& local, QString discovery_address, QObject* parent)
    : QObject(parent)
    , serial_(serial)
    , udp_(udp)
    , monotonic_(monotonic)
    , local_(local)
    , discovery_address_(std::move(discovery_address))
    , bus_(serial, monotonic, local, codes_, this)
    , lan_(udp, local, this)
    , serial_timer_(this)
    , ethernet_timer_(this)
{
    serial_timer_.setObjectName(QStringLiteral("Timer_serial"));
    serial_timer_.setInterval(1);
    ethernet_timer_.setObjectName(QStringLiteral("Timer_ethernet"));
    ethernet_timer_.setInterval(lan_poll_interval_ms);
    connect(&serial_timer_, &QTimer::timeout, this, &meter_poller::serial_tick);
    connect(&ethernet_timer_, &QTimer::timeout, this, &meter_poller::lan_tick);
    discovery_timer_.setSingleShot(true);
    discovery_timer_.setInterval(lan_discovery_listen_ms);
    connect(&discovery_timer_, &QTimer::timeout, this, &meter_poller::finish_discovery);
    lan_clock_timer_.setSingleShot(true);
    lan_clock_timer_.setTimerType(Qt::PreciseTimer);
    connect(&lan_clock_timer_, &QTimer::timeout, this, &meter_poller::lan_clock_tick);
    bus_.set_line(port_number_, comm_.line_settings_text);
    bus_.set_traffic_listened([this] { return traffic_listened(); });
    connect(&bus_, &serial_bus_client::traffic, this, &meter_poller::traffic);
    lan_.set_traffic_listened([this] { return traffic_listened(); });
    connect(&lan_, &lan_client::traffic, this, &meter_poller::traffic);
    connect(&bus_, &serial_bus_client::request_written, this, &meter_poller::serial_request_written);
    connect(&bus_, &serial_bus_client::request_not_written, this,
            [this] { note_port_open(serial_->is_open()); });
    connect(&bus_, &serial_bus_client::answered, this, &meter_poller::serial_reply_taken);
    if (serial_)
        connect(serial_, &serial_port::bytes_arrived, this, &meter_poller::serial_bytes_arrived);
    if (udp_)
        connect(udp_, &udp_endpoint::data_arrival, this, &meter_poller::udp_data_arrival);
}

void meter_poller::set_comm_number_text(const QString& text)
{
    comm_.comm_number_text = text;
    port_number_ = parse_port_number_text(text);
    bus_.set_line(port_number_, comm_.line_settings_text);
}

void meter_poller::set_line_settings_text(const QString& text)
{
    comm_.line_settings_text = text;
    bus_.set_line(port_number_, comm_.line_settings_text);
}

void meter_poller::hold_lan_requests(bool held)
{
    lan_requests_held_ = held;
    tell_activity();
}

void meter_poller::set_com_mode(int mode)
{
    com_mode_ = mode;
    bus_.set_com_mode(mode);
}

void meter_poller::enable(QTimer& timer)
{
    // Enabling a running timer leaves its rhythm alone.
    if (!timer.isActive())
        timer.start();
}

void meter_poller::reopen_serial_port()
{
    if (!serial_)
        return;
    const bool open = serial_open_port(*serial_, port_number(), comm_.line_settings_text);
    note_port_open(open || port_number() < 1);
}

void meter_poller::select_meter(meter_type type, const QString& address)
{
    // Bytes still in the buffer belong to the meter before: told once as
    // leftovers now, never judged as this meter's reply.
    bus_.forget_input();
    selected_.type = type;
    selected_.address = address;
    selected_bus_address_ = is_lan_meter(type) ? std::nullopt : numeric_nearest_int(address);
    // Another meter starts its round from the first quantity.
    selected_poll_index_ = 0;
    if (!every_meter_)
        plan_selected_meter_alone();
    status_.select(is_lan_meter(type) || !serial_ ? address : serial_->device_name());
    tell_activity();
}

void meter_poller::take_selected_meter(bool poll_now)
{
    if (is_lan_meter(selected_.type)) {
        serial_timer_.stop();
        enable(ethernet_timer_);
    } else {
        enable(serial_timer_);
        ethernet_timer_.stop();
        // The same meter goes on where its round was: a screen switch
        // restarting it would leave the last quantities unasked for longer
        // than they stay fresh.
        if (poll_now)
            set_com_mode(com_mode_polling);
    }
    tell_activity();
}

lan_binding meter_poller::poll_every_meter(std::vector<poll_target> targets, const every_meter_policy& policy)
{
    every_meter_ = true;
    policy_ = policy;
    // Only quantities the catalogue has.
    std::erase_if(policy_.quantities, [](int index) { return index < 0 || index >= static_cast<int>(parameter_count); });
    targets_ = std::move(targets);
    serial_targets_.clear();
    serial_target_addresses_.clear();
    lan_targets_.clear();
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        const poll_target& t = targets_[i];
        if (is_lan_meter(t.type)) {
            if (const std::optional<quint32> address = strict_ipv4(t.address))
                lan_targets_.push_back({i, QHostAddress(*address), false, std::nullopt});
        } else if (const auto bus = numeric_nearest_int(t.address); bus && is_bus_address(*bus)) {
            serial_targets_.push_back(i);
            serial_target_addresses_.push_back(*bus);
        }
    }

    if (serial_ && !serial_targets_.empty()) {
        poll_plan_rules rules;
        rules.meters = serial_targets_.size();
        rules.first = policy_.first_serial_target;
        rules.misses_until_skip = policy_.misses_until_skip;
        rules.quantities = policy_.quantities;
        const auto selected = std::find_if(serial_targets_.begin(), serial_targets_.end(),
                                           [&](std::size_t t) { return policy_.full_target == t; });
        if (selected != serial_targets_.end())
            rules.selected = static_cast<std::size_t>(selected - serial_targets_.begin());
        rules.selected_place = selected_poll_index_;
        plan_ = poll_plan(std::move(rules), codes_, monotonic_.seconds());
        poll_.poll_index = plan_.round().first_index;
        set_com_mode(com_mode_polling);
        enable(serial_timer_);
        poll_step();
    } else if (com_mode_ == com_mode_polling) {
        // No bus meter to ask: the serial timer rests.
        serial_timer_.stop();
        set_com_mode(com_mode_idle);
    }
    tell_activity();

    if (lan_targets_.empty()) {
        ethernet_timer_.stop();
        return lan_binding::none_needed;
    }
    const lan_binding binding = lan_.begin_run(policy_.local_address, lan_targets_.size());
    if (binding == lan_binding::failed)
        return binding;
    lan_schedule_ = lan_request_schedule(lan_targets_.size(), std::max(1.0, policy_.lan_interval_seconds),
                                         monotonic_.seconds());
    ethernet_timer_.setTimerType(Qt::PreciseTimer);
    request_due_lan_meters();
    ethernet_timer_.start();
    tell_activity();
    return binding;
}

void meter_poller::stop_every_meter()
{
    if (!every_meter_)
        return;
    every_meter_ = false;
    policy_ = {};
    targets_.clear();
    serial_targets_.clear();
    serial_target_addresses_.clear();
    lan_targets_.clear();
    // The selected meter goes on where its round was among the others.
    plan_selected_meter_alone();
    serial_timer_.stop();
    ethernet_timer_.stop();
    ethernet_timer_.setTimerType(Qt::CoarseTimer);
    ethernet_timer_.setInterval(lan_poll_interval_ms);
    // The selected LAN meter is asked on an endpoint bound anew for each request.
    lan_.end_run();
    lan_send_failing_ = false;
    lan_interval_all_sent_ = true;
    lan_schedule_ = {};
    // Clock checks still waiting are dropped with the list they were for.
    serial_clock_jobs_.clear();
    serial_clock_job_.reset();
    lan_clock_timer_.stop();
    status_.forget_awaited();
    set_com_mode(com_mode_idle);
    tell_activity();
}

void meter_poller::start_serial_scan(const QString& line_settings)
{
    enable(serial_timer_);
    if (serial_)
        note_port_open(serial_open_port(*serial_, port_number(), line_settings));
    poll_.scan_address = 0;
    scan_added_ = 0;
    status_.scan_started();
    set_com_mode(com_mode_scanning);
    tell_activity();
    schedule_serial_tick(scan_step_seconds);
}

bool meter_poller::stop_scan()
{
    if (com_mode_ != com_mode_scanning)
        return false;
    set_com_mode(com_mode_idle);
    serial_timer_.stop();
    tell_activity();
    return true;
}

void meter_poller::discover(const QString& local_address)
{
    if (ended_ || !udp_)
        return;
    lan_.discover(local_address, discovery_address_);
    // Discovery has no end of its own: the replies of the next seconds count.
    discovery_replies_ = 0;
    discovery_added_ = 0;
    discovery_timer_.start();
}

void meter_poller::finish_discovery()
{
    discovery_timer_.stop();
    if (!ended_)
        emit discovery_finished(discovery_replies_, discovery_added_);
}

bool meter_poller::read_meter_clock()
{
    if (is_lan_meter(selected_.type)) {
        if (lan_.send(selected_.address, lan_build_clock_read_request(local_.now().time()), comm_.local_ip_text))
            request_sent(true);
        return true;
    }
    const auto address = selected_bus_address_;
    if (!address)
        return false;
    set_com_mode(com_mode_clock);
    clock_activity_ = link_activity::reading_clock;
    tell_activity();
    if (serial_) {
        serial_request request;
        request.address = *address;
        request.kind = serial_request_kind::read_clock;
        request.to_selected = true;
        send_clock_request(request);
    }
    return true;
}

void meter_poller::send_clock_request(const serial_request& request)
{
    // Behind a value reply still due: the serial timer wakes when its time is over.
    if (bus_.send(request) == serial_send_result::waiting)
        schedule_serial_tick(poll_step_seconds);
}

bool meter_poller::send_meter_clock(meter_type type, const QString& address, const meter_clock& clock)
{
    if (is_lan_meter(type)) {
        // The LAN request deals with its own failures silently.
        if (lan_.send(address, lan_build_clock_packet(clock, local_.now().time()), comm_.local_ip_text))
            request_sent(address == selected_.address);
        return true;
    }
    set_com_mode(com_mode_clock);
    clock_activity_ = link_activity::setting_clock;
    tell_activity();
    const auto bus_address = numeric_nearest_int(address);
    if (!bus_address || !serial_)
        return false;
    const serial_clock_values values = serial_clock_values_of(clock);
    if (!serial_clock_values_fit(values))
        return false;
    // An address off the bus is refused when the request is written, silently.
    serial_request request;
    request.address = *bus_address;
    request.kind = serial_request_kind::set_clock;
    request.clock = values;
    request.to_selected = address == selected_.address && type == selected_.type;
    send_clock_request(request);
    return true;
}

void meter_poller::shut_down()
{
    ended_ = true;
    serial_timer_.stop();
    ethernet_timer_.stop();
    discovery_timer_.stop();
    lan_clock_timer_.stop();
}

void meter_poller::schedule_serial_tick(double step)
{
    if (!serial_timer_.isActive())
        return;
    int wait_ms = serial_idle_tick_ms;
    Qt::TimerType type = Qt::CoarseTimer;
    if (step > 0) {
        // Wake just after the next request is due; the clock, not the tick
        // count, decides when it goes out. A coarse timer may fire up to 5 %
        // early, which would cost a second wake-up for every request.
        const double due = poll_.last_send_time + step - monotonic_.seconds();
        wait_ms = std::clamp(static_cast<int>(std::ceil(due * 1000.0)) + 1, 1, static_cast<int>(step * 1000) + 1);
        type = Qt::PreciseTimer;
    }
    // The type counts from the restart that setting the interval makes.
    serial_timer_.setTimerType(type);
    serial_timer_.setInterval(wait_ms);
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
            ++scan_added_;
        status_.scan_answered();
        return;
    }
    // Of a list's meters, only the selected one's replies count in its link status.
    if (is_selected_target(static_cast<std::size_t>(serial_target_index())))
        reply_accepted();
    if (const auto* value = std::get_if<serial_value_reply>(&reply)) {
        take_value(*value, arrived_at);
    } else if (const auto* clock = std::get_if<serial_clock_reply>(&reply)) {
        if (serial_clock_job_) {
            serial_clock_job_->second.check.reply(clock->clock, local_.now());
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
        if (!clock_request && plan_.round_over()) {
            const std::size_t finished_position = plan_.position();
            const poll_round finished = plan_.next_round(now);
            poll_.poll_index = plan_.round().first_index + static_cast<int>(plan_.round().requests);
            tell_round(finished, now);
            // Between two rounds: the clock of the meter just read, when it waits for a check.
            const int finished_address = every_meter_ ? serial_target_addresses_[finished_position] : 0;
            if (const auto job = serial_clock_jobs_.find(finished_address); job != serial_clock_jobs_.end()) {
                serial_clock_job_.emplace(job->first, std::move(job->second));
                serial_clock_jobs_.erase(job);
                serial_clock_job_->second.running = true;
                clock_request = serial_clock_step();
            }
        } else if (!clock_request && plan_.selected_turn_is_due()) {
            // The selected meter's round; this one goes on after it.
            plan_.turn_to_selected(now);
            poll_.poll_index = plan_.round().first_index;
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
    return every_meter_ ? targets_[serial_targets_[plan_.position()]] : selected_;
}

std::optional<int> meter_poller::serial_target_bus_address() const
{
    if (!every_meter_)
        return selected_bus_address_;
    if (serial_target_addresses_.empty())
        return std::nullopt;
    return serial_target_addresses_[plan_.position()];
}

int meter_poller::serial_target_index() const
{
    return every_meter_ && !serial_targets_.empty() ? static_cast<int>(serial_targets_[plan_.position()]) : 0;
}

void meter_poller::plan_selected_meter_alone()
{
    poll_plan_rules rules;
    rules.selected = 0;
    rules.selected_place = selected_poll_index_;
    // Its values go out as they arrive, into the window's own record.
    rules.keeps_round_values = false;
    plan_ = poll_plan(std::move(rules), codes_, monotonic_.seconds());
    poll_.poll_index = selected_poll_index_;
}

bool meter_poller::is_selected_target(std::size_t target) const
{
    // The logger's list has no selected meter: every meter counts.
    return !every_meter_ || !policy_.full_target || *policy_.full_target == target;
}

void meter_poller::tell_round(const poll_round& round, double now)
{
    // Only a list's rounds are told; the meter alone tells its values as they come.
    if (!every_meter_)
        return;
    const int target = static_cast<int>(serial_targets_[round.position]);
    if (round.any_answered())
        emit round_completed(target, round.values, now);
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
        selected_poll_index_ = (index + 1) % static_cast<int>(parameter_count);
    serial_request request;
    request.address = address;
    request.quantity = index;
    request.second_channel = request_code_offset(target.type) != 0;
    request.to_selected = !every_meter_ || (policy_.full_target && *policy_.full_target == target_index);
    plan_.request_tried(index, bus_.send(request) == serial_send_result::written);
    ++poll_.poll_index;
}

void meter_poller::take_value(const serial_value_reply& value, double arrived_at)
{
    plan_.take_value(value.parameter_index, value.value, arrived_at);
    const int target = serial_target_index();
    if (!is_selected_target(static_cast<std::size_t>(target)) || value.parameter_index < 0
        || value.parameter_index >= static_cast<int>(parameter_count))
        return;
    parameter_catalogue values = codes_;
    parameter_entry& entry = values[static_cast<std::size_t>(value.parameter_index)];
    entry.current_value = value.value;
    entry.updated_at = arrived_at;
    emit reading(target, values);
}

void meter_poller::scan_step()
{
    receive_serial();
    const double now = monotonic_.seconds();
    if (now > poll_.last_send_time + scan_step_seconds) {
        ++poll_.scan_address;
        emit scan_progress(poll_.scan_address + 1);
        if (is_bus_address(poll_.scan_address))
            status_.scan_at(poll_.scan_address);
        poll_.last_send_time = now;
        serial_request identify;
        identify.address = poll_.scan_address;
        identify.kind = serial_request_kind::identify;
        const bool sent = bus_.send(identify) == serial_send_result::written;
        const bool on_the_bus = is_bus_address(poll_.scan_address);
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
    if (poll_.scan_address > serial_last_bus_address) {
        poll_.scan_address = 0;
        set_com_mode(com_mode_idle);
        serial_timer_.stop();
        tell_activity();
        emit scan_finished(status_.status().scan_answered, scan_added_);
        return;
    }
    schedule_serial_tick(scan_step_seconds);
}

bool meter_poller::take_found(const std::vector<found_meter>& meters)
{
    bool added = false;
    for (const found_meter& meter : meters) {
        if (found_sink_ && found_sink_(meter))
            added = true;
    }
    return added;
}

void meter_poller::lan_tick()
{
    if (every_meter_) {
        if (!ended_ && udp_)
            request_due_lan_meters();
        return;
    }
    if (ended_ || !udp_ || !is_lan_meter(selected_.type) || lan_requests_held_ || selected_.address.isEmpty())
        return;
    if (lan_.send(selected_.address, lan_build_values_request(lan_parameter_codes(), local_.now().time()),
                  comm_.local_ip_text))
        request_sent(true);
}

void meter_poller::request_due_lan_meters()
{
    const std::vector<lan_batch> due = lan_schedule_.take_due(monotonic_.seconds());
    const QByteArray packet = due.empty() ? QByteArray() : lan_build_values_request(lan_parameter_codes(), local_.now().time());
    for (const lan_batch& batch : due) {
        for (std::size_t i = batch.first; i < batch.end; ++i) {
            lan_target& m = lan_targets_[i];
            if (m.awaiting) {
                emit request_done(static_cast<int>(m.target), false);
                emit round_unanswered(static_cast<int>(m.target));
            }
            const bool sent = lan_.send(m.address.toString(), packet);
            lan_interval_all_sent_ = lan_interval_all_sent_ && sent;
            m.awaiting = sent;
            if (sent && policy_.full_target == m.target)
                request_sent(true);
            // A clock check waits for the meter's reply, a turn at most.
            if (m.clock && !m.clock->running) {
                if (m.clock->waited_a_turn) {
                    m.clock->running = true;
                    lan_clock_step(m);
                }
                m.clock->waited_a_turn = true;
            }
        }
        if (!batch.ends_interval)
            continue;
        if (lan_interval_all_sent_ == lan_send_failing_) {
            lan_send_failing_ = !lan_interval_all_sent_;
            emit lan_sending_failed(lan_send_failing_);
        }
        lan_interval_all_sent_ = true;
    }
    // Wake when the next batch is due: the schedule, not the timer's count,
    // keeps each meter at its place in the interval.
    const double wait = lan_schedule_.next_due() - monotonic_.seconds();
    ethernet_timer_.setInterval(std::max(1, static_cast<int>(std::ceil(wait * 1000.0))));
}

void meter_poller::udp_data_arrival(qint64 bytes_total)
{
    static_cast<void>(bytes_total); // each arrival is one datagram, judged on its own
    if (ended_)
        return;
    udp_datagram datagram;
    const lan_judgement judged = lan_.take_datagram(lan_sender_of_reply(), takes_discovery_replies(), datagram);
    switch (judged.kind) {
    case lan_reply_kind::discovery: take_discovery_reply(datagram); break;
    case lan_reply_kind::values: take_lan_values(judged.sender, datagram); break;
    case lan_reply_kind::clock: take_lan_clock(judged.sender, datagram); break;
    case lan_reply_kind::none: break;
    }
}

lan_sender_lookup meter_poller::lan_sender_of_reply() const
{
    if (!every_meter_) {
        // A bus meter's address is no host: with one selected, values and
        // clock replies come from no one ("5" would otherwise be read as 0.0.0.5).
        if (!is_lan_meter(selected_.type))
            return {};
        const QHostAddress selected(selected_.address.trimmed());
        return [selected](const QHostAddress& sender) -> std::optional<lan_sender> {
            if (selected.isNull() || !sender.isEqual(selected, QHostAddress::ConvertV4MappedToIPv4))
                return std::nullopt;
            // The window shows any clock reply of its meter on the time screen.
            return lan_sender{0, true, true};
        };
    }
    return [this](const QHostAddress& sender) -> std::optional<lan_sender> {
        const auto m = std::find_if(lan_targets_.begin(), lan_targets_.end(), [&](const lan_target& t) {
            return t.address.isEqual(sender, QHostAddress::ConvertV4MappedToIPv4);
        });
        if (m == lan_targets_.end())
            return std::nullopt;
        const bool checking = m->clock && m->clock->running;
        const bool shown = policy_.for_the_window && policy_.full_target == m->target;
        return lan_sender{static_cast<std::size_t>(m - lan_targets_.begin()), m->awaiting, checking || shown};
    };
}

bool meter_poller::takes_discovery_replies() const
{
    // The logger has no list to add to.
    return !every_meter_ || policy_.for_the_window;
}

void meter_poller::take_discovery_reply(const udp_datagram& datagram)
{
    const bool added = take_found({*lan_discovered_meter(datagram.data)});
    if (discovery_timer_.isActive()) {
        ++discovery_replies_;
        if (added)
            ++discovery_added_;
    }
}

void meter_poller::take_lan_values(std::size_t sender, const udp_datagram& datagram)
{
    const lan_reply_values floats = lan_values_of_reply(datagram.data);
    const double now = monotonic_.seconds();
    // A short reply carries no reading for the quantities past its end.
    parameter_catalogue values = codes_;
    for (std::size_t i = 0; i < floats.size(); ++i) {
        if (!floats[i])
            continue;
        values[i].current_value = *floats[i];
        values[i].updated_at = now;
    }
    if (!every_meter_) {
        reply_accepted();
        emit reading(0, values);
        return;
    }
    lan_target& m = lan_targets_[sender];
    m.awaiting = false;
    emit request_done(static_cast<int>(m.target), true);
    if (policy_.full_target == m.target) {
        reply_accepted();
        emit reading(static_cast<int>(m.target), values);
    }
    emit round_completed(static_cast<int>(m.target), values, now);
    // Between two rounds: the meter's clock, when it waits for a check.
    if (m.clock && !m.clock->running) {
        m.clock->running = true;
        lan_clock_step(m);
    }
}

void meter_poller::take_lan_clock(std::size_t sender, const udp_datagram& datagram)
{
    const meter_clock clock = lan_clock_of_reply(datagram.data);
    if (every_meter_) {
        lan_target& m = lan_targets_[sender];
        if (m.clock && m.clock->running) {
            m.clock->check.reply(clock, local_.now());
            lan_clock_step(m);
            return;
        }
    }
    // The window's meter: shown on the time screen, asked or not.
    reply_accepted();
    emit clock_read(clock);
}

void meter_poller::request_sent(bool to_selected)
{
    if (to_selected)
        status_.request_sent();
}

void meter_poller::reply_accepted()
{
    status_.reply_accepted(monotonic_.seconds());
}

void meter_poller::note_port_open(bool open)
{
    const QString target = !is_lan_meter(selected_.type) && serial_ ? serial_->device_name() : status_.status().target;
    if (open)
        status_.port_opened(target);
    else if (serial_)
        status_.port_failed(target, serial_->open_failure(), serial_->error_text());
    else
        status_.port_failed(target, port_failure::none, {});
}

void meter_poller::tell_activity()
{
    // What goes out on the links now: a meter without a bus address, or a
    // LAN meter held or without an address, is not asked at all.
    link_activity activity = link_activity::idle;
    switch (com_mode_) {
    case com_mode_scanning: activity = link_activity::scanning; break;
    case com_mode_clock: activity = clock_activity_; break;
    case com_mode_polling:
        if (serial_timer_.isActive() && serial_target_bus_address())
            activity = link_activity::polling;
        break;
    default: break;
    }
    // A scan or a clock exchange runs on the bus whichever meter is selected,
    // and says more than LAN polling beside it.
    const bool bus_busy = activity == link_activity::scanning || activity == link_activity::reading_clock
        || activity == link_activity::setting_clock;
    QString target = status_.status().target;
    if (serial_ && (bus_busy || !is_lan_meter(selected_.type)))
        target = serial_->device_name();
    else if (is_lan_meter(selected_.type))
        target = selected_.address;
    const bool lan_polled = ethernet_timer_.isActive() && (every_meter_ || (is_lan_meter(selected_.type)
                                                                            && !lan_requests_held_
                                                                            && !selected_.address.isEmpty()));
    if (activity == link_activity::idle && lan_polled)
        activity = link_activity::polling;
    status_.show(activity, target);
}

bool meter_poller::traffic_listened() const
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&meter_poller::traffic);
    return isSignalConnected(signal);
}
