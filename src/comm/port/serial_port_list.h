// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The serial ports this computer has, for the user to pick the adapter from.
#include <QString>

#include <vector>

struct serial_port_item {
    QString stable_name;  // e.g. /dev/serial/by-id/usb-FTDI_...-port0; empty when the system gives none
    QString system_path;  // e.g. /dev/ttyUSB0, COM3
    QString description;  // e.g. "FT232R USB UART"
    QString manufacturer;
    QString serial_number;
    bool operator==(const serial_port_item&) const = default;
};

// Where Linux keeps a link per USB serial adapter named after its maker,
// model and serial number: the name survives re-plugging, unlike ttyUSB0.
inline constexpr char serial_by_id_folder[] = "/dev/serial/by-id";

// The ports the system has, each with the stable link from by_id_folder
// that points at it (a missing folder gives no stable names). On Windows:
// the COM ports of the registry, with their friendly names.
std::vector<serial_port_item> available_serial_ports(const QString& by_id_folder = QString::fromLatin1(serial_by_id_folder));

// Gives each port the link in by_id_folder that resolves to its system path.
void attach_stable_names(std::vector<serial_port_item>& ports, const QString& by_id_folder);

// "FT232R USB UART — /dev/ttyUSB0"; the path alone without a description.
QString serial_port_item_text(const serial_port_item& port);
// What is stored for the port number: the stable name where there is one.
QString serial_port_item_value(const serial_port_item& port);
// Maker, serial number and both names, one per line, for a tool tip.
QString serial_port_item_details(const serial_port_item& port);
