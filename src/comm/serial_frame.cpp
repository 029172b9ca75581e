// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/serial_frame.h"

quint8 frame_checksum(const QByteArray& bytes)
{
    unsigned sum = 0;
    for (const char byte : bytes)
        sum += static_cast<quint8>(byte);
    return static_cast<quint8>((2u - sum) & 0xFFu);
}

quint8 address_byte(int address)
{
    // Address bytes repeat every 32 addresses: 1 and 33 both give 14, and only the segment lines
    // tell them apart.
    return static_cast<quint8>((static_cast<unsigned>(address) * 8u + 6u) & 0xFFu);
}

bus_segment_lines segment_lines_for_address(int address)
{
    if (address <= 31)
        return {true, false};
    if (address <= 62)
        return {false, true};
    return {true, true};
}

void seal_frame(QByteArray& frame)
{
    if (frame.isEmpty())
        return;
    // The old last byte must not count in the sum.
    frame[frame.size() - 1] = 0;
    frame[frame.size() - 1] = static_cast<char>(frame_checksum(frame));
}

reply_envelope check_reply_envelope(const QByteArray& buffer, int address)
{
    if (buffer.isEmpty())
        return reply_envelope::incomplete;
    if (static_cast<quint8>(buffer[0]) != address_byte(address))
        return reply_envelope::not_ours;
    if (buffer.size() < 2)
        return reply_envelope::incomplete;
    // The length counts itself but not the address byte, so length 9 means 10 bytes.
    const qsizetype length = static_cast<quint8>(buffer[1]);
    if (buffer.size() < length + 1)
        return reply_envelope::incomplete;
    if (frame_checksum(buffer) != 0)
        return reply_envelope::bad_checksum;
    return reply_envelope::valid;
}

QByteArray reply_frame(const QByteArray& buffer)
{
    if (buffer.size() < 2)
        return buffer;
    return buffer.left(static_cast<quint8>(buffer[1]) + 1);
}
