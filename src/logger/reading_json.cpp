// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/reading_json.h"

#include "logs/csv_log.h"

#include <cctype>
#include <cstdlib>
#include <vector>

const QStringList& csv_column_names()
{
    // The header is the one home of the names; "date" and "time" lead it.
    static const QStringList names = csv_log_header().split(QStringLiteral(", ")).mid(2);
    return names;
}

namespace {

// The column names as JSON strings, quotes and all.
const std::vector<QByteArray>& json_column_names()
{
    static const std::vector<QByteArray> names = [] {
        std::vector<QByteArray> quoted;
        for (const QString& name : csv_column_names())
            quoted.push_back(json_string(name));
        return quoted;
    }();
    return names;
}

} // namespace

QByteArray json_string(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    out.append('"');
    // toUtf8 turns a broken surrogate into '?', so the result stays UTF-8.
    const QByteArray utf8 = text.toUtf8();
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (c < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out.append("\\u00");
                out.append(hex[c >> 4]);
                out.append(hex[c & 0xF]);
            } else {
                out.append(ch);
            }
        }
    }
    out.append('"');
    return out;
}

namespace {

// The CSV's own text, so that the file and the message carry the same
// digits, ties included (57319.125 is 57319.13 in both). JSON wants a digit
// before the point and has no NaN or infinities ("null"); "e" is the
// exponent's usual letter there.
void append_json_number(QByteArray& out, const csv_number_chars& chars)
{
    const QLatin1String text = chars.latin1();
    if (text.contains(QLatin1Char('N')) || text.contains(QLatin1Char('I'))) { // " NaN", " Inf", "-Inf"
        out.append("null");
        return;
    }
    bool digit_before = false;
    for (const char c : text) {
        if (c == ' ')
            continue;
        if (c == '.' && !digit_before)
            out.append('0');
        digit_before = std::isdigit(static_cast<unsigned char>(c)) != 0;
        out.append(c == 'E' ? 'e' : c);
    }
}

} // namespace

QByteArray json_number(float value)
{
    QByteArray text;
    append_json_number(text, csv_number_characters(value));
    return text;
}

QString iso_time_with_offset(const QDateTime& time)
{
    if (!time.isValid())
        return {};
    // Written out here: Qt's ISO form says "Z" for an offset of 0, and a
    // reader that looks for the offset should always find +hh:mm.
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offset < 0 ? u'-' : u'+')
        + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QByteArray reading_json(const meter_reading& reading)
{
    csv_value_texts texts;
    for (std::size_t i = 0; i < reading.values.size(); ++i) {
        if (reading.values[i])
            texts[i] = csv_number_characters(*reading.values[i]);
    }
    return reading_json(reading, texts);
}

QByteArray json_header(const reading_source& source)
{
    QByteArray out;
    out.append("{\"time\":");
    out.append(json_string(iso_time_with_offset(source.time)));
    out.append(",\"meter\":");
    out.append(json_string(source.meter));
    out.append(",\"address\":");
    out.append(json_string(source.address));
    out.append(",\"model\":");
    out.append(json_string(source.model));
    return out;
}

QByteArray reading_json(const reading_source& source, const csv_value_texts& values)
{
    QByteArray out;
    out.reserve(2048);
    out.append(json_header(source));
    out.append(",\"values\":{");
    const std::vector<QByteArray>& names = json_column_names();
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out.append(',');
        out.append(names[i]);
        out.append(':');
        if (values[i])
            append_json_number(out, *values[i]);
        else
            out.append("null");
    }
    out.append("}}");
    return out;
}
