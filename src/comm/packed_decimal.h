// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// The value field of a serial value reply: three packed decimal bytes, most
// significant first, then sign (top bit) and decimal exponent (low seven bits;
// 0 to 20 as they are, 21 to 127 meaning e - 128).

// (high nibble x 10) + low nibble; nibbles above 9 are taken as they are, so
// 0xFF counts 165.
int bcd_byte_value(quint8 byte);

// The number in the four bytes at offset; 0 when they do not all lie inside
// the buffer or when the exponent's magnitude is above 30. A first byte of
// 0xFF counts 0.
float decode_meter_number(const QByteArray& buffer, qsizetype offset);
