#include "comm/lan_protocol.h"

#include "base/numeric_text.h"
#include "comm/lan_packets.h"

#include <QHostAddress>


namespace {

constexpr qint16 discovery_valid_marker = lan_discovery_valid_marker;
constexpr qsizetype discovery_marker_offset = lan_discovery_marker_offset;
constexpr qsizetype discovery_address_offset = lan_discovery_address_offset;
constexpr qsizetype values_offset = lan_values_offset;

bool send_request(udp_endpoint& endpoint, const QString& meter_address, const QString& local_address,
                  const QByteArray& packet)
{
    endpoint.close();
    endpoint.set_remote_host(meter_address);
    endpoint.set_remote_port(lan_request_port);
    if (!local_address.isEmpty() && !endpoint.bind(local_address))
        return false;
    return endpoint.send(packet);
}

bool same_host(const QString& sender, const QString& expected)
{
    const QHostAddress a(sender.trimmed());
    const QHostAddress b(expected.trimmed());
    return !a.isNull() && !b.isNull() && a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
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
    return found_meter{idp, idp + QLatin1String("-Zarvik-N4"), 4};
}

std::optional<lan_reply> discovery_arrived(udp_endpoint& endpoint, qint64 bytes_total)
{
    // One 1112-byte reply per arrival; a burst may announce more than one.
    const auto count = static_cast<qint64>(round_half_even(static_cast<double>(bytes_total - 1) / 1111.0));
    lan_discovery_reply reply;
    qint64 read = 0;
    do {
        const QByteArray datagram = endpoint.read_datagram().data;
        ++read;
        if (const auto meter = discovered_meter(datagram))
            reply.meters.push_back(*meter);
    } while (read < count && endpoint.has_pending_datagram()
             && endpoint.pending_sender_port() == lan_discovery_port);
    if (reply.meters.empty())
        return std::nullopt;
    return reply;
}

std::optional<lan_reply> request_reply_arrived(udp_endpoint& endpoint, qint64 bytes_total,
                                               const QString& selected_meter_address)
{
    const udp_datagram datagram = endpoint.read_datagram();
    const qint64 size = datagram.data.size();
    if (size != bytes_total || size > lan_reply_buffer_size)
        return std::nullopt;
    const qint16 code = lan_read_int16(datagram.data, 2);
    const bool values = code == lan_code_values_reply;
    const bool clock = code == lan_code_clock_read_reply || code == lan_code_clock_write_reply;
    if (!values && !clock)
        return std::nullopt;
    if (!same_host(datagram.sender_address, selected_meter_address))
        return std::nullopt;
    if (values) {
        lan_values_reply reply;
        for (std::size_t i = 0; i < reply.values.size(); ++i)
            reply.values[i] = lan_read_float(datagram.data, values_offset + 4 * static_cast<qsizetype>(i));
        return reply;
    }
    meter_clock reading;
    reading.sec = lan_read_int16(datagram.data, 120);
    reading.min = lan_read_int16(datagram.data, 122);
    reading.hour = lan_read_int16(datagram.data, 124);
    reading.day_of_week = lan_read_int16(datagram.data, 126);
    reading.day_of_month = lan_read_int16(datagram.data, 128);
    reading.month = lan_read_int16(datagram.data, 130);
    reading.year = lan_read_int16(datagram.data, 132);
    return lan_clock_reply{reading};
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

bool lan_request_values(udp_endpoint& endpoint, const local_clock& clock, const QString& meter_address,
                        const QString& local_address)
{
    if (meter_address.isEmpty())
        return false;
    return send_request(endpoint, meter_address, local_address,
                        lan_build_values_request(lan_parameter_codes(), clock.now().time()));
}

bool lan_request_clock(udp_endpoint& endpoint, const local_clock& clock, const QString& meter_address,
                       const QString& local_address)
{
    if (meter_address.isEmpty())
        return false;
    return send_request(endpoint, meter_address, local_address,
                        lan_build_clock_read_request(clock.now().time()));
}

bool lan_send_clock(udp_endpoint& endpoint, const local_clock& clock, const QString& meter_address,
                    const QString& local_address, qint16 second, qint16 minute, qint16 hour,
                    qint16 day_of_week, qint16 day_of_month, qint16 month, qint16 year)
{
    if (meter_address.isEmpty())
        return false;
    return send_request(endpoint, meter_address, local_address,
                        lan_build_clock_packet(second, minute, hour, day_of_week, day_of_month, month,
                                               year, clock.now().time()));
}

std::optional<lan_reply> lan_datagram_arrived(udp_endpoint& endpoint, qint64 bytes_total,
                                              const QString& selected_meter_address)
{
    if (!endpoint.has_pending_datagram())
        return std::nullopt;
    switch (endpoint.pending_sender_port()) {
    case lan_discovery_port:
        return discovery_arrived(endpoint, bytes_total);
    case lan_request_port:
        return request_reply_arrived(endpoint, bytes_total, selected_meter_address);
    default:
        endpoint.read_datagram(); // not ours; never leave it blocking the queue
        return std::nullopt;
    }
}
