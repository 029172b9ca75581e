// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/lan_protocol.h"

#include "base/ipv4_text.h"
#include "base/numeric_text.h"
#include "comm/lan_packets.h"
#include "comm/meter_models.h"

#include <QHostAddress>


namespace {

constexpr qint16 discovery_valid_marker = lan_discovery_valid_marker;
constexpr qsizetype discovery_marker_offset = lan_discovery_marker_offset;
constexpr qsizetype discovery_address_offset = lan_discovery_address_offset;

void observe(const lan_datagram_observer& observer, const udp_datagram& datagram, traffic_verdict verdict)
{
    if (observer)
        observer(datagram, verdict);
}

// The meter's address by the one rule (010 is ten, as it was sent to);
// the sender as the socket gave it.
bool same_host(const QString& sender, const QString& expected)
{
    const QHostAddress a(sender.trimmed());
    const std::optional<quint32> b = strict_ipv4(expected);
    return !a.isNull() && b && a.isEqual(QHostAddress(*b), QHostAddress::ConvertV4MappedToIPv4);
}

std::optional<found_meter> discovered_meter(const QByteArray& datagram)
{
    if (datagram.size() != lan_discovery_reply_size
        || lan_read_int16(datagram, discovery_marker_offset) != discovery_valid_marker)
        return std::nullopt;
    const auto octet = [&](qsizetype i) {
        return QString::number(static_cast<quint8>(datagram[discovery_address_offset + i]));
    };
    const QString idp = octet(0) + u'.' + octet(1) + u'.' + octet(2) + u'.' + octet(3);
    const meter_model& model = lan_discovered_model();
    return found_meter{idp, idp + u'-' + QLatin1String(model.name), model.code};
}

std::optional<lan_reply> discovery_arrived(udp_endpoint& endpoint, qint64 bytes_total,
                                           const lan_datagram_observer& observer)
{
    // One 1112-byte reply per arrival; a burst may announce more than one.
    const auto count = static_cast<qint64>(round_half_even(static_cast<double>(bytes_total - 1) / 1111.0));
    lan_discovery_reply reply;
    qint64 read = 0;
    do {
        const udp_datagram datagram = endpoint.read_datagram();
        ++read;
        const auto meter = discovered_meter(datagram.data);
        if (meter)
            reply.meters.push_back(*meter);
        observe(observer, datagram, meter ? traffic_verdict::accepted : traffic_verdict::not_expected);
    } while (read < count && endpoint.has_pending_datagram()
             && endpoint.pending_sender_port() == lan_discovery_port);
    if (reply.meters.empty())
        return std::nullopt;
    return reply;
}

std::optional<lan_reply> request_reply_arrived(udp_endpoint& endpoint, qint64 bytes_total,
                                               const QString& selected_meter_address,
                                               const lan_datagram_observer& observer)
{
    const udp_datagram datagram = endpoint.read_datagram();
    const qint64 size = datagram.data.size();
    if (size != bytes_total || size > lan_reply_buffer_size) {
        observe(observer, datagram, traffic_verdict::not_expected);
        return std::nullopt;
    }
    const qint16 code = lan_read_int16(datagram.data, 2);
    const bool values = code == lan_code_values_reply;
    const bool clock = code == lan_code_clock_read_reply || code == lan_code_clock_write_reply;
    if (!values && !clock) {
        observe(observer, datagram, size < 4 ? traffic_verdict::too_short : traffic_verdict::not_expected);
        return std::nullopt;
    }
    if (!same_host(datagram.sender_address, selected_meter_address)) {
        observe(observer, datagram, traffic_verdict::from_another_sender);
        return std::nullopt;
    }
    observe(observer, datagram, traffic_verdict::accepted);
    if (values) {
        return lan_values_reply{lan_values_of_reply(datagram.data)};
    }
    return lan_clock_reply{lan_clock_of_reply(datagram.data)};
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

bool lan_send_request(udp_endpoint& endpoint, const QString& meter_address, const QString& local_address,
                      const QByteArray& packet)
{
    // A stored address of the lenient forms ("127.0.18030") is never asked.
    if (!strict_ipv4(meter_address))
        return false;
    endpoint.close();
    endpoint.set_remote_host(meter_address);
    endpoint.set_remote_port(lan_request_port);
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
    switch (endpoint.pending_sender_port()) {
    case lan_discovery_port:
        return discovery_arrived(endpoint, bytes_total, observer);
    case lan_request_port:
        return request_reply_arrived(endpoint, bytes_total, selected_meter_address, observer);
    default:
        // Not ours; never leave it blocking the queue.
        observe(observer, endpoint.read_datagram(), traffic_verdict::from_another_sender);
        return std::nullopt;
    }
}
