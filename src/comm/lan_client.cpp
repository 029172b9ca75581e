// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/lan_client.h"

#include "comm/lan_packets.h"
#include "comm/lan_protocol.h"
#include "comm/lan_schedule.h"
#include "comm/port/udp_endpoint.h"

namespace {

QString peer_of(const QString& address, quint16 port)
{
    return address + u':' + QString::number(port);
}

} // namespace

lan_client::lan_client(udp_endpoint* endpoint, const local_clock& local, QObject* parent)
    : QObject(parent)
    , endpoint_(endpoint)
    , local_(local)
{
}

// Leaves the run state off until the binding stands, so that after a failure send() and discover()
// still work with a binding per request.
lan_binding lan_client::begin_run(const QString& local_address, std::size_t meters)
{
    if (!endpoint_)
        return lan_binding::failed;
    in_run_ = false;
    lan_binding binding = lan_binding::bound;
    endpoint_->close();
    endpoint_->set_receive_buffer_size(lan_receive_buffer_bytes(meters));
    if (!endpoint_->bind(local_address)) {
        // An empty address was already the request for any address, so trying it a second time
        // would gain nothing.
        if (local_address.isEmpty() || !endpoint_->bind(QString()))
            return lan_binding::failed;
        binding = lan_binding::bound_to_any_address;
    }
    // Set once for the whole run: send() and send_each() set or pass only the host and rely on
    // this port staying in place.
    endpoint_->set_remote_port(lan_request_port);
    in_run_ = true;
    return binding;
}

void lan_client::end_run()
{
    // Cleared before the endpoint closes, so the next send() binds for itself instead of using the
    // closed run binding.
    in_run_ = false;
    if (!endpoint_)
        return;
    endpoint_->close();
    endpoint_->set_receive_buffer_size(0);
}

bool lan_client::send(const QString& meter_address, const QByteArray& packet, const QString& local_address)
{
    if (!endpoint_ || meter_address.isEmpty())
        return false;
    bool sent = false;
    if (in_run_) {
        endpoint_->set_remote_host(meter_address);
        sent = endpoint_->send(packet);
    } else {
        sent = lan_send_request(*endpoint_, meter_address, local_address, packet);
    }
    // Only a request that went out is told to the listener; a failed one shows in the return value
    // alone.
    if (sent && listened())
        tell(traffic_direction::sent, peer_of(meter_address, lan_request_port), packet, traffic_verdict::none);
    return sent;
}

// The result has one entry per address, in the same order. Outside a run each request goes through
// send(). During a run endpoint_ needs no check, because begin_run() sets in_run_ only when there
// is an endpoint.
std::vector<bool> lan_client::send_each(const std::vector<QString>& meter_addresses, const QByteArray& packet)
{
    if (!in_run_) {
        std::vector<bool> sent;
        for (const QString& address : meter_addresses)
            sent.push_back(send(address, packet));
        return sent;
    }
    std::vector<outgoing_datagram> datagrams;
    datagrams.reserve(meter_addresses.size());
    // Empty addresses stay in the list, so that index i means the same meter in the addresses, the
    // datagrams and the results.
    for (const QString& address : meter_addresses)
        datagrams.push_back({address, packet});
    std::vector<bool> sent = endpoint_->send_each(datagrams);
    for (std::size_t i = 0; i < meter_addresses.size(); ++i) {
        if (meter_addresses[i].isEmpty())
            sent[i] = false; // as send() has it
        else if (sent[i] && listened())
            tell(traffic_direction::sent, peer_of(meter_addresses[i], lan_request_port), packet, traffic_verdict::none);
    }
    return sent;
}

void lan_client::discover(const QString& local_address, const QString& destination)
{
    if (!endpoint_)
        return;
    if (in_run_) {
        endpoint_->set_remote_host(destination);
        endpoint_->set_remote_port(lan_discovery_port);
        endpoint_->send(lan_discovery_datagram());
        // Back to the request port at once: send() sets only the host during a run, so without
        // this the next values request would go to the discovery port.
        endpoint_->set_remote_port(lan_request_port);
    } else {
        lan_discover(*endpoint_, local_address, destination);
    }
    if (listened())
        tell(traffic_direction::sent, peer_of(destination, lan_discovery_port), lan_discovery_datagram(),
             traffic_verdict::none);
}

// With nothing waiting it returns kind none, leaves read as it was and tells no listener.
// Otherwise one call takes one datagram, and a dropped one is told as well, with the verdict that
// explains it.
lan_judgement lan_client::take_datagram(const lan_sender_lookup& sender_of, bool takes_discovery, udp_datagram& read)
{
    if (!endpoint_ || !endpoint_->has_pending_datagram())
        return {};
    read = endpoint_->read_datagram();
    const lan_judgement judged = lan_judge_datagram(read, sender_of, takes_discovery);
    if (listened())
        tell(traffic_direction::received, peer_of(read.sender_address, read.sender_port), read.data, judged.verdict);
    return judged;
}

void lan_client::tell(traffic_direction direction, const QString& peer, const QByteArray& bytes, traffic_verdict verdict)
{
    traffic_event event;
    event.when_ms = local_.msecs_since_epoch();
    event.direction = direction;
    event.link = traffic_link::lan;
    event.peer = peer;
    event.bytes = bytes;
    event.verdict = verdict;
    emit traffic(event);
}
