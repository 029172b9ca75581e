// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/reading_json.h"

#include "logs/csv_log.h"

#include <cstdlib>
#include <cstring>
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

void append_json_string(QByteArray& out, const QString& text)
{
    out.append('"');
    // toUtf8 turns a broken surrogate into '?', so the result stays UTF-8.
    const QByteArray utf8 = text.toUtf8();
    qsizetype plain_from = 0; // what needs no escape is appended in runs
    for (qsizetype k = 0; k < utf8.size(); ++k) {
        const auto c = static_cast<unsigned char>(utf8[k]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(utf8.constData() + plain_from, k - plain_from);
        plain_from = k + 1;
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default: {
            static const char hex[] = "0123456789abcdef";
            out.append("\\u00");
            out.append(hex[c >> 4]);
            out.append(hex[c & 0xF]);
        }
        }
    }
    out.append(utf8.constData() + plain_from, utf8.size() - plain_from);
    out.append('"');
}

} // namespace

QByteArray json_string(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    append_json_string(out, text);
    return out;
}

namespace {

// The CSV's own text, so that the file and the message carry the same
// digits, ties included (57319.125 is 57319.13 in both). JSON wants a digit
// before the point and has no NaN or infinities ("null"); "e" is the
// exponent's usual letter there.
void append_json_number(QByteArray& out, const csv_number_chars& chars)
{
    // The CSV text is a blank or '-', then "NaN", "Inf" or the digits;
    // a point can only come straight after that sign (" .98").
    const char* const text = chars.text;
    if (text[1] == 'N' || text[1] == 'I') { // " NaN", " Inf", "-Inf"
        out.append("null");
        return;
    }
    char json[sizeof chars.text + 1];
    int size = 0;
    if (text[0] == '-')
        json[size++] = '-';
    if (text[1] == '.')
        json[size++] = '0';
    for (int k = 1; k < chars.size; ++k)
        json[size++] = text[k] == 'E' ? 'e' : text[k];
    out.append(json, size);
}

} // namespace

QByteArray json_number(float value)
{
    QByteArray text;
    append_json_number(text, csv_number_characters(value));
    return text;
}

namespace {

// Writes n as width digits before end, zeros leading.
void put_digits(char* end, int n, int width)
{
    for (int k = 0; k < width; ++k) {
        *--end = static_cast<char>('0' + n % 10);
        n /= 10;
    }
}

constexpr qsizetype iso_time_size = 25; // "yyyy-MM-ddTHH:mm:ss+hh:mm"

// The ISO time of a reading, once a reading: digits by hand into text, not
// through a format string. False for a year beyond four digits or an offset
// beyond 99 hours, which Qt writes.
bool iso_time_characters(const QDateTime& time, char (&text)[iso_time_size])
{
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    const QDate date = time.date();
    const QTime clock = time.time();
    if (!date.isValid() || !clock.isValid() || date.year() < 0 || date.year() > 9999 || minutes / 60 > 99)
        return false;
    std::memcpy(text, "yyyy-MM-ddTHH:mm:ss+hh:mm", iso_time_size);
    put_digits(text + 4, date.year(), 4);
    put_digits(text + 7, date.month(), 2);
    put_digits(text + 10, date.day(), 2);
    put_digits(text + 13, clock.hour(), 2);
    put_digits(text + 16, clock.minute(), 2);
    put_digits(text + 19, clock.second(), 2);
    text[19] = offset < 0 ? '-' : '+';
    put_digits(text + 22, minutes / 60, 2);
    put_digits(text + 25, minutes % 60, 2);
    return true;
}

} // namespace

QString iso_time_with_offset(const QDateTime& time)
{
    if (!time.isValid())
        return {};
    char text[iso_time_size];
    if (iso_time_characters(time, text))
        return QString::fromLatin1(text, iso_time_size);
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

namespace {

void append_json_header(QByteArray& out, const reading_source& source)
{
    out.append("{\"time\":");
    char time[iso_time_size];
    if (source.time.isValid() && iso_time_characters(source.time, time)) {
        out.append('"');
        out.append(time, iso_time_size);
        out.append('"');
    } else {
        append_json_string(out, iso_time_with_offset(source.time));
    }
    out.append(",\"meter\":");
    append_json_string(out, source.meter);
    out.append(",\"address\":");
    append_json_string(out, source.address);
    out.append(",\"model\":");
    append_json_string(out, source.model);
}

} // namespace

QByteArray json_header(const reading_source& source)
{
    QByteArray out;
    append_json_header(out, source);
    return out;
}

QByteArray reading_json(const reading_source& source, const csv_value_texts& values)
{
    QByteArray out;
    out.reserve(2048);
    append_json_header(out, source);
    out.append(",\"values\":{");
    const std::vector<QByteArray>& names = json_column_names();
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out.append(',');
        out.append(names[i].constData(), names[i].size());
        out.append(':');
        if (values[i])
            append_json_number(out, *values[i]);
        else
            out.append("null");
    }
    out.append("}}");
    return out;
}
