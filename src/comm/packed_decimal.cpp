// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/packed_decimal.h"

#include <cmath>
#include <cstdlib>

int bcd_byte_value(quint8 byte)
{
    return (byte >> 4) * 10 + (byte & 0x0F);
}

// Bytes 00 23 45 7E give mantissa 2345 and raw exponent 126, so -2, hence 23.45; with FE as the
// last byte the sign bit makes it -23.45.
float decode_meter_number(const QByteArray& buffer, qsizetype offset)
{
    // The limit is signed, so a buffer shorter than four bytes makes it negative and every offset
    // is refused.
    if (offset < 0 || offset > buffer.size() - 4)
        return 0.0f;
    const auto byte_at = [&](qsizetype i) { return static_cast<quint8>(buffer[offset + i]); };
    const quint8 b0 = byte_at(0);
    const int m0 = b0 == 0xFF ? 0 : bcd_byte_value(b0);
    const int m1 = bcd_byte_value(byte_at(1));
    const int m2 = bcd_byte_value(byte_at(2));
    const quint8 b3 = byte_at(3);
    const bool negative = (b3 & 0x80) != 0;
    const int raw_exponent = b3 & 0x7F;
    const int exponent = raw_exponent <= 20 ? raw_exponent : raw_exponent - 128;
    // Raw exponents 21 to 97 map to -107 to -31 and end here; 98 to 127 pass as -30 to -1.
    if (std::abs(exponent) > 30)
        return 0.0f;
    const double mantissa = m0 * 10000.0 + m1 * 100.0 + m2;
    // Dividing by an exact power of ten keeps 23.45 as close as 2345 / 100 gets.
    const double power = std::pow(10.0, std::abs(exponent));
    const double magnitude = exponent >= 0 ? mantissa * power : mantissa / power;
    return static_cast<float>(negative ? -magnitude : magnitude);
}
