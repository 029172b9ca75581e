// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Meter side of the LAN datagrams: little-endian fields at fixed offsets.

#include "sim_value_model.h"

#include <QByteArray>
#include <QDateTime>

#include <array>
#include <cstdint>
#include <optional>

inline constexpr int sim_lan_header_size = 116;
inline constexpr int sim_lan_values_size = 1328;
inline constexpr int sim_lan_clock_size = 134;
inline constexpr int sim_lan_discovery_reply_size = 1112;
inline constexpr int sim_lan_values_offset = 128;

enum sim_lan_code : std::int16_t {
    sim_lan_values_request = 3,
    sim_lan_values_reply = 4,
    sim_lan_clock_read = 10,
    sim_lan_clock_reply = 11,
    sim_lan_clock_write = 12,
    sim_lan_clock_written = 13,
};

std::int16_t sim_lan_read_int16(const QByteArray& bytes, int offset); // 0 past the end
void sim_lan_write_int16(QByteArray& bytes, int offset, std::int16_t value);

// The message code at offset 2, or nothing for a datagram too short for a header.
std::optional<int> sim_lan_message_code(const QByteArray& datagram);

// The request codes of the 40 code pairs (high, low) at 128 + 4 i.
std::array<int, sim_quantity_count> sim_lan_requested_codes(const QByteArray& values_request);

// 1328 bytes: header, then the 40 floats at 128 + 4 i.
QByteArray sim_lan_build_values_reply(const std::array<float, sim_quantity_count>& values, const QDateTime& clock);
// 134 bytes in the clock layout (codes 11 and 13). Year as two digits.
QByteArray sim_lan_build_clock_packet(std::int16_t message_code, const QDateTime& clock);
// The clock of a clock write, or nothing for impossible fields. Two-digit
// years are taken as 20yy; the day of week is the meter's own business.
std::optional<QDateTime> sim_lan_clock_from_write(const QByteArray& clock_write);
// 1112 bytes: the address at 6..9, first octet first, and 12 at 102.
QByteArray sim_lan_build_discovery_reply(quint32 ipv4);
bool sim_lan_is_discovery_request(const QByteArray& datagram);
