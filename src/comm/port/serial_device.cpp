// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/port/serial_device.h"

#include <QSettings>

namespace {

QString store_key(int port_number)
{
    return QStringLiteral("SerialPorts/%1").arg(port_number);
}

} // namespace

QString default_serial_device(int port_number)
{
    if (port_number < 1)
        return {};
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(port_number);
#else
    return QStringLiteral("/dev/ttyS%1").arg(port_number - 1);
#endif
}

QString serial_device_for_port(int port_number, QSettings* user_store)
{
    if (user_store && port_number >= 1) {
        const QString stored = user_store->value(store_key(port_number)).toString().trimmed();
        if (!stored.isEmpty())
            return stored;
    }
    return default_serial_device(port_number);
}

void set_serial_device_for_port(int port_number, const QString& device, QSettings* user_store)
{
    if (!user_store || port_number < 1)
        return;
    const QString trimmed = device.trimmed();
    if (trimmed.isEmpty())
        user_store->remove(store_key(port_number));
    else
        user_store->setValue(store_key(port_number), trimmed);
}
