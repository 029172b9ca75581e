// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/service_notifier.h"

#include "logger/systemd_hooks.h"

#include <algorithm>

// Turns the stages of the logger's run into systemd notification messages. The constructor asks
// once for the watchdog period and, when there is one, starts a repeating timer whose pings need a
// running event loop; the other methods each send one message at once and store nothing.
QString service_status_text(int meters, int answering)
{
    return (meters == 1 ? QStringLiteral("1 meter") : QStringLiteral("%1 meters").arg(meters))
        + QStringLiteral(", %1 answering").arg(answering);
}

service_notifier::service_notifier(QObject* parent)
    : QObject(parent)
{
    const std::int64_t watchdog_usec = systemd_watchdog_usec();
    if (watchdog_usec <= 0)
        return;
    // Dividing microseconds by 2000 gives half the period in milliseconds: 30000000 becomes 15000.
    // The lower bound avoids a 0 ms timer, which would fire without pause, and the upper one keeps
    // the value within an int.
    const std::int64_t half_ms = std::clamp<std::int64_t>(watchdog_usec / 2000, 1, 3'600'000);
    pings_.setInterval(static_cast<int>(half_ms));
    connect(&pings_, &QTimer::timeout, this, [] { notify_systemd(QByteArrayLiteral("WATCHDOG=1")); });
    pings_.start();
}

void service_notifier::ready(int meters)
{
    // Two assignments in one message, split by a newline; the answering count starts at 0.
    notify_systemd("READY=1\nSTATUS=" + service_status_text(meters, 0).toUtf8());
}

void service_notifier::set_status(int meters, int answering)
{
    notify_systemd("STATUS=" + service_status_text(meters, answering).toUtf8());
}

void service_notifier::stopping()
{
    // The pings go on: the stop itself runs on the event loop.
    notify_systemd(QByteArrayLiteral("STOPPING=1"));
}
