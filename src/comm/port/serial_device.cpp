// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/port/serial_device.h"

#include <QFile>
#include <QSettings>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Maps port numbers to device names and checks what kind of file a device name leads to. A device
// stored in the user's settings under the port's key wins over the platform's default name;
// storing a blank one removes the entry, so the default applies again. Port numbers start at 1:
// lower ones have no default and are neither looked up nor stored.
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
    // The ttyS names count from 0, so port 1 is /dev/ttyS0.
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

QString not_a_serial_device(const QString& device)
{
#ifdef Q_OS_UNIX
    struct stat st{};
    // An empty result means no objection, and that includes a path that cannot be examined.
    if (device.isEmpty() || ::stat(QFile::encodeName(device).constData(), &st) != 0)
        return {};
    if (S_ISREG(st.st_mode))
        return QStringLiteral("a regular file");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a folder");
    if (!S_ISCHR(st.st_mode))
        return QStringLiteral("no character device");
    // O_NOCTTY keeps the device from becoming our controlling terminal, and O_NONBLOCK keeps the
    // open from waiting for a carrier.
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {}; // in use or not ours to open: the port's own open says why
    const bool terminal = ::isatty(fd) != 0;
    ::close(fd);
    return terminal ? QString() : QStringLiteral("not a terminal device");
#else
    Q_UNUSED(device);
    return {};
#endif
}
