// SPDX-License-Identifier: GPL-3.0-or-later
#include "meters/settings_fields.h"

QStringList split_settings_fields(const QString& line)
{
    QStringList fields;
    qsizetype pos = 0;
    const qsizetype size = line.size();
    for (;;) {
        // The same white space that a plain field loses at its ends: a field
        // that starts with a quote after a form feed must not read as a plain
        // one beginning with a quote, which no written form gives back.
        while (pos < size && line.at(pos).isSpace())
            ++pos;
        qsizetype comma = -1;
        if (pos < size && line.at(pos) == QLatin1Char('"')) {
            const qsizetype close = line.indexOf(QLatin1Char('"'), pos + 1);
            if (close < 0) {
                fields.append(line.mid(pos + 1));
                return fields;
            }
            fields.append(line.mid(pos + 1, close - pos - 1));
            // Anything between the closing quote and the next comma is dropped.
            comma = line.indexOf(QLatin1Char(','), close + 1);
        } else {
            comma = line.indexOf(QLatin1Char(','), pos);
            const qsizetype end = comma < 0 ? size : comma;
            fields.append(line.mid(pos, end - pos).trimmed());
        }
        if (comma < 0)
            return fields;
        pos = comma + 1;
    }
}

QString on_one_line(const QString& value)
{
    QString line = value;
    return line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QString quote_settings_value(const QString& value)
{
    QString clean = on_one_line(value);
    const bool needs_quotes = clean.contains(QLatin1Char(','))
        || clean.startsWith(QLatin1Char('"'))
        || (!clean.isEmpty() && (clean.front().isSpace() || clean.back().isSpace()));
    if (!needs_quotes)
        return clean;
    // Inside quotes a double quote would end the value early.
    clean.replace(QLatin1Char('"'), QLatin1Char('\''));
    return QLatin1Char('"') + clean + QLatin1Char('"');
}

QString sign_blank_number(qint64 value)
{
    return value < 0 ? QString::number(value) : QLatin1Char(' ') + QString::number(value);
}
