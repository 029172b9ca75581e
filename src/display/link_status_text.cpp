#include "display/link_status_text.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

QString activity_text(link_activity activity)
{
    switch (activity) {
    case link_activity::idle: return QStringLiteral("idle");
    case link_activity::polling: return QStringLiteral("polling");
    case link_activity::scanning: return QStringLiteral("scanning");
    case link_activity::clock: return QStringLiteral("reading the clock");
    }
    return {};
}

QString age_text(double seconds, const QLocale& locale)
{
    const auto whole = static_cast<qlonglong>(std::floor(std::max(seconds, 0.0)));
    if (whole < 120)
        return QStringLiteral("last reply %1 s ago").arg(locale.toString(whole));
    if (whole < 2 * 3600)
        return QStringLiteral("last reply %1 min ago").arg(locale.toString(whole / 60));
    return QStringLiteral("last reply %1 h ago").arg(locale.toString(whole / 3600));
}

} // namespace

QString port_failure_text(const link_status& status)
{
    const QString device = status.target.isEmpty() ? QStringLiteral("the serial port") : status.target;
    const QString reason = status.failure_text.trimmed();
    const QString opening = QStringLiteral("Cannot open ") + device;
    switch (status.failure) {
    case port_failure::busy:
        return opening + QStringLiteral(": in use by another program");
    case port_failure::permission:
        return opening + QStringLiteral(": ") + (reason.isEmpty() ? QStringLiteral("Permission denied") : reason)
            + QStringLiteral(". On Linux, add yourself to the dialout group "
                             "(sudo adduser $USER dialout) and log in again; see the README");
    case port_failure::not_found:
        return opening + QStringLiteral(": ")
            + (reason.isEmpty() ? QStringLiteral("no such device; is the adapter plugged in?") : reason);
    case port_failure::other:
    case port_failure::none:
        break;
    }
    return reason.isEmpty() ? opening : opening + QStringLiteral(": ") + reason;
}

QString link_status_text(const link_status& status, double now, const QLocale& locale)
{
    if (status.failure != port_failure::none)
        return port_failure_text(status);
    QStringList parts;
    if (!status.target.isEmpty())
        parts << status.target;
    parts << activity_text(status.activity);
    if (status.last_reply_at >= 0)
        parts << age_text(now - status.last_reply_at, locale);
    else if (status.activity != link_activity::idle)
        parts << QStringLiteral("no reply yet");
    if (status.answered > 0 || status.unanswered > 0) {
        parts << QStringLiteral("%1 answered, %2 unanswered")
                     .arg(locale.toString(status.answered), locale.toString(status.unanswered));
    }
    return parts.join(QStringLiteral(" \u00b7 "));
}

bool link_status_text_ages(const link_status& status)
{
    return status.failure == port_failure::none && status.last_reply_at >= 0;
}

QString scan_finished_text(int added, const QLocale& locale)
{
    return QStringLiteral("Scan finished: %1 meters found").arg(locale.toString(added));
}

QString lan_discovery_text(int replies, const QLocale& locale)
{
    return QStringLiteral("LAN discovery: %1 replies").arg(locale.toString(replies));
}
