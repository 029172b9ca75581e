// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/meter_replies.h"
#include "comm/parameter_catalogue.h"

#include <QByteArray>

#include <optional>
#include <variant>
#include <vector>

// What a serial reply tells the window, once decoded.
struct serial_identify_reply {
    std::vector<found_meter> meters; // to add to the meter list, in this order
};

struct serial_value_reply {
    int parameter_index = 0;
    float value = 0.0f;
    // The echoed code is one of the second channel's (a two-channel meter's
    // B half answers at the same address as its A half).
    bool second_channel = false;
};

struct serial_clock_reply {
    meter_clock clock;
};

using serial_reply = std::variant<serial_identify_reply, serial_value_reply, serial_clock_reply>;

// The parsers take one reply frame that passed the envelope checks (address,
// length, checksum). A frame too short for the fields of its kind, a wrong
// kind, unknown type bytes or an echoed code that matches no quantity give
// nothing.

// Identify reply: kind 0xEA at offset 2, type bytes at 3 and 4. The meters
// are named after the address the request went to.
std::optional<serial_reply> serial_parse_identify_reply(const QByteArray& frame, int address);

// Value reply (0xFE 0x04: echoed code parts at 4 and 5, the number at 6 to 9)
// or clock reply (0xFE 0x0D: fields at 4 to 10).
std::optional<serial_reply> serial_parse_value_reply(const QByteArray& frame,
                                                     const parameter_catalogue& catalogue);

// The quantity index a value reply belongs to, from its echoed code parts.
std::optional<int> parameter_index_for_echo(quint8 echoed_high, quint8 echoed_low,
                                            const parameter_catalogue& catalogue);
