// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/clock_report.h"

#include "comm/meter_clock_time.h"
#include "logger/reading_json.h"

#include <cmath>

namespace {

// Turns one finished clock check into three forms: a CSV line, a JSON object and a journal
// sentence with a warning flag. The public functions read the same clock_report, keep no state and
// can run in any order. The helpers settle how gaps are shown: an unread clock or drift is an
// empty CSV field, null in the JSON and words in the journal. The result words come from one
// switch, which the CSV uses as they are and the JSON with underscores.
QString two_digits(int n)
{
    // The width of 2 is a minimum: 7 becomes "07", while a value of three digits is kept whole.
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The fields as the meter sent them, whether or not they make a date.
QString clock_text(const meter_clock& c, const csv_separators& separators)
{
    return two_digits(c.day_of_month) + separators.date + two_digits(c.month) + separators.date
        + QString::number(meter_full_year(c.year)) + u' ' + two_digits(c.hour) + separators.time + two_digits(c.min)
        + separators.time + two_digits(c.sec);
}

// The sign is taken from the unrounded drift and the size from its absolute value, so 0 gives
// "+0.0" and -0.04 gives "-0.0". No drift gives an empty text, which keeps it apart from a drift
// of zero.
QString drift_text(const std::optional<double>& drift)
{
    if (!drift)
        return {};
    return (*drift < 0 ? QStringLiteral("-") : QStringLiteral("+")) + QString::number(std::fabs(*drift), 'f', 1);
}

// Quotes are doubled before the outer pair is put on, or the outer pair would be doubled too: Hall
// "A", east becomes "Hall ""A"", east". Text without a comma, quote or line break is returned
// unchanged.
QString csv_field(const QString& text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QByteArray seconds_json(const std::optional<double>& seconds)
{
    // JSON has no word for infinity or not-a-number, so both become null like a missing value.
    if (!seconds || !std::isfinite(*seconds))
        return QByteArrayLiteral("null");
    QByteArray text = QByteArray::number(*seconds, 'f', 3);
    // Three decimals are always written, so the loop stops at the point at the latest and cannot
    // eat zeros of the whole part: 10 goes "10.000", "10.", "10", and 31.25 goes "31.250",
    // "31.25".
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    // A tiny negative value such as -0.0004 is rounded to "-0.000" and trimmed to "-0", which is
    // written as plain 0.
    return text == "-0" ? QByteArrayLiteral("0") : text;
}

QByteArray clock_json_value(const std::optional<meter_clock>& clock)
{
    if (!clock)
        return QByteArrayLiteral("null");
    // A clock that was read but makes no date is null here, while the CSV line still shows its raw
    // fields through clock_text.
    const auto moment = meter_clock_moment(*clock);
    return moment ? json_string(moment->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))) : QByteArrayLiteral("null");
}

// "31.5 s ahead", "1.0 s behind"; a clock without a date says so.
QString how_far_off(const std::optional<meter_clock>& clock, const std::optional<double>& drift)
{
    // A missing drift has two causes, told apart by the clock: it was read but gives no usable
    // time, so its raw fields are shown with the default separators, or it was not read at all.
    if (!drift)
        return clock ? QStringLiteral("shows no date and time (%1)").arg(clock_text(*clock, csv_separators{}))
                     : QStringLiteral("unread");
    // The direction is told in words, so the number goes without its sign; a drift of exactly 0
    // reads "0.0 s ahead".
    return QStringLiteral("%1 s %2").arg(QString::number(std::fabs(*drift), 'f', 1),
                                         *drift < 0 ? QStringLiteral("behind") : QStringLiteral("ahead"));
}

} // namespace

// These words end up in the CSV and, through clock_result_key, in the JSON, so rewording one
// changes both formats for whoever reads them. A value outside the enum gives an empty text.
QString clock_result_text(clock_check_result result)
{
    switch (result) {
    case clock_check_result::within_tolerance: return QStringLiteral("within tolerance");
    case clock_check_result::set: return QStringLiteral("set");
    case clock_check_result::set_not_taken: return QStringLiteral("set not taken");
    case clock_check_result::unanswered: return QStringLiteral("no answer");
    case clock_check_result::unanswered_after_set: return QStringLiteral("no answer after the set");
    }
    return {};
}

