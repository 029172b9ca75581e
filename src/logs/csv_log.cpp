// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/csv_log.h"

#include "base/paths.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Plain digits from 1E-04 up to 9999999; exponent form beyond.
constexpr int smallest_plain_exponent = -4;
constexpr int largest_plain_exponent = 6;
constexpr int significant_digits = 7;

// Appends to out, which has room for the text.
void put(csv_number_chars& out, const char* text, qsizetype size)
{
    std::memcpy(out.text + out.size, text, static_cast<std::size_t>(size));
    out.size += static_cast<int>(size);
}

// The digits of d.dddddd without the zeros that end them: "1.5", "2".
qsizetype mantissa_without_trailing_zeros(const char* mantissa, qsizetype size)
{
    while (size > 1 && mantissa[size - 1] == '0')
        --size;
    if (size > 1 && mantissa[size - 1] == '.')
        --size;
    return size;
}

// Digits d.dddddd and the point moved by exponent, trailing zeros dropped,
// no zero before the point: "230.5", ".0015", "1234568".
void put_plain(csv_number_chars& out, const char (&digits)[significant_digits], int exponent)
{
    int last = significant_digits - 1; // the last digit worth writing
    const int whole_digits = exponent + 1;
    while (last >= whole_digits && last > 0 && digits[last] == '0')
        --last;
    if (exponent < 0) {
        put(out, ".", 1);
        for (int k = exponent + 1; k < 0; ++k)
            put(out, "0", 1);
        put(out, digits, last + 1);
        return;
    }
    put(out, digits, whole_digits);
    if (last >= whole_digits) {
        put(out, ".", 1);
        put(out, digits + whole_digits, last + 1 - whole_digits);
    }
}

constexpr std::array<std::uint64_t, 12> powers_of_ten = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000, 10000000000, 100000000000};

// The 7 significant digits of a float's magnitude and the exponent of the
// first, as Qt's exponent form gives them (the exact value rounded, a tie
// away from zero), worked in integers: the float is m * 2^e with m below
// 2^24, so m * 10^(6 - exponent) fits 64 bits for every exponent of the
// plain range and one shift rounds it. False where the rounded exponent is
// outside that range; Qt writes those. Checked against Qt for every float.
bool plain_digits(float magnitude, char (&digits)[significant_digits], int& exponent)
{
    if (!(magnitude >= 5e-5f && magnitude < 1e7f))
        return false;
    int binary_exponent = 0;
    const float fraction = std::frexp(magnitude, &binary_exponent); // magnitude = fraction * 2^binary_exponent
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 24));
    const int shift = 24 - binary_exponent; // 0 to 38 in this range
    // log10(2) < 0.30103: the first guess is at most one too low or high.
    int decimal = static_cast<int>(std::floor((binary_exponent - 1) * 0.30103));
    std::uint64_t scaled = 0;
    std::uint64_t whole = 0;
    for (;;) {
        const int scale = significant_digits - 1 - decimal;
        if (scale < 0 || scale >= static_cast<int>(powers_of_ten.size()))
            return false;
        scaled = mantissa * powers_of_ten[static_cast<std::size_t>(scale)];
        whole = scaled >> shift;
        if (whole >= powers_of_ten[significant_digits])
            ++decimal;
        else if (whole < powers_of_ten[significant_digits - 1])
            --decimal;
        else
            break;
    }
    if (shift > 0 && ((scaled >> (shift - 1)) & 1) != 0) // the rest is half or more
        ++whole;
    if (whole == powers_of_ten[significant_digits]) { // 0.01f, .0099999998, is .01
        whole = powers_of_ten[significant_digits - 1];
        ++decimal;
    }
    if (decimal < smallest_plain_exponent || decimal > largest_plain_exponent)
        return false;
    for (int k = significant_digits - 1; k >= 0; --k) {
        digits[k] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    }
    exponent = decimal;
    return true;
}

