// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/link_status_text.h"

#include "comm/serial_frame.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Turns a link_status into the short line of the status bar, the full explanation of a port that
// would not open, and the summaries of a scan or a discovery. A failure takes the place of the
// normal text; otherwise the line is built from target, activity, age of the last reply and
// counts, leaving out parts with nothing to say. The functions keep no state: the caller passes
// the time and the locale, and link_status_text_ages tells whether the text depends on that time.
QString age_text(double seconds, const QLocale& locale)
{
    // A reply time later than now would give a negative age, so it is held at 0; fractions are
    // dropped, so 2.9 shows as 2 s.
    const auto whole = static_cast<qlonglong>(std::floor(std::max(seconds, 0.0)));
    // The unit changes at two of the next one, so no singular is needed: 119 stays "119 s", 120
    // becomes "2 min", 7199 is "119 min" and 7200 is "2 h".
    if (whole < 120)
        return QStringLiteral("last reply %1 s ago").arg(locale.toString(whole));
    if (whole < 2 * 3600)
        return QStringLiteral("last reply %1 min ago").arg(locale.toString(whole / 60));
    return QStringLiteral("last reply %1 h ago").arg(locale.toString(whole / 3600));
}

// Polling and clock exchanges count the selected meter's answers; a scan
// asks every address and counts its own.
bool counts_answers(link_activity activity)
{
    return activity == link_activity::polling || activity == link_activity::reading_clock
        || activity == link_activity::setting_clock;
}

QString activity_text(const link_status& status, const QLocale& locale)
{
    switch (status.activity) {
    case link_activity::idle: return QStringLiteral("idle");
    case link_activity::polling: return QStringLiteral("polling");
    case link_activity::scanning:
        // An address below the first valid one means that there is no address to show yet.
        if (status.scan_address < serial_first_address)
            return QStringLiteral("scanning");
        return QStringLiteral("scanning address %1 of %2")
            .arg(locale.toString(status.scan_address), locale.toString(serial_last_bus_address));
    case link_activity::reading_clock: return QStringLiteral("reading the clock");
    case link_activity::setting_clock: return QStringLiteral("setting the clock");
    }
    // Reached only for a value outside the enumerators above; the line then gets an empty part.
    return {};
}

QString device_of(const link_status& status)
{
    return status.target.isEmpty() ? QStringLiteral("the serial port") : status.target;
}

QString reason_of(const link_status& status)
{
    const QString reason = status.failure_text.trimmed();
    switch (status.failure) {
    // The system's own words are ignored here, while the cases below prefer them and fall back to
    // a fixed text.
    case port_failure::busy: return QStringLiteral("in use by another program");
    case port_failure::permission: return reason.isEmpty() ? QStringLiteral("Permission denied") : reason;
    case port_failure::not_found:
        return reason.isEmpty() ? QStringLiteral("no such device; is the adapter plugged in?") : reason;
    case port_failure::other:
    case port_failure::none: break;
    }
    // Can be empty for port_failure::other; failure_text then ends after the device name, without
    // a colon.
    return reason;
}

QString failure_text(const link_status& status, bool in_full)
{
    const QString opening = QStringLiteral("Cannot open ") + device_of(status);
    const QString reason = reason_of(status);
    if (reason.isEmpty())
        return opening;
    // Only a permission failure gets advice: a short hint for the bar, or the whole command when
    // in_full is set.
    if (status.failure != port_failure::permission)
        return opening + QStringLiteral(": ") + reason;
    if (!in_full)
        return opening + QStringLiteral(": ") + reason + QStringLiteral("; join the dialout group");
    return opening + QStringLiteral(": ") + reason
        + QStringLiteral(". On Linux, add yourself to the dialout group "
                         "(sudo adduser $USER dialout) and log in again; see the README");
}

} // namespace

QString link_status_text(const link_status& status, double now, const QLocale& locale)
{
    if (status.failure != port_failure::none)
        return failure_text(status, false);
    QStringList parts;
    if (!status.target.isEmpty())
        parts << status.target;
    parts << activity_text(status, locale);
    if (counts_answers(status.activity)) {
        // A negative last_reply_at stands for no reply so far, so a reply at time 0 still counts.
        if (status.last_reply_at >= 0)
            parts << age_text(now - status.last_reply_at, locale);
        else
            parts << QStringLiteral("no reply yet");
        if (status.answered > 0 || status.unanswered > 0) {
            parts << QStringLiteral("%1 answered, %2 unanswered")
                         .arg(locale.toString(status.answered), locale.toString(status.unanswered));
        }
    } else if (status.activity == link_activity::scanning && status.scan_answered > 0) {
        parts << QStringLiteral("%1 answered").arg(locale.toString(status.scan_answered));
    }
    return parts.join(QStringLiteral(" \u00b7 "));
}

QString port_failure_text(const link_status& status)
{
    return status.failure == port_failure::none ? QString() : failure_text(status, true);
}

// These are the conditions under which link_status_text adds an age; change both together, or the
// shown age may stop being refreshed.
bool link_status_text_ages(const link_status& status)
{
    return status.failure == port_failure::none && status.last_reply_at >= 0 && counts_answers(status.activity);
}

QString scan_finished_text(int answered, int added, const QLocale& locale)
{
    // The numbers go in with one arg call, in a single pass, and only the count of answers picks
    // the noun: 1 gives "1 meter answered", 0 gives "0 meters answered".
    return QStringLiteral("Scan finished: %1 %2 answered, %3 new")
        .arg(locale.toString(answered), answered == 1 ? QStringLiteral("meter") : QStringLiteral("meters"),
             locale.toString(added));
}

QString lan_discovery_text(int replies, int added, const QLocale& locale)
{
    return QStringLiteral("LAN discovery: %1 %2, %3 new")
        .arg(locale.toString(replies), replies == 1 ? QStringLiteral("reply") : QStringLiteral("replies"),
             locale.toString(added));
}
