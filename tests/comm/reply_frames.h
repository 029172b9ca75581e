// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/serial_frame.h"

#include <QByteArray>

// A reply frame as a meter at the address sends it: address byte, length,
// body, checksum.
inline QByteArray reply(int address, const QByteArray& body)
{
    QByteArray frame;
    frame.append(static_cast<char>(address_byte(address)));
    frame.append(static_cast<char>(body.size() + 2)); // itself, the body and the checksum
    frame.append(body);
    frame.append('\0');
    seal_frame(frame);
    return frame;
}

inline QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}