void put_magnitude(csv_number_chars& out, float magnitude)
{
    char digits[significant_digits];
    int exponent = 0;
    if (plain_digits(magnitude, digits, exponent)) {
        put_plain(out, digits, exponent);
        return;
    }
    // One conversion to 7 significant digits, "d.dddddde+XX": its exponent,
    // after rounding, decides (9999999.5 is 1E+07), and the plain form is
    // the same digits with the point moved. Qt rounds a tie away from zero.
    const QByteArray scientific = QByteArray::number(static_cast<double>(magnitude), 'e', significant_digits - 1);
    const qsizetype e = scientific.indexOf('e');
    // "e+07", "e-30": read in place, without another string.
    for (qsizetype k = e + 2; k < scientific.size(); ++k)
        exponent = exponent * 10 + (scientific.at(k) - '0');
    if (scientific.at(e + 1) == '-')
        exponent = -exponent;
    if (exponent < smallest_plain_exponent || exponent > largest_plain_exponent) {
        put(out, scientific.constData(), mantissa_without_trailing_zeros(scientific.constData(), e));
        put(out, "E", 1);
        put(out, scientific.constData() + e + 1, scientific.size() - e - 1);
        return;
    }
    digits[0] = scientific.at(0);
    std::memcpy(digits + 1, scientific.constData() + 2, significant_digits - 1);
    put_plain(out, digits, exponent);
}

bool is_field_letter(QChar c, QStringView letters)
{
    return letters.contains(c);
}

// The first punctuation between the first two fields of a date or time
// format; blanks, quotes and direction marks do not count.
QString separator_in(const QString& format, QStringView letters, const QString& fallback)
{
    qsizetype i = 0;
    while (i < format.size() && !is_field_letter(format.at(i), letters))
        ++i;
    while (i < format.size() && is_field_letter(format.at(i), letters))
        ++i;
    for (; i < format.size() && !is_field_letter(format.at(i), letters); ++i) {
        const QChar c = format.at(i);
        if (c.isSpace() || c == QLatin1Char('\'') || c.category() == QChar::Other_Format)
            continue;
        if (c.isPunct() || c.isSymbol())
            return QString(c);
    }
    return fallback;
}

QString two_digits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QString csv_log_header()
{
    return QStringLiteral(
        "date, time, v1 (Volt), v2 (Volt), v3 (Volt), "
        "v12 (Volt), v23 (Volt), v13 (Volt), "
        "i1 (Amp), i2 (Amp), i3 (Amp), "
        "Active Power L1 (KW), Active Power L2 (KW), Active Power L3 (KW), Active Power Total (KW), "
        "Reactive Power L1 (KVAR), Reactive Power L2 (KVAR), Reactive Power L3 (KVAR), Reactive Power Total (KVAR), "
        "Apparent Power L1 (KVA), Apparent Power L2 (KVA), Apparent Power L3 (KVA), Apparent Power Total (KVA), "
        "Power Factor L1, Power Factor L2, Power Factor L3, Power Factor Total, "
        "Frequency L1 (Hz), Frequency L2 (Hz), Frequency L3 (Hz), "
        "Real Energy L1 (KWh), Real Energy L2 (KWh), Real Energy L3 (KWh), Real Energy Total (KWh), "
        "Reactive Energy L1 (KVARh), Reactive Energy L2 (KVARh), Reactive Energy L3 (KVARh), "
        "Reactive Energy Total (KVARh), "
        "Apparent Energy L1 (KVAh), Apparent Energy L2 (KVAh), Apparent Energy L3 (KVAh), "
        "Apparent Energy Total (KVAh)");
}

csv_number_chars csv_number_characters(float value)
{
    csv_number_chars out;
    const double v = static_cast<double>(value);
    if (std::isnan(v)) {
        put(out, " NaN", 4);
        return out;
    }
    put(out, v < 0 ? "-" : " ", 1);
    if (std::isinf(v))
        put(out, "Inf", 3);
    else if (v == 0)
        put(out, "0", 1);
    else
        put_magnitude(out, std::fabs(value));
    return out;
}

QString csv_number_text(float value)
{
    return csv_number_characters(value).latin1();
}

csv_separators csv_separators_of(const QLocale& locale)
{
    const csv_separators defaults;
    return {separator_in(locale.dateFormat(QLocale::ShortFormat), u"dMy", defaults.date),
            separator_in(locale.timeFormat(QLocale::ShortFormat), u"hHms", defaults.time)};
}

