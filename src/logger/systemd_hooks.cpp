// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/systemd_hooks.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>
#endif

// Wraps the systemd calls on Linux and offers the same functions as stubs elsewhere, so callers
// need no platform checks. The comparison of stream numbers stands outside the platform split and
// works on plain values.
bool journal_stream_names(const QByteArray& value, std::uint64_t device, std::uint64_t inode)
{
    const qsizetype colon = value.indexOf(':');
    // Rejects both a missing colon and an empty device part.
    if (colon <= 0)
        return false;
    bool device_ok = false;
    bool inode_ok = false;
    const qulonglong named_device = value.left(colon).toULongLong(&device_ok);
    // The whole part must be a number: "8:123" matches device 8 and inode 123, "8:12x" matches
    // nothing.
    const qulonglong named_inode = value.mid(colon + 1).toULongLong(&inode_ok);
    return device_ok && inode_ok && named_device == device && named_inode == inode;
}

#ifdef Q_OS_LINUX

bool notify_systemd(const QByteArray& state)
{
    // The 0 leaves the notification variable in the environment, which later messages need. Both
    // "no manager" (0) and an error (negative) become false.
    return sd_notify(0, state.constData()) > 0;
}

std::int64_t systemd_watchdog_usec()
{
    uint64_t usec = 0;
    return sd_watchdog_enabled(0, &usec) > 0 ? static_cast<std::int64_t>(usec) : 0;
}

bool stderr_goes_to_journal()
{
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    if (stream.isEmpty())
        return false;
    struct stat status { };
    // This fails, for example, when stderr is closed.
    if (::fstat(STDERR_FILENO, &status) != 0)
        return false;
    return journal_stream_names(stream, status.st_dev, status.st_ino);
}

#else

bool notify_systemd(const QByteArray&)
{
    return false;
}

std::int64_t systemd_watchdog_usec()
{
    return 0;
}

bool stderr_goes_to_journal()
{
    return false;
}

#endif
