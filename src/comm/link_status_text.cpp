// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/link_status_text.h"

#include "comm/serial_frame.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Each text whole, as a translation file gives it.
namespace text {
// The %1 and %2 places are filled after the text has been translated, so a translation has to keep
// them.
constexpr char reply_seconds_ago[] = "last reply %1 s ago";
constexpr char reply_minutes_ago[] = "last reply %1 min ago";
constexpr char reply_hours_ago[] = "last reply %1 h ago";
constexpr char no_reply_yet[] = "no reply yet";
constexpr char answered_unanswered[] = "%1 answered, %2 unanswered";
constexpr char answered[] = "%1 answered";
constexpr char idle[] = "idle";
constexpr char polling[] = "polling";
constexpr char scanning[] = "scanning";
constexpr char scanning_address[] = "scanning address %1 of %2";
constexpr char reading_clock[] = "reading the clock";
constexpr char setting_clock[] = "setting the clock";
constexpr char the_serial_port[] = "the serial port";
constexpr char busy[] = "in use by another program";
constexpr char permission_denied[] = "Permission denied";
constexpr char not_found[] = "no such device; is the adapter plugged in?";
constexpr char cannot_open[] = "Cannot open %1";
constexpr char cannot_open_because[] = "Cannot open %1: %2";
constexpr char cannot_open_permission_short[] = "Cannot open %1: %2; join the dialout group";
constexpr char cannot_open_permission[] = "Cannot open %1: %2. On Linux, add yourself to the dialout group "
                                          "(sudo adduser $USER dialout) and log in again; see the README";
constexpr char scan_one[] = "Scan finished: %1 meter answered, %2 new";
constexpr char scan_many[] = "Scan finished: %1 meters answered, %2 new";
constexpr char discovery_one[] = "LAN discovery: %1 reply, %2 new";
constexpr char discovery_many[] = "LAN discovery: %1 replies, %2 new";

// What link_status_texts() lists. A text added above has to be added here too, or it is still
// passed to translated() but missing from the listing.
constexpr const char* all[] = {
    reply_seconds_ago, reply_minutes_ago, reply_hours_ago, no_reply_yet, answered_unanswered, answered, idle,
    polling, scanning, scanning_address, reading_clock, setting_clock, the_serial_port, busy, permission_denied,
    not_found, cannot_open, cannot_open_because, cannot_open_permission_short, cannot_open_permission, scan_one,
    scan_many, discovery_one, discovery_many};
} // namespace text

// Whole units, rounded down. Each unit runs until two of the next are full, so minutes and hours
// both start at 2: 119.9 s gives "119 s", 120 s gives "2 min", 7199 s gives "119 min" and 7200 s
// gives "2 h".
QString age_text(double seconds, const QLocale& locale, const text_translation& tr)
{
    // A reply time slightly later than `now` would give a negative age; it is shown as 0 s.
    const auto whole = static_cast<qlonglong>(std::floor(std::max(seconds, 0.0)));
    if (whole < 120)
        return translated(tr, text::reply_seconds_ago).arg(locale.toString(whole));
    if (whole < 2 * 3600)
        return translated(tr, text::reply_minutes_ago).arg(locale.toString(whole / 60));
    return translated(tr, text::reply_hours_ago).arg(locale.toString(whole / 3600));
}

// Polling and clock exchanges count the selected meter's answers; a scan
// asks every address and counts its own.
bool counts_answers(link_activity activity)
{
    return activity == link_activity::polling || activity == link_activity::reading_clock
        || activity == link_activity::setting_clock;
}

// Only the scan has two forms, with and without the address it has got to; every other activity
// listed is one fixed text.
QString activity_text(const link_status& status, const QLocale& locale, const text_translation& tr)
{
    switch (status.activity) {
    case link_activity::idle: return translated(tr, text::idle);
    case link_activity::polling: return translated(tr, text::polling);
    case link_activity::scanning:
        // An address below the first valid one means there is none to show, so the bare word is
        // used.
        if (status.scan_address < serial_first_address)
            return translated(tr, text::scanning);
        return translated(tr, text::scanning_address)
            .arg(locale.toString(status.scan_address), locale.toString(serial_last_bus_address));
    case link_activity::reading_clock: return translated(tr, text::reading_clock);
    case link_activity::setting_clock: return translated(tr, text::setting_clock);
    }
    // Reached only by a value none of the cases lists. With no default in the switch, a compiler
    // that checks enum switches can point out a new activity that was left out here.
    return {};
}

// Without a target the sentence still reads whole: "Cannot open the serial port".
QString device_of(const link_status& status, const text_translation& tr)
{
    return status.target.isEmpty() ? translated(tr, text::the_serial_port) : status.target;
}