namespace {

// The date and time of a line, with room for room_after characters more.
QString date_time_text(const QDateTime& when, const csv_separators& separators, qsizetype room_after)
{
    const QDate date = when.date();
    const QTime time = when.time();
    if (!date.isValid() || !time.isValid() || date.year() < 0 || date.year() > 9999)
        return two_digits(date.day()) + separators.date + two_digits(date.month()) + separators.date
            + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')) + QStringLiteral(", ")
            + two_digits(time.hour()) + separators.time + two_digits(time.minute()) + separators.time
            + two_digits(time.second());
    // Once a line: digits by hand, not through arg().
    char digits[14];
    const auto put_two = [&digits](int at, int n) {
        digits[at] = static_cast<char>('0' + n / 10);
        digits[at + 1] = static_cast<char>('0' + n % 10);
    };
    put_two(0, date.day());
    put_two(2, date.month());
    put_two(4, date.year() / 100);
    put_two(6, date.year() % 100);
    put_two(8, time.hour());
    put_two(10, time.minute());
    put_two(12, time.second());
    QString text;
    text.reserve(16 + 2 * (separators.date.size() + separators.time.size()) + room_after);
    text += QLatin1String(digits, 2);
    text += separators.date;
    text += QLatin1String(digits + 2, 2);
    text += separators.date;
    text += QLatin1String(digits + 4, 4);
    text += QLatin1String(", ");
    text += QLatin1String(digits + 8, 2);
    text += separators.time;
    text += QLatin1String(digits + 10, 2);
    text += separators.time;
    text += QLatin1String(digits + 12, 2);
    return text;
}

} // namespace

QString csv_date_time_text(const QDateTime& when, const csv_separators& separators)
{
    return date_time_text(when, separators, 0);
}

csv_value_texts csv_value_texts_of(const parameter_catalogue& catalogue, double now)
{
    csv_value_texts texts;
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        if (!parameter_is_stale(catalogue[i], now))
            texts[i] = csv_number_characters(parameter_shown_value(catalogue[i]));
    }
    return texts;
}

QString csv_data_line(const csv_value_texts& values, const QDateTime& when, const csv_separators& separators)
{
    // The fields gathered as Latin-1 and widened in one step.
    char fields[parameter_count * (2 + sizeof(csv_number_chars::text))];
    std::size_t size = 0;
    for (const std::optional<csv_number_chars>& value : values) {
        if (value) {
            std::memcpy(fields + size, ", ", 2);
            std::memcpy(fields + size + 2, value->text, static_cast<std::size_t>(value->size));
            size += 2 + static_cast<std::size_t>(value->size);
        } else {
            std::memcpy(fields + size, " , ???", 6);
            size += 6;
        }
    }
    QString line = date_time_text(when, separators, static_cast<qsizetype>(size));
    line += QLatin1String(fields, static_cast<qsizetype>(size));
    return line;
}

QString csv_data_line(const parameter_catalogue& catalogue, double now, const QDateTime& when,
                      const csv_separators& separators)
{
    return csv_data_line(csv_value_texts_of(catalogue, now), when, separators);
}

QString csv_file_name_refusal(const QString& description)
{
    if (description == QLatin1String(".") || description == QLatin1String(".."))
        return QStringLiteral("is \"%1\", the name of a folder").arg(description);
    for (const QChar c : description) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return QStringLiteral("holds \"%1\", which separates folders in a path").arg(c);
        if (c == QChar(0))
            return QStringLiteral("holds a NUL character, which no file name can");
#ifdef Q_OS_WIN
        // "C:name" is relative to another drive; "name:x" is a hidden stream.
        if (c == QLatin1Char(':'))
            return QStringLiteral("holds \":\", which names a drive or a stream");
#endif
    }
    return {};
}

std::optional<QString> csv_log_file_path(const QString& folder, const QString& description)
{
    if (!csv_file_name_refusal(description).isEmpty())
        return std::nullopt;
    return join_path(folder, description + QStringLiteral(".csv"));
}
