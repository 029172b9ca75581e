// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/lan_protocol.h"

#include "base/ipv4_text.h"
#include "base/numeric_text.h"
#include "comm/lan_packets.h"
#include "comm/meter_models.h"

#include <QHostAddress>


namespace {

// Sends requests to LAN meters and turns arriving datagrams into replies. The request functions
// build a packet and pass it through send_built to lan_send_request, which points the endpoint at
// the meter afresh. On arrival the sender's port picks the path: the discovery port leads to a
// loop over a burst, any other port to a single datagram checked against the selected meter. The
// observer hears of a datagram before its reply is returned, and also when it is dropped.
void observe(const lan_datagram_observer& observer, const udp_datagram& datagram, traffic_verdict verdict)
{
    if (observer)
        observer(datagram, verdict);
}

// The number of datagrams comes from the bytes announced: 2224 bytes give 2223 / 1111, about
// 2.001, so 2 are read. One is read even when the count comes to 0. The loop stops early when the
// queue is empty or the next datagram comes from another port, which then stays in the queue.
std::optional<lan_reply> discovery_arrived(udp_endpoint& endpoint, qint64 bytes_total,
                                           const lan_datagram_observer& observer)
{
    // One 1112-byte reply per arrival; a burst may announce more than one.
    const auto count = static_cast<qint64>(
        round_half_even(static_cast<double>(bytes_total - 1) / static_cast<double>(lan_discovery_reply_size - 1)));
    lan_discovery_reply reply;
    qint64 read = 0;
    do {
        const udp_datagram datagram = endpoint.read_datagram();
        ++read;
        const lan_judgement judged = lan_judge_datagram(datagram, {}, true);
        // The dereference relies on lan_discovered_meter giving a value for whatever was judged a
        // discovery reply.
        if (judged.kind == lan_reply_kind::discovery)
            reply.meters.push_back(*lan_discovered_meter(datagram.data));
        observe(observer, datagram, judged.verdict);
    } while (read < count && endpoint.has_pending_datagram()
             && endpoint.pending_sender_port() == lan_discovery_port);
    // A burst in which nothing was judged a discovery reply gives no value, not an empty list.
    if (reply.meters.empty())
        return std::nullopt;
    return reply;
}

} // namespace

void lan_discover(udp_endpoint& endpoint, const QString& local_address, const QString& discovery_address)
{
    endpoint.close();
    endpoint.set_remote_host(discovery_address);
    endpoint.set_remote_port(lan_discovery_port);
    const QByteArray datagram = lan_discovery_datagram();
    if (endpoint.bind(local_address) && endpoint.send(datagram))
        return;
    if (endpoint.bind(QString()))
        endpoint.send(datagram);
}

namespace {

bool send_built(udp_endpoint& endpoint, const QString& meter_address, const QString& local_address,
                const QByteArray& packet, QByteArray* sent)
{
    if (!lan_send_request(endpoint, meter_address, local_address, packet))
        return false;
    // Written only after the send succeeded, so on failure the caller's packet stays as it was.
    if (sent)
        *sent = packet;
    return true;
}

} // namespace

bool lan_request_values(udp_endpoint& endpoint, const local_clock& clock, const QString& meter_address,
                        const QString& local_address, QByteArray* sent)
{
    if (meter_address.isEmpty())
        return false;
    return send_built(endpoint, meter_address, local_address,
                      lan_build_values_request(lan_parameter_codes(), clock.now().time()), sent);
}

bool lan_request_clock(udp_endpoint& endpoint, const local_clock& clock, const QString& meter_address,
                       const QString& local_address, QByteArray* sent)
{
    if (meter_address.isEmpty())
        return false;
    return send_built(endpoint, meter_address, local_address, lan_build_clock_read_request(clock.now().time()), sent);
}

bool lan_send_clock(udp_endpoint& endpoint, const local_clock& clock, const QString& meter_address,
                    const QString& local_address, qint16 second, qint16 minute, qint16 hour,
                    qint16 day_of_week, qint16 day_of_month, qint16 month, qint16 year, QByteArray* sent)
{
    if (meter_address.isEmpty())
        return false;
    return send_built(endpoint, meter_address, local_address,
                      lan_build_clock_packet(second, minute, hour, day_of_week, day_of_month, month, year,
                                             clock.now().time()),
                      sent);
}

bool lan_send_clock(udp_endpoint& endpoint, const local_clock& clock, const QString& meter_address,
                    const QString& local_address, const meter_clock& meter_time, QByteArray* sent)
{
    if (meter_address.isEmpty())
        return false;
    return send_built(endpoint, meter_address, local_address, lan_build_clock_packet(meter_time, clock.now().time()),
                      sent);
}

// The address is checked before the endpoint is touched, so a refused one leaves the present
// binding, and any reply still awaited on it, alone.
bool lan_send_request(udp_endpoint& endpoint, const QString& meter_address, const QString& local_address,
                      const QByteArray& packet)
{
    // A stored address of the lenient forms ("127.0.18030") is never asked.
    if (!strict_ipv4(meter_address))
        return false;
    endpoint.close();
    endpoint.set_remote_host(meter_address);
    endpoint.set_remote_port(lan_request_port);
    // With no local address the bind is skipped; with one, a failed bind ends the request instead
    // of sending from some other address.
    if (!local_address.isEmpty() && !endpoint.bind(local_address))
        return false;
    return endpoint.send(packet);
}

std::optional<lan_reply> lan_datagram_arrived(udp_endpoint& endpoint, qint64 bytes_total,
                                              const QString& selected_meter_address,
                                              const lan_datagram_observer& observer)
{
    if (!endpoint.has_pending_datagram())
        return std::nullopt;
    // The port is looked at before anything is read, since discovery_arrived reads the first
    // datagram itself.
    if (endpoint.pending_sender_port() == lan_discovery_port)
        return discovery_arrived(endpoint, bytes_total, observer);
    const udp_datagram datagram = endpoint.read_datagram();
    // A datagram from the request port must have exactly the announced size; those from other
    // ports skip this test and go on to the judgement.
    if (datagram.sender_port == lan_request_port && datagram.data.size() != bytes_total) {
        observe(observer, datagram, traffic_verdict::not_expected);
        return std::nullopt;
    }
    // The meter's address by the one rule (010 is ten, as it was sent to).
    const std::optional<quint32> strict = strict_ipv4(selected_meter_address);
    // An address that strict_ipv4 refuses becomes a null one, which the lookup below matches to no
    // sender.
    const QHostAddress selected = strict ? QHostAddress(*strict) : QHostAddress();
    const lan_sender_lookup selected_only = [&](const QHostAddress& sender) -> std::optional<lan_sender> {
        if (selected.isNull() || !sender.isEqual(selected, QHostAddress::ConvertV4MappedToIPv4))
            return std::nullopt;
        return lan_sender{0, true, true};
    };
    const lan_judgement judged = lan_judge_datagram(datagram, selected_only, true);
    // Told before the switch, so a datagram that ends in the default branch is still observed.
    observe(observer, datagram, judged.verdict);
    switch (judged.kind) {
    case lan_reply_kind::values: return lan_values_reply{lan_values_of_reply(datagram.data)};
    case lan_reply_kind::clock: return lan_clock_reply{lan_clock_of_reply(datagram.data)};
    default: return std::nullopt;
    }
}
