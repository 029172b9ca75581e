// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Meter side of the serial frame format: checksum, address byte, the packed
// decimal number, the three reply kinds, and a scanner that cuts request
// frames out of the byte stream. Written independently of the program's own
// codec so that a shared misunderstanding cannot cancel out in the tests.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>

#include <array>
#include <cstdint>
#include <optional>

// (address * 8 + 6) mod 256: only the address modulo 32 survives, so
// addresses 5, 37 and 69 share one byte.
std::uint8_t sim_address_byte(int address);

// The byte that makes the whole frame sum to 2 modulo 256.
std::uint8_t sim_frame_checksum(QByteArrayView bytes_before_checksum);
bool sim_frame_sum_ok(QByteArrayView whole_frame);

// Four bytes: three two-digit BCD bytes of mantissa (most significant
// first) and one byte of sign (bit 7) and exponent (0..20 as is, 21..127
// meaning e - 128).
using sim_packed_decimal = std::array<std::uint8_t, 4>;

// Keeps up to six significant digits, drops trailing zeros of the mantissa
// (23.45 -> 00 23 45 7E). Values too large saturate at 999999e20; values too
// small for an exponent of -30 round towards 0. NaN becomes 0.
sim_packed_decimal sim_encode_packed_decimal(double value);
// The exact number the four bytes stand for, read the way the meter means it.
double sim_packed_decimal_value(const sim_packed_decimal& bytes);

QByteArray sim_identify_reply(std::uint8_t address_byte, std::uint8_t type1, std::uint8_t type2);
QByteArray sim_value_reply(std::uint8_t address_byte, std::uint8_t echoed_high, std::uint8_t echoed_low,
                           const sim_packed_decimal& value);
// Day of week 1 = Sunday .. 7 = Saturday; the year travels as two digits.
QByteArray sim_clock_reply(std::uint8_t address_byte, const QDateTime& clock);

// Request codes travel as (high - 1) mod 128 and (low - 1) mod 256.
int sim_request_code_from_echo(std::uint8_t echoed_high, std::uint8_t echoed_low);

// Clock fields of a set-clock request (offsets 6..11), or nothing when they
// do not form a valid date and time. Two-digit years are taken as 20yy.
std::optional<QDateTime> sim_clock_from_set_request(QByteArrayView frame);

// Collects bytes and hands out complete request frames (00, address byte,
// L, ..., checksum; L + 2 bytes) whose checksum holds. Anything else is
// skipped one byte at a time so that the scanner finds the next frame start
// inside garbage or inside a damaged frame.
class sim_request_scanner
{
public:
    static constexpr int max_length_byte = 32;

    void append(QByteArrayView bytes);
    std::optional<QByteArray> next_frame();
    // True while bytes wait that do not yet make a frame.
    bool has_partial() const { return !buffer_.isEmpty(); }
    // Gives up on the oldest byte (a partial frame that never completed).
    void drop_first_byte();
    int bad_checksums() const { return bad_checksums_; }

private:
    QByteArray buffer_;
    int bad_checksums_ = 0;
};
