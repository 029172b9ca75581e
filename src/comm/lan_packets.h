// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/meter_replies.h"
#include "comm/parameter_catalogue.h"

#include <QByteArray>
#include <QTime>

#include <array>
#include <cstddef>
#include <optional>

// Datagrams of the LAN meter. Little-endian throughout; every request starts
// with a 116-byte header.

constexpr quint16 lan_discovery_port = 28673;
constexpr quint16 lan_request_port = 28674;

constexpr qsizetype lan_header_size = 116;
constexpr qsizetype lan_values_packet_size = 1328;
constexpr qsizetype lan_clock_packet_size = 134;
constexpr qsizetype lan_discovery_reply_size = 1112;

// Where the fields of a received datagram lie.
constexpr qsizetype lan_code_offset = 2;             // int16 message code
constexpr qsizetype lan_values_offset = 128;         // values reply: 40 floats
constexpr qsizetype lan_clock_fields_offset = 120;   // clock packets: second, minute, hour, ... as int16
constexpr qsizetype lan_discovery_address_offset = 6; // discovery reply: the meter's four address bytes
constexpr qsizetype lan_discovery_marker_offset = 102;
constexpr qint16 lan_discovery_valid_marker = 12;

// Where quantity index i lies in a values packet: its float in a reply, its
// code pair in a request.
constexpr qsizetype lan_value_offset(std::size_t index)
{
    return lan_values_offset + 4 * static_cast<qsizetype>(index);
}

constexpr qint16 lan_code_values_request = 3;
constexpr qint16 lan_code_values_reply = 4;
constexpr qint16 lan_code_clock_read = 10;
constexpr qint16 lan_code_clock_read_reply = 11;
constexpr qint16 lan_code_clock_write = 12;
constexpr qint16 lan_code_clock_write_reply = 13;

// Seconds since midnight, rounded to the nearest whole second, halves to even.
qint32 lan_time_of_day(QTime local_time);

QByteArray lan_build_header(qint16 message_code, qint16 offset6_value, qint16 offset96_value,
                            qint16 offset98_value, QTime local_time);

// A request code as the LAN meter takes it: (code div 128, code mod 128).
struct lan_code_pair {
    qint16 high = 0;
    qint16 low = 0;
    bool operator==(const lan_code_pair&) const = default;
};
using lan_code_list = std::array<lan_code_pair, parameter_count>;

// The 40 quantities in the order of their indices.
const lan_code_list& lan_parameter_codes();

QByteArray lan_build_values_request(const lan_code_list& codes, QTime local_time);
QByteArray lan_build_clock_read_request(QTime local_time);
QByteArray lan_build_clock_packet(qint16 second, qint16 minute, qint16 hour, qint16 day_of_week,
                                  qint16 day_of_month, qint16 month, qint16 year, QTime local_time);
// The same from a meter clock (each field cut to 16 bits).
QByteArray lan_build_clock_packet(const meter_clock& clock, QTime local_time);

// Two bytes, the 16-bit 97.
QByteArray lan_discovery_datagram();

// The raw values a values reply carries, by quantity index; nothing for a
// quantity whose float lies past the end of a short datagram (no reading).
using lan_reply_values = std::array<std::optional<float>, parameter_count>;
lan_reply_values lan_values_of_reply(const QByteArray& datagram);
// The clock a clock reply (to a read or a write) carries.
meter_clock lan_clock_of_reply(const QByteArray& datagram);

// Little-endian fields of a received datagram; bytes past its end read as 0.
qint16 lan_read_int16(const QByteArray& datagram, qsizetype offset);
float lan_read_float(const QByteArray& datagram, qsizetype offset);
