// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON of a reading: read back with a JSON parser, key by key.
#include "logger/reading_json.h"

#include "logs/csv_log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

#include <charconv>
#include <cmath>
#include <limits>

// Checks the JSON message of a reading by parsing it back and comparing what a receiver would see.
// The tests start from sample(), and those for strings and times change one field of it before
// calling reading_json(). Number and time texts are also checked on their own, through
// json_number() and iso_time_with_offset(), where the exact characters matter and a parser would
// hide them. Finite numbers are compared with csv_number_text() too, so that message and CSV show
// the same digits. The CSV column names serve as the keys of the values.
class test_reading_json : public QObject {
    Q_OBJECT
private slots:
    void whole_reading_reads_back();
    void numbers_data();
    void numbers();
    void strings_are_escaped_data();
    void strings_are_escaped();
    void time_has_its_offset_data();
    void time_has_its_offset();
    void column_names_are_the_csv_header();
};

namespace {

meter_reading sample()
{
    meter_reading r;
    // A fixed offset of 3600 seconds makes the expected "+01:00" independent of the zone of the
    // machine that runs the test.
    r.time = QDateTime(QDate(2026, 12, 21), QTime(14, 5, 31), QTimeZone(3600));
    r.meter = QStringLiteral("5-Zarvik-S1");
    r.address = QStringLiteral("5");
    r.model = QStringLiteral("Zarvik-S1");
    // The values differ from one another, so a value under a wrong key shows. Halves such as 230.5
    // and 231.5 are exact in a float and survive the way through text unchanged.
    for (std::size_t i = 0; i < r.values.size(); ++i)
        r.values[i] = 230.5f + static_cast<float>(i);
    // Three ways to have no number: no value at all, NaN and infinity. JSON has no notation for
    // the last two, so all three must read back as null.
    r.values[7].reset();
    r.values[8] = std::numeric_limits<float>::quiet_NaN();
    r.values[9] = std::numeric_limits<float>::infinity();
    return r;
}

} // namespace

void test_reading_json::whole_reading_reads_back()
{
    const meter_reading r = sample();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(reading_json(r), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject o = doc.object();
    QCOMPARE(o.value(QLatin1String("time")).toString(), QStringLiteral("2026-12-21T14:05:31+01:00"));
    QCOMPARE(o.value(QLatin1String("meter")).toString(), r.meter);
    QCOMPARE(o.value(QLatin1String("address")).toString(), r.address);
    QCOMPARE(o.value(QLatin1String("model")).toString(), r.model);
    const QJsonObject values = o.value(QLatin1String("values")).toObject();
    // Columns without a number keep their key. Two equal names would also show here, as the parsed
    // object would hold fewer than 40.
    QCOMPARE(values.size(), qsizetype(40));
    const QStringList& names = csv_column_names();
    for (qsizetype i = 0; i < names.size(); ++i) {
        // A key that is absent gives an undefined QJsonValue, for which isNull() is false; the
        // check for null therefore also proves that the key is there.
        const QJsonValue v = values.value(names[i]);
        if (i == 7 || i == 8 || i == 9)
            QVERIFY2(v.isNull(), qPrintable(names[i]));
        else
            QCOMPARE(v.toDouble(), static_cast<double>(*r.values[static_cast<std::size_t>(i)]));
    }
}

void test_reading_json::numbers_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("volts") << 230.5f << QByteArray("230.5");
    QTest::newRow("a power factor as the float holds it") << 0.98f << QByteArray("0.98");
    QTest::newRow("kilowatts from a scaled float") << 0.001f * 1234.0f << QByteArray("1.234");
    QTest::newRow("negative") << -1.25f << QByteArray("-1.25");
    QTest::newRow("zero") << 0.0f << QByteArray("0");
    // The float nearest to 1234567.891 is 1234567.875, and seven digits of it round to 1234568.
    QTest::newRow("large energy: 7 digits as in the CSV") << 1234567.891f << QByteArray("1234568");
    QTest::newRow("a LAN float") << 233.49136f << QByteArray("233.4914");
    // Exact ties at the 8th digit: the CSV rounds them up, and so must the message.
    QTest::newRow("energy on a tie") << 57319.125f << QByteArray("57319.13");
    // Rounding ties to even would give 1234.562 here, as the last digit kept is a 2.
    QTest::newRow("a tie below an even digit") << 1234.5625f << QByteArray("1234.563");
    // Ties go away from zero, so the negative value grows in magnitude.
    QTest::newRow("negative tie") << -12345.125f << QByteArray("-12345.13");
    QTest::newRow("below 1") << -0.5f << QByteArray("-0.5");
    QTest::newRow("exponent form") << 1.5e7f << QByteArray("1.5e+07");
    QTest::newRow("tiny") << 1e-30f << QByteArray("1e-30");
    QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << QByteArray("null");
    QTest::newRow("minus infinity") << -std::numeric_limits<float>::infinity() << QByteArray("null");
}

