// SPDX-License-Identifier: GPL-3.0-or-later
// The logger's JSON payload: for any description, address, model name, time
// and raw values (NaN, infinities, huge, denormal, stale), the message is
// valid UTF-8 JSON that Qt reads as one object with exactly time, meter,
// address, model and values; values holds the 40 CSV column names, each a
// number with the CSV's 7 significant digits (a tie rounded away from zero)
// or null (stale, NaN, infinite);
// the texts come back exactly as given (a broken surrogate as '?', as Qt's
// UTF-8 writes it) and the time as the same second and offset.
//
// Input: a flags byte (bit 0: texts are UTF-16 units, else UTF-8), the time
// (32-bit seconds from 2000, 16-bit offset in minutes), 5 bytes of stale
// flags (one bit per quantity), the 40 raw floats (little-endian bits), then
// the meter, address and model texts, each a 16-bit length and its bytes.

#include "logger/reading_json.h"
#include "fuzz/fuzz_support.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QStringList>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace Qt::StringLiterals;

namespace {

quint32 uint32(fuzz_input& input)
{
    const quint32 low = input.uint16();
    return low | (static_cast<quint32>(input.uint16()) << 16);
}

QString text(fuzz_input& input, bool utf16)
{
    const QByteArray bytes = input.bytes(input.uint16());
    if (!utf16)
        return QString::fromUtf8(bytes);
    QString units;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        units.append(QChar(static_cast<char16_t>(static_cast<quint8>(bytes[i]) | (static_cast<quint8>(bytes[i + 1]) << 8))));
    return units;
}

// A local time of this century, with any whole-minute offset of a real zone.
QDateTime time_from(fuzz_input& input)
{
    const qint64 seconds = uint32(input) % (100LL * 366 * 24 * 3600);
    const int offset_minutes = static_cast<int>(input.uint16() % (2 * 14 * 60 + 1)) - 14 * 60;
    const QDateTime utc = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC).addSecs(seconds);
    return utc.toOffsetFromUtc(offset_minutes * 60);
}

// The number rounded to 7 significant digits as the CSV rounds it, a tie
// away from zero (237.53125 is 237.5313, where printf's "%.7g" says
// 237.5312), read back. From the value's exact decimal digits, which glibc's
// printf writes when asked for enough of them (a float has at most 112).
double seven_digits(float value)
{
    char exact[160];
    std::snprintf(exact, sizeof exact, "%.120e", static_cast<double>(std::fabs(value)));
    // "d.ddd…de±XX": the digit after the seventh decides.
    std::string digits{exact[0]};
    digits.append(exact + 2, 6);
    const char* e = std::strchr(exact, 'e');
    int exponent = std::atoi(e + 1);
    if (exact[8] >= '5') {
        int k = 6;
        for (; k >= 0 && digits[static_cast<std::size_t>(k)] == '9'; --k)
            digits[static_cast<std::size_t>(k)] = '0';
        if (k < 0) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        } else {
            ++digits[static_cast<std::size_t>(k)];
        }
    }
    const std::string rounded = digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(exponent);
    const double magnitude = std::strtod(rounded.c_str(), nullptr);
    return value < 0 ? -magnitude : magnitude;
}

// What Qt's UTF-8 keeps of a text: a broken surrogate becomes '?'. Written
// out by hand: QString::fromUtf8 would also drop a leading U+FEFF.
QString as_utf8_keeps(const QString& text)
{
    QString kept;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            kept.append(c);
            kept.append(text.at(++i));
        } else {
            kept.append(c.isSurrogate() ? QChar(u'?') : c);
        }
    }
    return kept;
}

void check_time(const QJsonValue& value, const QDateTime& time)
{
    FUZZ_CHECK(value.isString());
    const QString written = value.toString();
    // yyyy-MM-ddTHH:mm:ss+hh:mm, never "Z".
    FUZZ_CHECK(written.size() == 25 && written.at(10) == u'T' && (written.at(19) == u'+' || written.at(19) == u'-'));
    const QDateTime read = QDateTime::fromString(written, Qt::ISODate);
    FUZZ_CHECK(read.isValid());
    FUZZ_CHECK(read.toSecsSinceEpoch() == time.toSecsSinceEpoch());
    FUZZ_CHECK(read.offsetFromUtc() == time.offsetFromUtc());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_input input(data, size);
    const bool utf16 = input.byte() & 1;
    meter_reading reading;
    reading.time = time_from(input);
    const QByteArray stale = input.bytes(5);
    std::array<float, parameter_count> raw{};
    for (std::size_t i = 0; i < parameter_count; ++i) {
        raw[i] = std::bit_cast<float>(uint32(input));
        const bool is_stale = static_cast<qsizetype>(i / 8) < stale.size() && (stale[i / 8] >> (i % 8)) & 1;
        if (!is_stale)
            reading.values[i] = raw[i];
    }
    reading.meter = text(input, utf16);
    reading.address = text(input, utf16);
    reading.model = text(input, utf16);

    const QByteArray json = reading_json(reading);
    FUZZ_CHECK(QString::fromUtf8(json).toUtf8() == json); // valid UTF-8
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    FUZZ_CHECK(error.error == QJsonParseError::NoError);
    FUZZ_CHECK(document.isObject());
    const QJsonObject object = document.object();
    FUZZ_CHECK((object.keys() == QStringList{u"address"_s, u"meter"_s, u"model"_s, u"time"_s, u"values"_s}));

    check_time(object.value(u"time"), reading.time);
    for (const auto& [key, given] : {std::pair{u"meter", reading.meter}, std::pair{u"address", reading.address},
                                     std::pair{u"model", reading.model}}) {
        const QJsonValue value = object.value(QStringView(key));
        FUZZ_CHECK(value.isString());
        const QString expected = as_utf8_keeps(given);
        const QString read = value.toString();
        // Qt's reader drops a U+FEFF that opens a string with no escapes in
        // it (it decodes such a string with QString::fromUtf8); the message
        // holds it.
        FUZZ_CHECK(read == expected || (expected.startsWith(QChar(0xFEFF)) && QChar(0xFEFF) + read == expected));
    }

    FUZZ_CHECK(object.value(u"values").isObject());
    const QJsonObject values = object.value(u"values").toObject();
    const QStringList& names = csv_column_names();
    FUZZ_CHECK(names.size() == static_cast<qsizetype>(parameter_count));
    FUZZ_CHECK(values.size() == names.size());
    for (std::size_t i = 0; i < parameter_count; ++i) {
        const QString& name = names.at(static_cast<qsizetype>(i));
        FUZZ_CHECK(values.contains(name));
        const QJsonValue value = values.value(name);
        if (!reading.values[i] || !std::isfinite(raw[i])) {
            FUZZ_CHECK(value.isNull());
            continue;
        }
        FUZZ_CHECK(value.isDouble());
        FUZZ_CHECK(value.toDouble() == seven_digits(raw[i]));
    }
    return 0;
}
