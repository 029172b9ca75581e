// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/log_export.h"

#include "logs/csv_log.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace {

// Turns the rows of a time range back into CSV text, formatting one row at a time below the
// header.
QString two_digits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString line_of(const log_data& data, std::size_t i)
{
    // The parser counted the log's date and time as UTC, so UTC gives the same digits back; a
    // local zone would shift them.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(qint64(data.times[i]), QTimeZone::utc());
    const QDate d = when.date();
    const QTime t = when.time();
    QString line = two_digits(d.day()) + data.date_separator + two_digits(d.month()) + data.date_separator +
                   QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')) + QStringLiteral(", ") +
                   two_digits(t.hour()) + data.time_separator + two_digits(t.minute()) + data.time_separator +
                   two_digits(t.second());
    for (const auto& column : data.values) {
        // A column not held is empty, so its index check fails and it reads as missing.
        const float v = i < column.size() ? column[i] : std::nanf("");
        if (std::isnan(v))
            line += QStringLiteral(" , ???");
        else
            line += QStringLiteral(", ") + csv_number_text(v);
    }
    return line;
}

} // namespace

QByteArray log_range_csv(const log_data& data, const time_range& range)
{
    QString text = csv_log_header() + QStringLiteral("\r\n");
    // Every row is tested, both ends included: times may step back, so no search could stop early.
    for (std::size_t i = 0; i < data.size(); ++i)
        if (data.times[i] >= range.from && data.times[i] <= range.to)
            text += line_of(data, i) + QStringLiteral("\r\n");
    // The parser decoded the separators from the local 8-bit encoding; this reverses it.
    return text.toLocal8Bit();
}