void test_reading_json::numbers()
{
    QFETCH(float, value);
    QFETCH(QByteArray, text);
    QCOMPARE(json_number(value), text);
    // NaN and infinity are left out because the texts differ by design: the CSV writes words where
    // JSON has null.
    if (std::isfinite(value)) {
        // The digits the CSV shows for the same value, as the same text but
        // for the zero JSON wants before a point and the exponent's letter.
        QString csv = csv_number_text(value).trimmed().replace(QLatin1Char('E'), QLatin1Char('e'));
        // JSON demands a digit before the point: ".98" becomes "0.98", and "-.5" becomes "-0.5"
        // because the zero goes in at the point, after the sign.
        if (csv.startsWith(QLatin1String(".")) || csv.startsWith(QLatin1String("-.")))
            csv.insert(csv.indexOf(QLatin1Char('.')), QLatin1Char('0'));
        QCOMPARE(csv.toLatin1(), text);
    }
}

void test_reading_json::strings_are_escaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quote and backslash") << QStringLiteral("a\"b\\c");
    QTest::newRow("line breaks and tab") << QStringLiteral("a\r\nb\tc");
    // JSON forbids raw characters below U+0020 in a string. The NUL at the end also shows whether
    // the text is taken by its length.
    QTest::newRow("other control characters") << QString(QStringLiteral("x") + QChar(1) + QChar(0x1F) + QChar(0));
    QTest::newRow("beyond ASCII") << QStringLiteral("Zähler Ω");
    QTest::newRow("DEL") << QString(QChar(0x7F));
}

void test_reading_json::strings_are_escaped()
{
    QFETCH(QString, text);
    meter_reading r = sample();
    r.meter = text;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(reading_json(r), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(doc.object().value(QLatin1String("meter")).toString(), text);
}

void test_reading_json::time_has_its_offset_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("text");
    // Offset zero is written as digits, not as the "Z" that ISO 8601 also allows.
    QTest::newRow("UTC reads +00:00") << QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone(0))
                                      << QStringLiteral("2026-01-02T03:04:05+00:00");
    QTest::newRow("behind UTC") << QDateTime(QDate(2026, 7, 1), QTime(23, 59, 59), QTimeZone(-(4 * 3600 + 30 * 60)))
                                << QStringLiteral("2026-07-01T23:59:59-04:30");
    // The offset is that of the date, not of the zone's standard time: Berlin is one hour ahead in
    // winter and two in July. The row needs the system's time zone data.
    QTest::newRow("summer time of a zone")
        << QDateTime(QDate(2026, 7, 1), QTime(12, 0, 0), QTimeZone("Europe/Berlin"))
        << QStringLiteral("2026-07-01T12:00:00+02:00");
    QTest::newRow("a year of three digits") << QDateTime(QDate(987, 1, 5), QTime(9, 3, 7), QTimeZone(3600))
                                            << QStringLiteral("0987-01-05T09:03:07+01:00");
    // 53 * 60 + 28 is 3208 seconds; the 28 are dropped, not rounded.
    QTest::newRow("an offset with seconds: its whole minutes")
        << QDateTime(QDate(2026, 12, 31), QTime(0, 0, 0), QTimeZone(53 * 60 + 28))
        << QStringLiteral("2026-12-31T00:00:00+00:53");
    QTest::newRow("a year of five digits") << QDateTime(QDate(12026, 3, 4), QTime(5, 6, 7), QTimeZone(-3600))
                                           << QStringLiteral("12026-03-04T05:06:07-01:00");
}

void test_reading_json::time_has_its_offset()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, text);
    QCOMPARE(iso_time_with_offset(time), text);
    // The reading's message carries the same text.
    meter_reading r = sample();
    r.time = time;
    const QJsonDocument doc = QJsonDocument::fromJson(reading_json(r));
    QCOMPARE(doc.object().value(QLatin1String("time")).toString(), text);
}

void test_reading_json::column_names_are_the_csv_header()
{
    const QStringList& names = csv_column_names();
    QCOMPARE(names.size(), qsizetype(40));
    QCOMPARE(names.first(), QStringLiteral("v1 (Volt)"));
    // Index 12 follows six voltages, three currents and three active powers, so a column added or
    // lost before it shows here.
    QCOMPARE(names.at(12), QStringLiteral("Active Power Total (KW)"));
    QCOMPARE(names.last(), QStringLiteral("Apparent Energy Total (KVAh)"));
}

QTEST_APPLESS_MAIN(test_reading_json)
#include "test_reading_json.moc"
