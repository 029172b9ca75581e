// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/port/serial_port_list.h"

#include <QSerialPortInfo>

// Lists the serial ports Qt reports, each with its first field left empty, then passes the list
// and by_id_folder to attach_stable_names before returning it.
std::vector<serial_port_item> available_serial_ports(const QString& by_id_folder)
{
    std::vector<serial_port_item> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ports.push_back({QString(), info.systemLocation(), info.description(), info.manufacturer(),
                         info.serialNumber()});
    }
    attach_stable_names(ports, by_id_folder);
    return ports;
}
