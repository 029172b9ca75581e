// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/lan_packets.h"

#include "base/numeric_text.h"
#include "comm/parameter_catalogue.h"
#include "comm/serial_codes.h"

#include <QtEndian>

#include <bit>
#include <cmath>

namespace {

// The packet must already reach offset + 2: nothing is checked here, so the builders below resize
// before they write.
void put_int16(QByteArray& packet, qsizetype offset, qint16 value)
{
    qToLittleEndian(value, packet.data() + offset);
}

void put_int32(QByteArray& packet, qsizetype offset, qint32 value)
{
    qToLittleEndian(value, packet.data() + offset);
}

// Lets the readers below take any offset: a datagram that is cut short gives zeros instead of a
// read past its end.
quint8 byte_or_zero(const QByteArray& datagram, qsizetype offset)
{
    return offset >= 0 && offset < datagram.size() ? static_cast<quint8>(datagram[offset]) : 0;
}

} // namespace

// Whole seconds since midnight, 0 for an invalid time. Rounding can reach the next day's start:
// 23:59:59.600 is 86399.6 s and gives 86400.
qint32 lan_time_of_day(QTime local_time)
{
    const int msecs = local_time.isValid() ? local_time.msecsSinceStartOfDay() : 0;
    return static_cast<qint32>(round_half_even(msecs / 1000.0));
}

// Bytes not written here stay zero. Longer packets start from this header and are then resized.
QByteArray lan_build_header(qint16 message_code, qint16 offset6_value, qint16 offset96_value,
                            qint16 offset98_value, QTime local_time)
{
    QByteArray header(lan_header_size, '\0');
    put_int16(header, 2, message_code);
    put_int16(header, 4, static_cast<qint16>(lan_header_size));
    put_int16(header, 6, offset6_value);
    put_int32(header, 88, lan_time_of_day(local_time));
    put_int16(header, 96, offset96_value);
    put_int16(header, 98, offset98_value);
    return header;
}

// Built on the first call and kept. Entry i comes from catalogue entry i, so the catalogue's order
// fixes the order of the codes in a request.
const lan_code_list& lan_parameter_codes()
{
    static const lan_code_list codes = [] {
        const parameter_catalogue catalogue = init_parameter_catalogue();
        lan_code_list list{};
        for (std::size_t i = 0; i < list.size(); ++i) {
            // The catalogue's code is rounded to a whole number before it is split into the two
            // 16-bit halves.
            const request_code_parts parts = split_request_code(std::lround(catalogue[i].request_code));
            list[i] = {static_cast<qint16>(parts.high), static_cast<qint16>(parts.low)};
        }
        return list;
    }();
    return codes;
}

QByteArray lan_build_values_request(const lan_code_list& codes, QTime local_time)
{
    QByteArray packet = lan_build_header(lan_code_values_request, 231, 0, 1, local_time);
    // Growing the packet fills the new part with zeros and must come before the writes at 120 and
    // beyond, which lie outside the header.
    packet.resize(lan_values_packet_size, '\0');
    // The index of the last code, not their count: 10 codes would give 9.
    put_int32(packet, 120, static_cast<qint32>(codes.size()) - 1);
    put_int32(packet, 124, 231);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const qsizetype at = lan_value_offset(i); // the code pairs lie where a reply has its values
        put_int16(packet, at, codes[i].high);
        put_int16(packet, at + 2, codes[i].low);
    }
    return packet;
}

QByteArray lan_build_clock_read_request(QTime local_time)
{
    return lan_build_header(lan_code_clock_read, 101, 0, 0, local_time);
}

QByteArray lan_build_clock_packet(qint16 second, qint16 minute, qint16 hour, qint16 day_of_week,
                                  qint16 day_of_month, qint16 month, qint16 year, QTime local_time)
{
    QByteArray packet = lan_build_header(lan_code_clock_write, 231, 18, 1, local_time);
    // Grown first, since the seven clock fields from offset 120 on lie behind the header.
    packet.resize(lan_clock_packet_size, '\0');
    put_int16(packet, 120, second);
    put_int16(packet, 122, minute);
    put_int16(packet, 124, hour);
    put_int16(packet, 126, day_of_week);
    put_int16(packet, 128, day_of_month);
    put_int16(packet, 130, month);
    put_int16(packet, 132, year);
    return packet;
}

QByteArray lan_build_clock_packet(const meter_clock& clock, QTime local_time)
{
    const auto v = [](int field) { return static_cast<qint16>(field); };
    return lan_build_clock_packet(v(clock.sec), v(clock.min), v(clock.hour), v(clock.day_of_week),
                                  v(clock.day_of_month), v(clock.month), v(clock.year), local_time);
}

QByteArray lan_discovery_datagram()
{
    // The length is given because the second byte is zero: taken as a C string, the literal would
    // end after one byte.
    return QByteArray("\x61\x00", 2);
}

qint16 lan_read_int16(const QByteArray& datagram, qsizetype offset)
{
    // Low byte first, put together unsigned and then read as signed: 34 12 gives 0x1234, FF FF
    // gives -1.
    const auto value = static_cast<quint16>(byte_or_zero(datagram, offset) | (byte_or_zero(datagram, offset + 1) << 8));
    return static_cast<qint16>(value);
}

float lan_read_float(const QByteArray& datagram, qsizetype offset)
{
    quint32 bits = 0;
    // From the highest byte down, so the first byte ends up lowest: 00 00 80 3F becomes
    // 0x3F800000, which is 1.0.
    for (int i = 3; i >= 0; --i)
        bits = (bits << 8) | byte_or_zero(datagram, offset + i);
    return std::bit_cast<float>(bits);
}

lan_reply_values lan_values_of_reply(const QByteArray& datagram)
{
    lan_reply_values values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Only a value with all four bytes present is read. A cut-off one stays 0, since filling
        // its missing bytes with zeros could make a plausible but wrong number.
        if (lan_value_offset(i) + 4 <= datagram.size())
            values[i] = lan_read_float(datagram, lan_value_offset(i));
    }
    return values;
}

meter_clock lan_clock_of_reply(const QByteArray& datagram)
{
    // Seven 16-bit fields in a row, in the order lan_build_clock_packet writes them; a field past
    // the end of the datagram reads as 0.
    const auto field = [&](int i) { return lan_read_int16(datagram, lan_clock_fields_offset + 2 * i); };
    meter_clock clock;
    clock.sec = field(0);
    clock.min = field(1);
    clock.hour = field(2);
    clock.day_of_week = field(3);
    clock.day_of_month = field(4);
    clock.month = field(5);
    clock.year = field(6);
    return clock;
}
