// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's LAN side: the selected meter asked every 0.5 s, a list's
// meters in the batches of their schedule, and what the one acceptor makes
// of every datagram that comes in.
#include "comm/meter_poller.h"

#include "comm/lan_acceptor.h"
#include "comm/lan_packets.h"
#include "comm/port/udp_endpoint.h"

#include <algorithm>
#include <cmath>

void meter_poller::lan_tick()
{
    if (every_meter_) {
        if (!ended_ && udp_)
            request_due_lan_meters();
        return;
    }
    if (ended_ || !udp_ || !selected_.is_lan() || lan_requests_held_ || selected_.meter().address.isEmpty())
        return;
    if (lan_.send(selected_.meter().address, lan_build_values_request(lan_parameter_codes(), local_.now().time()),
                  comm_.local_ip_text))
        request_sent(true);
}

void meter_poller::request_due_lan_meters()
{
    const std::vector<lan_batch> due = lan_plan_.take_due(monotonic_.seconds());
    const QByteArray packet = due.empty() ? QByteArray() : lan_build_values_request(lan_parameter_codes(), local_.now().time());
    for (const lan_batch& batch : due) {
        std::vector<QString> addresses;
        for (std::size_t i = batch.first; i < batch.end; ++i) {
            const lan_poll_meter& m = lan_plan_[i];
            if (m.awaiting) {
                emit request_done(static_cast<int>(m.target), false);
                emit round_unanswered(static_cast<int>(m.target));
            }
            addresses.push_back(m.address.toString());
        }
        // The batch's requests together; each meter's clock step after its own.
        const std::vector<bool> sent_to = lan_.send_each(addresses, packet);
        for (std::size_t i = batch.first; i < batch.end; ++i) {
            const lan_poll_meter& m = lan_plan_[i];
            const bool sent = sent_to[i - batch.first];
            lan_plan_.request_tried(i, sent);
            if (sent && selected_.place_in_list() == m.target)
                request_sent(true);
            // A clock check waits for the meter's reply, a turn at most.
            if (clock_checks_.lan_request_went_by(i))
                lan_clock_step(i);
        }
        if (!batch.ends_interval)
            continue;
        if (const std::optional<bool> failing = lan_plan_.interval_ended())
            emit lan_sending_failed(*failing);
    }
    // Wake when the next batch is due: the schedule, not the timer's count,
    // keeps each meter at its place in the interval.
    const double wait = lan_plan_.next_due() - monotonic_.seconds();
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
        if (!selected_.is_lan())
            return {};
        const QHostAddress selected(selected_.meter().address.trimmed());
        return [selected](const QHostAddress& sender) -> std::optional<lan_sender> {
            if (selected.isNull() || !sender.isEqual(selected, QHostAddress::ConvertV4MappedToIPv4))
                return std::nullopt;
            // The window shows any clock reply of its meter on the time screen.
            return lan_sender{0, true, true};
        };
    }
    return [this](const QHostAddress& sender) -> std::optional<lan_sender> {
        const std::optional<std::size_t> i = lan_plan_.find(sender);
        if (!i)
            return std::nullopt;
        const lan_poll_meter& m = lan_plan_[*i];
        const bool checking = clock_checks_.lan_check_running(*i);
        const bool shown = policy_.for_the_window && selected_.place_in_list() == m.target;
        return lan_sender{*i, m.awaiting, checking || shown};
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
    poll_reading arrived{codes_, std::nullopt};
    for (std::size_t i = 0; i < floats.size(); ++i) {
        if (!floats[i])
            continue;
        arrived.values[i].current_value = *floats[i];
        arrived.values[i].updated_at = now;
    }
    if (!every_meter_) {
        reply_accepted();
        emit reading(0, arrived);
        return;
    }
    lan_plan_.reply_taken(sender);
    const lan_poll_meter& m = lan_plan_[sender];
    const int target = static_cast<int>(m.target);
    emit request_done(target, true);
    if (selected_.place_in_list() == m.target) {
        reply_accepted();
        emit reading(target, arrived);
    }
    // One reply is the whole round of a LAN meter.
    arrived.round_ended_at = now;
    emit reading(target, arrived);
    // Between two rounds: the meter's clock, when it waits for a check.
    if (clock_checks_.lan_reply_came(sender))
        lan_clock_step(sender);
}

void meter_poller::take_lan_clock(std::size_t sender, const udp_datagram& datagram)
{
    const meter_clock clock = lan_clock_of_reply(datagram.data);
    if (every_meter_) {
        if (clock_checks_.lan_check_running(sender)) {
            clock_checks_.lan_reply(sender, clock, local_.now());
            lan_clock_step(sender);
            return;
        }
    }
    // The window's meter: shown on the time screen, asked or not.
    reply_accepted();
    emit clock_read(clock);
}
