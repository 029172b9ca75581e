// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one rule for a LAN meter's address, wherever one is read (meters.txt,
// the logger's options) and wherever a datagram is sent: four decimal
// numbers 0 to 255 separated by dots and nothing else, blanks around it
// trimmed; leading zeros read as decimal (010 is ten). The C library's
// lenient forms ("127.1", "0x7f.0.0.1", "127.0.18030") are refused: by the
// same rule a typo such as "192.168.1" would reach another host.
#include <QString>
#include <QStringView>

#include <optional>

std::optional<quint32> strict_ipv4(QStringView text);
// The address in its plain form ("10.0.0.7" for " 010.0.0.7 ").
std::optional<QString> strict_ipv4_text(QStringView text);
