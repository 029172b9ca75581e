// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// The line settings of the meters as they leave the factory.
inline const QString default_line_settings_text = QStringLiteral("4800,e,8,1");

enum class serial_parity { none, even, odd, mark, space };
enum class serial_stop_bits { one, one_and_half, two };

struct serial_line_settings {
    qint32 baud_rate = 4800;
    serial_parity parity = serial_parity::even;
    int data_bits = 8;
    serial_stop_bits stop_bits = serial_stop_bits::one;
};

// Reads "baud,parity,data,stop", e.g. "4800,e,8,1": a positive baud rate,
// a parity letter n, e, o, m or s (any case), 5 to 8 data bits and 1, 1.5 or 2
// stop bits; blanks around each item are allowed. Nothing for any other text.
std::optional<serial_line_settings> parse_line_settings(const QString& text);
