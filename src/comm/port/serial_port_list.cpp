// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/port/serial_port_list.h"

#include <QDir>
#include <QFileInfo>

// Pairs ports with their by-id links by resolving both to the device's canonical path, then
// renders a port as label, stored value or tool tip. Links have to be attached first:
// serial_port_item_value falls back on the system path while stable_name is empty. Blank fields
// are left out of the label and the tool tip.
void attach_stable_names(std::vector<serial_port_item>& ports, const QString& by_id_folder)
{
    const QDir folder(by_id_folder);
    if (by_id_folder.isEmpty() || !folder.exists())
        return;
    // Sorted, so that of two links to one device the same one wins every time.
    const QFileInfoList links = folder.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& link : links) {
        if (!link.isSymLink())
            continue;
        const QString target = link.canonicalFilePath();
        if (target.isEmpty())
            continue; // a dangling link: the adapter just went away
        for (serial_port_item& port : ports) {
            // A name already set stays, so with links a and b both resolving to /dev/ttyUSB0 the
            // port keeps a.
            if (port.stable_name.isEmpty() && QFileInfo(port.system_path).canonicalFilePath() == target)
                port.stable_name = link.absoluteFilePath();
        }
    }
}

QString serial_port_item_text(const serial_port_item& port)
{
    const QString description = port.description.trimmed();
    if (description.isEmpty())
        return port.system_path;
    return description + QStringLiteral(" \u2014 ") + port.system_path;
}

QString serial_port_item_value(const serial_port_item& port)
{
    return port.stable_name.isEmpty() ? port.system_path : port.stable_name;
}

QString serial_port_item_details(const serial_port_item& port)
{
    QStringList lines;
    const auto add = [&](const QString& value) {
        if (!value.trimmed().isEmpty())
            lines << value.trimmed();
    };
    add(port.description);
    add(port.manufacturer);
    // Tested apart from add, since the prefix would make a line even without a number.
    if (!port.serial_number.trimmed().isEmpty())
        lines << QStringLiteral("S/N ") + port.serial_number.trimmed();
    add(port.stable_name);
    add(port.system_path);
    return lines.join(QLatin1Char('\n'));
}