QString clock_result_key(clock_check_result result)
{
    return clock_result_text(result).replace(u' ', u'_');
}

// The names must stay in the order of the fields in clocks_csv_line. There the first entry stands
// for two columns, date and time.
QString clocks_csv_header()
{
    return QStringLiteral("date, time, meter, address, meter clock, drift (s), set, meter clock after, drift after (s), "
                          "result");
}

QString clocks_csv_line(const clock_report& report, const csv_separators& separators)
{
    const clock_check_outcome& o = report.outcome;
    // "Set" means that a setting was sent, not that it worked: it is also true when the clock did
    // not take it or did not answer afterwards. clock_json works it out the same way, so a new
    // result has to be sorted in both places.
    const bool set = o.result == clock_check_result::set || o.result == clock_check_result::set_not_taken
        || o.result == clock_check_result::unanswered_after_set;
    const QStringList fields{csv_date_time_text(o.checked_at, separators),
                             csv_field(report.meter),
                             csv_field(report.address),
                             o.clock ? clock_text(*o.clock, separators) : QString(),
                             drift_text(o.drift_seconds),
                             set ? QStringLiteral("yes") : QStringLiteral("no"),
                             o.clock_after ? clock_text(*o.clock_after, separators) : QString(),
                             drift_text(o.drift_after_seconds),
                             clock_result_text(o.result)};
    return fields.join(QStringLiteral(", "));
}

QByteArray clock_json(const clock_report& report)
{
    const clock_check_outcome& o = report.outcome;
    const bool set = o.result == clock_check_result::set || o.result == clock_check_result::set_not_taken
        || o.result == clock_check_result::unanswered_after_set;
    // json_header leaves its object open: the members below each start with a comma, and the brace
    // at the end closes it.
    QByteArray out = json_header({o.checked_at, report.meter, report.address, report.model});
    out.append(",\"result\":");
    out.append(json_string(clock_result_key(o.result)));
    out.append(",\"tolerance_s\":");
    out.append(seconds_json(report.tolerance_seconds));
    out.append(",\"meter_clock\":");
    out.append(clock_json_value(o.clock));
    out.append(",\"drift_s\":");
    out.append(seconds_json(o.drift_seconds));
    out.append(",\"set\":");
    out.append(set ? "true" : "false");
    out.append(",\"meter_clock_after\":");
    out.append(clock_json_value(o.clock_after));
    out.append(",\"drift_after_s\":");
    out.append(seconds_json(o.drift_after_seconds));
    out.append('}');
    return out;
}

clock_journal_line clock_journal(const clock_report& report)
{
    const clock_check_outcome& o = report.outcome;
    // The description is joined to the sentences with +, after their own placeholders are filled,
    // so a meter called "Hall %1" keeps its name as it is.
    const QString meter = QStringLiteral("meter \"%1\": ").arg(report.meter);
    const QString before = how_far_off(o.clock, o.drift_seconds);
    // The warning flag is true just for the two results where a setting was sent and could not be
    // confirmed. A meter that did not answer the first read is reported without a warning. An
    // example without one: clock 1.0 s behind, within 2 s.
    switch (o.result) {
    case clock_check_result::within_tolerance:
        return {meter + QStringLiteral("clock %1, within %2 s").arg(before, QString::number(report.tolerance_seconds)),
                false};
    case clock_check_result::set:
        return {meter + QStringLiteral("clock %1, set to the PC's time (now %2)")
                            .arg(before, how_far_off(o.clock_after, o.drift_after_seconds)),
                false};
    case clock_check_result::set_not_taken:
        return {meter + QStringLiteral("clock %1 and set to the PC's time, but the setting did not take (still %2)")
                            .arg(before, how_far_off(o.clock_after, o.drift_after_seconds)),
                true};
    case clock_check_result::unanswered:
        return {meter + QStringLiteral("no answer to the clock read"), false};
    case clock_check_result::unanswered_after_set:
        return {meter + QStringLiteral("clock %1 and set to the PC's time, but it did not answer the read back")
                            .arg(before),
                true};
    }
    return {};
}