// The system's own words where it gave some: they are not ours to translate.
QString reason_of(const link_status& status, const text_translation& tr)
{
    // A text of nothing but white space counts as no text, so the fixed wording below can step in.
    const QString reason = status.failure_text.trimmed();
    switch (status.failure) {
    // The one kind that takes the fixed text even when the system gave its own.
    case port_failure::busy: return translated(tr, text::busy);
    case port_failure::permission: return reason.isEmpty() ? translated(tr, text::permission_denied) : reason;
    case port_failure::not_found: return reason.isEmpty() ? translated(tr, text::not_found) : reason;
    // These have no fixed wording: without a system text the reason stays empty, and
    // failure_text() then leaves out the colon and what follows it.
    case port_failure::other:
    case port_failure::none: break;
    }
    return reason;
}

// Builds the sentence from device_of() and reason_of(). `in_full` makes a difference for a
// permission failure only; the other kinds read the same in the status bar and in the long form.
QString failure_text(const link_status& status, bool in_full, const text_translation& tr)
{
    const QString device = device_of(status, tr);
    const QString reason = reason_of(status, tr);
    if (reason.isEmpty())
        return translated(tr, text::cannot_open).arg(device);
    // Both values go into one arg() call, which fills the places in a single pass. With two
    // chained calls, a "%2" inside the device name would be taken for a place to fill.
    if (status.failure != port_failure::permission)
        return translated(tr, text::cannot_open_because).arg(device, reason);
    return translated(tr, in_full ? text::cannot_open_permission : text::cannot_open_permission_short)
        .arg(device, reason);
}

} // namespace

// Joins the parts in a fixed order: target, activity, age of the last reply, counts. For example,
// target "/dev/ttyUSB0", polling, last_reply_at 100 and now 102.5 give an age of 2.5 s, shown as
// "last reply 2 s ago". `now` must come from the same clock as last_reply_at.
QString link_status_text(const link_status& status, double now, const QLocale& locale, const text_translation& tr)
{
    // A failure replaces the whole line: activity, age and counts are not shown beside it.
    if (status.failure != port_failure::none)
        return failure_text(status, false, tr);
    QStringList parts;
    if (!status.target.isEmpty())
        parts << status.target;
    parts << activity_text(status, locale, tr);
    // An idle link shows neither age nor counts, even when the status still holds them.
    if (counts_answers(status.activity)) {
        // A negative time stands for no reply so far; 0 is a valid reply time.
        if (status.last_reply_at >= 0)
            parts << age_text(now - status.last_reply_at, locale, tr);
        else
            parts << translated(tr, text::no_reply_yet);
        // Left out while both counts are 0, so a link that has just started polling reads
        // "polling" and "no reply yet" without a "0 answered, 0 unanswered".
        if (status.answered > 0 || status.unanswered > 0) {
            parts << translated(tr, text::answered_unanswered)
                         .arg(locale.toString(status.answered), locale.toString(status.unanswered));
        }
    } else if (status.activity == link_activity::scanning && status.scan_answered > 0) {
        // The scan's own count, not status.answered, which belongs to the selected meter.
        parts << translated(tr, text::answered).arg(locale.toString(status.scan_answered));
    }
    return parts.join(QStringLiteral(" \u00b7 "));
}

// Takes the long form of the same sentence link_status_text() shows in short, so the two differ
// only in the permission advice.
QString port_failure_text(const link_status& status, const text_translation& tr)
{
    return status.failure == port_failure::none ? QString() : failure_text(status, true, tr);
}

// Has to hold under the same conditions in which link_status_text() calls age_text(). If one of
// them changes without the other, the shown age stands still or the text is refreshed for nothing.
bool link_status_text_ages(const link_status& status)
{
    return status.failure == port_failure::none && status.last_reply_at >= 0 && counts_answers(status.activity);
}

// Only exactly 1 takes the singular, so 0 reads "0 meters answered". The number of new ones has no
// plural form of its own.
QString scan_finished_text(int answered, int added, const QLocale& locale, const text_translation& tr)
{
    return translated(tr, answered == 1 ? text::scan_one : text::scan_many)
        .arg(locale.toString(answered), locale.toString(added));
}

// The singular goes by `replies` alone, as in scan_finished_text(): 1 gives "1 reply", 0 and 2
// give "replies".
QString lan_discovery_text(int replies, int added, const QLocale& locale, const text_translation& tr)
{
    return translated(tr, replies == 1 ? text::discovery_one : text::discovery_many)
        .arg(locale.toString(replies), locale.toString(added));
}

// The source texts, untranslated and with their %1 and %2 still in place, in the order of the
// table.
QStringList link_status_texts()
{
    QStringList texts;
    for (const char* t : text::all)
        texts << QString::fromUtf8(t);
    return texts;
}
