// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// Frame envelope of the serial bus. A request is 00, address byte, length,
// command and data, checksum; a reply is address byte, length, kind and data,
// checksum. The length counts the bytes after it, checksum included.

constexpr int serial_first_address = 1;
constexpr int serial_last_bus_address = 93;

// Of any number type, so a typed 1e30 is simply no address.
template <typename Number>
constexpr bool is_bus_address(Number address)
{
    return address >= serial_first_address && address <= serial_last_bus_address;
}

// (2 - sum of all bytes) mod 256. Computed over a frame with 0 in its checksum
// place it gives the checksum; over a whole received frame, 0 means valid.
quint8 frame_checksum(const QByteArray& bytes);

// (address x 8 + 6) mod 256: the low three bits are always 110.
quint8 address_byte(int address);

// The bus is split into three segments of 31 addresses, selected by the
// port's RTS and DTR lines.
struct bus_segment_lines {
    bool rts = false;
    bool dtr = false;
    bool operator==(const bus_segment_lines&) const = default;
};
bus_segment_lines segment_lines_for_address(int address);

// Puts the checksum into the last byte of a request frame.
void seal_frame(QByteArray& frame);

// Where a received buffer stands as a reply from the given address.
enum class reply_envelope {
    not_ours,     // first byte is another address byte: drop the buffer
    incomplete,   // fewer bytes than the length byte announces: wait
    bad_checksum, // complete but the whole buffer does not check: ignore
    valid,
};
reply_envelope check_reply_envelope(const QByteArray& buffer, int address);

// The reply frame at the front of a valid buffer (length byte + 1 bytes).
QByteArray reply_frame(const QByteArray& buffer);
