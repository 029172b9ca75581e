// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/parameter_catalogue.h"
#include "comm/port/serial_port.h"
#include "comm/serial_replies.h"
#include "comm/traffic_event.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The line's receive state; the engine owns one for the program's run.
struct serial_link_state {
    QByteArray serial_rx_buffer; // bytes received since the last request went out
    int serial_last_address = 0; // bus address of the last request, 0 before any
};

// More than any reply frame can be (length byte + 1 <= 256): a buffer this
// long can only be line noise and is dropped rather than grown for ever.
constexpr qsizetype serial_rx_buffer_limit = 1024;

// What the line is doing (the engine's com_mode).
constexpr int com_mode_idle = 0;
constexpr int com_mode_scanning = 1;
constexpr int com_mode_polling = 2;
constexpr int com_mode_clock = 3;

// (Re)opens the port: closes it if open; a number below 1 leaves it closed;
// then line settings, port number, open. Returns whether it is open now.
bool serial_open_port(serial_port& port, qint16 port_number, const QString& line_settings);

// Writes one request frame: opens the port first if needed (nothing happens
// when that fails), selects the address's bus segment (RTS, then DTR), drops
// earlier input, writes the frame in one call. True when it was written.
bool serial_send_frame(serial_port& port, serial_link_state& state, const QByteArray& frame,
                       int address, qint16 port_number, const QString& line_settings);

// Drops every byte received so far, in the port and in the buffer.
void serial_reset_input(serial_port& port, serial_link_state& state);

// Appends waiting input to the buffer and, once it holds a whole valid reply
// from the last address, decodes it as com_mode asks: identify replies while
// scanning, value and clock replies while polling or exchanging clocks. The
// buffer is left as it is after a parse; the next request empties it.
std::optional<serial_reply> serial_receive(serial_port& port, serial_link_state& state, int com_mode,
                                           const parameter_catalogue& catalogue);

// serial_receive, telling also what became of the bytes: a verdict once the
// buffer holds a whole frame or was dropped (a buffer still waiting for bytes
// has none), with that frame or the dropped bytes.
struct serial_receipt {
    std::optional<serial_reply> reply;
    std::optional<traffic_verdict> verdict;
    QByteArray bytes;
};
serial_receipt serial_receive_checked(serial_port& port, serial_link_state& state, int com_mode,
                                      const parameter_catalogue& catalogue);
