// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QSettings;

// The device behind the port number the user picks (1, 2, ...). A per-user
// entry SerialPorts/N names it (a USB adapter is /dev/ttyUSB0, say); without
// one the platform's own numbering applies. This is the only place that knows
// how a platform names its serial devices.
QString serial_device_for_port(int port_number, QSettings* user_store);

// Stores the device for a port number; an empty device removes the entry, so
// the platform default applies again.
void set_serial_device_for_port(int port_number, const QString& device, QSettings* user_store);

// The platform's device name for a port number when no entry overrides it;
// empty for numbers below 1.
QString default_serial_device(int port_number);

// Why the device is no serial port ("a regular file", "not a terminal
// device"), for a file that is there but could never be one (/etc/passwd,
// /dev/null); empty for a serial device, and for one that is not there (an
// adapter unplugged may come back). Always empty on Windows.
QString not_a_serial_device(const QString& device);
