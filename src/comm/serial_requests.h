// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/meter_replies.h"
#include "comm/port/serial_port.h"
#include "comm/serial_link.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

// Request frames. Each builder returns the whole sealed frame, or nothing for
// an argument the meter cannot be asked with (an address outside 1 to 93...).

std::optional<QByteArray> serial_build_identify(int address);
// low >= 1 and high >= 0: the two parts of a request code, code = 128 x high + low.
std::optional<QByteArray> serial_build_read_value(int address, int low, int high);
std::optional<QByteArray> serial_build_read_clock(int address);

// The seven bytes of a clock setting in wire order: (0, minute, hour,
// day of month, month, second, year).
using serial_clock_values = std::array<qint16, 7>;
bool serial_clock_values_fit(const serial_clock_values& values); // each 0 to 255
// A meter clock in wire order (the day of week does not travel).
serial_clock_values serial_clock_values_of(const meter_clock& clock);
std::optional<QByteArray> serial_build_set_clock(int address, const serial_clock_values& values);

// The request procedures set serial_last_address to the address just before
// they send, so that only that meter's reply is taken. Each returns whether the
// frame was written: false for a refused argument (nothing sent, the last
// address unchanged) and for a port that could not be opened or written.
bool serial_request_identify(serial_port& port, serial_link_state& state, int address,
                             qint16 port_number, const QString& line_settings);
bool serial_request_value(serial_port& port, serial_link_state& state, int address, int low, int high,
                          qint16 port_number, const QString& line_settings);
bool serial_request_clock(serial_port& port, serial_link_state& state, int address,
                          qint16 port_number, const QString& line_settings);

enum class serial_clock_send_result {
    sent,
    refused,            // address outside 1 to 93: nothing sent, no message
    not_written,        // the port could not be opened or written
    value_out_of_range, // a value does not fit its byte: an error for the user, nothing sent
};
serial_clock_send_result serial_send_clock(serial_port& port, serial_link_state& state, int address,
                                           const serial_clock_values& values, qint16 port_number,
                                           const QString& line_settings);
