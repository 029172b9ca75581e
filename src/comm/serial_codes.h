// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The serial protocol's command bytes and how a request code travels: every
// builder, parser, engine and the traffic view's decoder ask these.
#include <QtGlobal>

inline constexpr quint8 serial_command_identify = 0xEA; // request offset 3; reply offset 2
inline constexpr quint8 serial_command_read = 0xFE;
inline constexpr quint8 serial_command_write = 0xFF;
inline constexpr quint8 serial_read_value = 0x04; // after read: one value
inline constexpr quint8 serial_read_clock = 0x0D; // after read: the clock
inline constexpr quint8 serial_write_clock = 0x0C; // after write: the clock

// The second channel of a two-channel meter answers its codes with this added.
inline constexpr int second_channel_code_offset = 2000;

// A request code travels as two parts, code = 128 x high + low.
struct request_code_parts {
    int high = 0;
    int low = 0;
    constexpr bool operator==(const request_code_parts&) const = default;
};

constexpr request_code_parts split_request_code(long code)
{
    const long high = code / 128;
    return {static_cast<int>(high), static_cast<int>(code - 128 * high)};
}

constexpr long join_request_code(request_code_parts parts)
{
    return 128L * parts.high + parts.low;
}

// The parts as a read-value request carries them and its reply echoes them:
// (high - 1) mod 128 and (low - 1) mod 256, so high part 0 travels as 127.
struct request_code_echo {
    quint8 high = 0;
    quint8 low = 0;
    constexpr bool operator==(const request_code_echo&) const = default;
};

constexpr request_code_echo echo_of(request_code_parts parts)
{
    const auto wrapped = [](int value, int modulus) { return static_cast<quint8>(((value % modulus) + modulus) % modulus); };
    return {wrapped(parts.high - 1, 128), wrapped(parts.low - 1, 256)};
}

// The first-channel parts an echo stands for (an echoed 127 is high part 0).
constexpr request_code_parts parts_of_echo(request_code_echo echo)
{
    return {(echo.high + 1) % 128, echo.low + 1};
}

// An echoed high part of 127 or up to 13 names a first-channel code; 14 and
// 15 (high 15 or 16) a code with the second channel's offset.
constexpr bool echo_is_first_channel(quint8 echoed_high)
{
    return echoed_high == 127 || echoed_high <= 13;
}
