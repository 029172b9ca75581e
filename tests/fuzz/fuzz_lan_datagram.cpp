// SPDX-License-Identifier: GPL-3.0-or-later
// LAN arrivals: whatever datagrams arrive, from whom and in what order, each
// arrival reads at least one (the queue always moves on), values and clock
// replies come only from the selected meter's port 28674, and every meter a
// discovery reply adds is a well-formed dotted address of a valid reply.
//
// Input: the selected meter, then datagrams: sender, source port, whether
// the arrival is handled now (or after more have queued up), what the arrival
// announces as its size, the length, and the bytes.

#include "comm/lan_packets.h"
#include "comm/lan_protocol.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/queue_endpoint.h"

#include <QRegularExpression>

#include <array>
#include <bit>
#include <cstring>
#include <deque>
#include <variant>
#include <vector>

namespace {

struct sender {
    const char* address;
    int meter; // which selectable meter this address is, -1 for none
};
// The same host may be written as an IPv4-mapped IPv6 address.
constexpr std::array<sender, 6> senders{{{"10.0.0.7", 0},
                                         {"::ffff:10.0.0.7", 0},
                                         {"10.0.0.8", -1},
                                         {"192.168.1.20", 1},
                                         {"", -1},
                                         {"not an address", -1}}};
constexpr std::array<const char*, 3> selectable{"10.0.0.7", "192.168.1.20", ""};

// Little-endian, with bytes past the end read as 0: written apart from the
// program's own reader.
quint32 le_bytes(const QByteArray& data, qsizetype offset, int count)
{
    quint32 value = 0;
    for (int i = count - 1; i >= 0; --i) {
        const qsizetype at = offset + i;
        value = (value << 8) | (at < data.size() ? static_cast<quint8>(data.at(at)) : 0u);
    }
    return value;
}

qint16 le_int16(const QByteArray& data, qsizetype offset)
{
    return static_cast<qint16>(le_bytes(data, offset, 2));
}

bool is_dotted_ipv4(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(0|[1-9][0-9]{0,2})(\\.(0|[1-9][0-9]{0,2})){3}$"));
    if (!form.match(text).hasMatch())
        return false;
    for (const QString& octet : text.split(u'.')) {
        if (octet.toInt() > 255)
            return false;
    }
    return true;
}

void check_discovery(const lan_discovery_reply& reply, const std::vector<udp_datagram>& read)
{
    std::vector<QByteArray> valid;
    for (const udp_datagram& datagram : read) {
        FUZZ_CHECK(datagram.sender_port == lan_discovery_port);
        if (datagram.data.size() == lan_discovery_reply_size && le_int16(datagram.data, 102) == 12)
            valid.push_back(datagram.data);
    }
    FUZZ_CHECK(!reply.meters.empty());
    FUZZ_CHECK(reply.meters.size() == valid.size());
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const found_meter& meter = reply.meters[i];
        FUZZ_CHECK(is_dotted_ipv4(meter.idp));
        FUZZ_CHECK(meter.desc == meter.idp + QLatin1String("-Zarvik-N4"));
        FUZZ_CHECK(meter.sug == 4);
        const QStringList octets = meter.idp.split(u'.');
        for (int k = 0; k < 4; ++k)
            FUZZ_CHECK(octets[k].toInt() == static_cast<quint8>(valid[i].at(6 + k)));
    }
}

void check_meter_reply(const lan_reply& reply, const udp_datagram& datagram, qint64 bytes_total, int selected)
{
    FUZZ_CHECK(datagram.sender_port == lan_request_port);
    FUZZ_CHECK(selected >= 0);
    bool from_selected = false;
    for (const sender& s : senders)
        from_selected |= datagram.sender_address == QLatin1String(s.address) && s.meter == selected;
    FUZZ_CHECK(from_selected);
    FUZZ_CHECK(datagram.data.size() == bytes_total && bytes_total <= lan_reply_buffer_size);
    const qint16 code = le_int16(datagram.data, 2);
    if (const auto* values = std::get_if<lan_values_reply>(&reply)) {
        FUZZ_CHECK(code == lan_code_values_reply);
        for (std::size_t i = 0; i < values->values.size(); ++i) {
            const qsizetype at = 128 + 4 * static_cast<qsizetype>(i);
            FUZZ_CHECK(values->values[i].has_value() == (at + 4 <= datagram.data.size()));
            if (values->values[i])
                FUZZ_CHECK(std::bit_cast<quint32>(*values->values[i]) == le_bytes(datagram.data, at, 4));
        }
        return;
    }
    FUZZ_CHECK(code == lan_code_clock_read_reply || code == lan_code_clock_write_reply);
    const meter_clock& clock = std::get<lan_clock_reply>(reply).clock;
    FUZZ_CHECK(clock.sec == le_int16(datagram.data, 120) && clock.year == le_int16(datagram.data, 132));
}

// One arrival handled: it must read something when anything waits, and what
// it hands back must come from what it read.
void arrive(queue_endpoint& endpoint, qint64 bytes_total, const QString& selected_address, int selected)
{
    const std::size_t before = endpoint.pending();
    const auto reply = lan_datagram_arrived(endpoint, bytes_total, selected_address);
    const std::vector<udp_datagram> read = endpoint.take_read();
    FUZZ_CHECK(read.size() == before - endpoint.pending());
    if (before > 0)
        FUZZ_CHECK(!read.empty());
    if (!reply)
        return;
    FUZZ_CHECK(!read.empty());
    if (const auto* discovery = std::get_if<lan_discovery_reply>(&*reply)) {
        check_discovery(*discovery, read);
        return;
    }
    FUZZ_CHECK(read.size() == 1);
    check_meter_reply(*reply, read.front(), bytes_total, selected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_input input(data, size);
    const std::size_t choice = input.byte() % selectable.size();
    const QString selected_address = QLatin1String(selectable[choice]);
    const int selected = selected_address.isEmpty() ? -1 : static_cast<int>(choice);

    queue_endpoint endpoint;
    std::vector<qint64> announced; // sizes of arrivals not handled yet
    while (!input.empty()) {
        const std::uint8_t from = input.byte();
        const std::uint8_t flags = input.byte();
        const quint16 length = input.uint16();
        const qint64 other_total = static_cast<qint64>(input.uint16()) - 1;
        udp_datagram datagram;
        datagram.sender_address = QLatin1String(senders[from % senders.size()].address);
        switch ((from / senders.size()) % 3) {
        case 0: datagram.sender_port = lan_discovery_port; break;
        case 1: datagram.sender_port = lan_request_port; break;
        default: datagram.sender_port = static_cast<quint16>(other_total + 1); break;
        }
        datagram.data = input.bytes(length);
        endpoint.queue(datagram);
        // Mostly the size of the datagram, as the endpoint announces it; the
        // announcement may also be stale or belong to another datagram.
        announced.push_back((flags & 2) ? other_total : datagram.data.size());
        if (flags & 1) {
            for (const qint64 total : announced)
                arrive(endpoint, total, selected_address, selected);
            announced.clear();
        }
    }
    for (const qint64 total : announced)
        arrive(endpoint, total, selected_address, selected);
    // Arrivals handled after their datagram is gone read nothing.
    while (endpoint.pending() > 0)
        arrive(endpoint, endpoint.pending_datagram_size(), selected_address, selected);
    arrive(endpoint, 0, selected_address, selected);
    return 0;
}
