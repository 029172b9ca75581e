// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The port number as typed, read as a 16-bit integer: the whole part of a
// numeric text (rounded down, as every numeric text is read). 0 (a port that
// cannot be opened) for a text that is not numeric or outside 1 to 32767.
qint16 parse_port_number_text(const QString& text);

// The port number a fresh installation starts with.
inline const QString default_comm_number_text = QStringLiteral("1");
