// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/lan_acceptor.h"

#include "comm/lan_packets.h"
#include "comm/meter_models.h"

namespace {

lan_judgement dropped(traffic_verdict verdict)
{
    return {lan_reply_kind::none, verdict, 0};
}

} // namespace

// Size and marker must both match before any address byte is read, so the four octets are within
// the datagram.
std::optional<found_meter> lan_discovered_meter(const QByteArray& datagram)
{
    if (datagram.size() != lan_discovery_reply_size
        || lan_read_int16(datagram, lan_discovery_marker_offset) != lan_discovery_valid_marker)
        return std::nullopt;
    const auto octet = [&](qsizetype i) {
        // Through quint8, since a plain char can be signed: the octet 192 would otherwise print as
        // -64.
        return QString::number(static_cast<quint8>(datagram[lan_discovery_address_offset + i]));
    };
    const QString idp = octet(0) + u'.' + octet(1) + u'.' + octet(2) + u'.' + octet(3);
    const meter_model& model = lan_discovered_model();
    return found_meter{idp, idp + u'-' + QLatin1String(model.name), model.code};
}

// The source port picks the branch first, then the message code, and only then is the sender
// looked up. So the lookup never runs for discovery replies or for datagrams with an unknown code.
lan_judgement lan_judge_datagram(const udp_datagram& datagram, const lan_sender_lookup& sender_of,
                                 bool takes_discovery)
{
    if (datagram.sender_port == lan_discovery_port) {
        if (takes_discovery && lan_discovered_meter(datagram.data))
            return {lan_reply_kind::discovery, traffic_verdict::accepted, 0};
        return dropped(traffic_verdict::not_expected);
    }
    // A meter answers from the port it was asked on.
    if (datagram.sender_port != lan_request_port)
        return dropped(traffic_verdict::from_another_sender);
    const qsizetype size = datagram.data.size();
    if (size > lan_reply_buffer_size)
        return dropped(traffic_verdict::not_expected);
    // Bytes past the end read as 0, so even an empty datagram can be read here; its length matters
    // only for the verdict below.
    const qint16 code = lan_read_int16(datagram.data, lan_code_offset);
    const bool values = code == lan_code_values_reply;
    const bool clock = code == lan_code_clock_read_reply || code == lan_code_clock_write_reply;
    if (!values && !clock)
        return dropped(size < lan_code_offset + 2 ? traffic_verdict::too_short : traffic_verdict::not_expected);
    // An empty lookup counts as knowing no meter, so calling it is avoided and the reply is
    // dropped.
    const auto sender = sender_of ? sender_of(QHostAddress(datagram.sender_address)) : std::nullopt;
    if (!sender)
        return dropped(traffic_verdict::from_another_sender);
    // One whole value is enough: a shorter list is accepted, and lan_values_of_reply leaves the
    // values that did not arrive at 0.
    if (values) {
        // Not one of ours, or a second reply to one request.
        if (!sender->values_awaited)
            return dropped(traffic_verdict::from_another_sender);
        // A reply that carries no value at all is no reply.
        if (size < lan_value_offset(0) + 4)
            return dropped(traffic_verdict::too_short);
        return {lan_reply_kind::values, traffic_verdict::accepted, sender->index};
    }
    if (!sender->clock_awaited)
        return dropped(traffic_verdict::not_expected);
    return {lan_reply_kind::clock, traffic_verdict::accepted, sender->index};
}
