// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// The serial port the programs use on this system: QSerialPort where Qt has
// it (Linux), the Win32 API on Windows.
#ifdef Q_OS_WIN
#include "comm/port/win32_serial_port.h"
using system_serial_port = win32_serial_port;
#else
#include "comm/port/qt_serial_port.h"
using system_serial_port = qt_serial_port;
#endif
