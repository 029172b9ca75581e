// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A tty's line settings put right before QSerialPort opens it. A killed
// program, stty or another program may have left the tty in any state
// (cooked, echo, flow control, another speed). QSerialPort changes only
// what it asks for and reads the result back; a pseudo terminal drops
// parity, and a request whose only change is dropped is refused
// ("Invalid argument"). So every setting the meters need is set first, all
// but parity and CLOCAL, which the open itself then sets: its request
// always changes the line, and takes. Unix only.
#include "comm/port/line_settings.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Sets raw mode, the speed, data and stop bits, no flow control, reads that
// never wait (VMIN 0, VTIME 0). The settings as they were (to put back when
// the port closes, as QSerialPort would with what it found); nothing when
// the device cannot be opened or set, and the open that follows says why.
std::optional<QByteArray> prepare_tty_line(const QString& device, const serial_line_settings& settings);
// Puts back what prepare_tty_line found.
void restore_tty_line(const QString& device, const QByteArray& found);

// After an open that failed past the device's opening: the setting that
// the device did not take, in words ("the speed 4800 did not take"), or
// empty when the device's settings are as asked.
QString tty_setting_not_taken(const QString& device, const serial_line_settings& settings);
