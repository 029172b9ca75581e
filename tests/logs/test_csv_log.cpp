// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV log's texts and its appending to a file: the header, the number
// texts, the separators, the data line, the file name rule.
#include "logs/csv_log.h"
#include "logs/csv_log_file.h"
#include "fakes/file_size_limit.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// A file that cannot be opened gives the same empty result as an empty one. Tests for which the
// difference matters ask QFile::exists() as well. Without the Text flag the CR LF pairs arrive as
// they are on disk.
QByteArray file_bytes(const QString& path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// What a crash, another program or an earlier run left in the file.
bool write_file(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    // The destructor closes the file and flushes its buffer on return, so the bytes are on their
    // way to the system before the test's next step. WriteOnly alone cuts an existing file to
    // nothing; Append has to be passed to keep its content.
    QFile out(path);
    return out.open(mode) && out.write(bytes) == bytes.size();
}

// The text as Qt's exponent form gives it: what the log wrote before its
// digits were worked out in integers, and the rule they must keep.
QByteArray number_text_by_qt(float value)
{
    // A double holds each float exactly, so the rounding below starts from the true value of the
    // float.
    const double v = static_cast<double>(value);
    if (std::isnan(v))
        return " NaN";
    // The first character is the sign's place, a blank for what is not negative. Negative zero is
    // not less than 0 and so gets the blank: " 0".
    QByteArray text = v < 0 ? "-" : " ";
    if (std::isinf(v))
        return text + "Inf";
    if (v == 0)
        return text + "0";
    // One digit before the point and six after it make seven significant digits: 230.5 gives
    // "2.305000e+02".
    const QByteArray scientific = QByteArray::number(std::fabs(v), 'e', 6);
    const qsizetype e = scientific.indexOf('e');
    // The exponent is read after rounding, which decides the form at the edge: 0.000099999997 has
    // become 1.000000e-04 and so is written plain, as ".0001".
    const int exponent = scientific.mid(e + 1).toInt();
    QByteArray mantissa = scientific.left(e);
    // Plain notation serves exponents -4 to 6, the latter being seven whole digits. Beyond that
    // the exponent keeps its sign and at least two digits: 10000000 goes from "1.000000" by way of
    // "1." to "1E+07".
    if (exponent < -4 || exponent > 6) {
        while (mantissa.endsWith('0'))
            mantissa.chop(1);
        if (mantissa.endsWith('.'))
            mantissa.chop(1);
        return text + mantissa + 'E' + scientific.mid(e + 1);
    }
    // Drops the point at index 1, so "2.305000" becomes "2305000", seven digits to place a new
    // point in.
    QByteArray digits = mantissa.left(1) + mantissa.mid(2);
    // For 0.0015 the exponent is -3, so two zeros follow the point: ".001500000". For 230.5 it is
    // 2, so three digits go before the point: "230.5000".
    QByteArray plain = exponent < 0 ? "." + QByteArray(-exponent - 1, '0') + digits
                                    : digits.left(exponent + 1) + '.' + digits.mid(exponent + 1);
    // The loop stops once the point is gone, which protects zeros of the whole part: "1234560."
    // loses its point but keeps the last 0.
    while (plain.contains('.') && (plain.endsWith('0') || plain.endsWith('.')))
        plain.chop(1);
    return text + plain;
}

// The floats whose bit patterns are first + k * step, both signs; the
// first mismatch, empty when all agree.
QString first_disagreement(quint64 first, quint64 step, quint64 end)
{
    // Callers can share out the patterns by first and step, as the threads of the full run do. The
    // patterns must stay below 2^31, because the top bit is added as the sign.
    for (quint64 bits = first; bits < end; bits += step) {
        for (const quint32 sign : {0u, 0x80000000u}) {
            const quint32 pattern = static_cast<quint32>(bits) | sign;
            float value = 0;
            // Copying the bytes gives the float with exactly these bits; a conversion would give
            // the float nearest to the integer's value.
            std::memcpy(&value, &pattern, sizeof value);
            const QByteArray expected = number_text_by_qt(value);
            const csv_number_chars characters = csv_number_characters(value);
            const QLatin1String text = characters.latin1(); // a view of characters
            // On a mismatch the message names the value with nine significant digits, enough to
            // tell any two floats apart, and adds its bits in hex.
            if (text != QLatin1String(expected))
                return QStringLiteral("%1 (bits %2): \"%3\", Qt \"%4\"")
                    .arg(static_cast<double>(value), 0, 'g', 9)
                    .arg(pattern, 8, 16, QLatin1Char('0'))
                    .arg(text, QLatin1String(expected));
        }
    }
    return {};
}

// In this state all fields count as stale even with the clock at 0, as
// data_line_pads_date_and_time() shows. Tests then make single fields fresh with arrive().
parameter_catalogue all_stale()
{
    return init_parameter_catalogue();
}

// Plays a value coming from the meter. raw is in the catalogue's unit, before the scaling for the
// log, and at is on the same clock as the now given to csv_data_line().
void arrive(parameter_catalogue& catalogue, std::size_t index, float raw, float at)
{
    catalogue[index].current_value = raw;
    catalogue[index].updated_at = at;
}

} // namespace

// The first tests compare the texts: header, numbers, separators, the data line with its stale
// fields, and the file path. The later ones write real files in temporary folders, first through
// append_csv_log_line(), which gets the path with each call, then through csv_log_appender, which
// can hold the file open between lines. The same promises are tested for both: a header in a new
// or empty file, a torn last line ended before the next one, and a failed write that leaves the
// file as it was.
class test_csv_log : public QObject {
    Q_OBJECT
private slots:
    void header_is_verbatim();
    void number_text_data();
    void number_text();
    void number_text_ignores_the_locale();
    void number_text_agrees_with_fixed_notation_over_every_magnitude();
    void number_text_is_qts_for_every_float();
    void separators_of_locales_data();
    void separators_of_locales();
    void data_line_with_fresh_and_stale_fields();
    void data_line_pads_date_and_time();
    void staleness_at_the_limit_data();
    void staleness_at_the_limit();
    void file_path_rule_data();
    void file_path_rule();
    void append_starts_a_file_with_the_header();
    void append_mends_what_a_crash_left_data();
    void append_mends_what_a_crash_left();
    void append_reports_what_went_wrong_data();
    void append_reports_what_went_wrong();
    void a_line_is_written_whole_or_not_at_all_data();
    void a_line_is_written_whole_or_not_at_all();
    void an_appender_follows_what_others_do_to_its_file_data();
    void an_appender_follows_what_others_do_to_its_file();
    void an_appender_with_its_file_open_writes_whole_lines_or_none();
    void a_file_kept_open_leaves_the_low_descriptors_free();
};

void test_csv_log::header_is_verbatim()
{
    const QString expected = QStringLiteral("date, time, v1 (Volt), v2 (Volt), v3 (Volt), ")
        + QStringLiteral("v12 (Volt), v23 (Volt), v13 (Volt), ") + QStringLiteral("i1 (Amp), i2 (Amp), i3 (Amp), ")
        + QStringLiteral("Active Power L1 (KW), Active Power L2 (KW), Active Power L3 (KW), Active Power Total (KW), ")
        + QStringLiteral("Reactive Power L1 (KVAR), Reactive Power L2 (KVAR), Reactive Power L3 (KVAR), Reactive Power Total (KVAR), ")
        + QStringLiteral("Apparent Power L1 (KVA), Apparent Power L2 (KVA), Apparent Power L3 (KVA), Apparent Power Total (KVA), ")
        + QStringLiteral("Power Factor L1, Power Factor L2, Power Factor L3, Power Factor Total, ")
        + QStringLiteral("Frequency L1 (Hz), Frequency L2 (Hz), Frequency L3 (Hz), ")
        + QStringLiteral("Real Energy L1 (KWh), Real Energy L2 (KWh), Real Energy L3 (KWh), Real Energy Total (KWh), ")
        + QStringLiteral("Reactive Energy L1 (KVARh), Reactive Energy L2 (KVARh), Reactive Energy L3 (KVARh), Reactive Energy Total (KVARh), ")
        + QStringLiteral("Apparent Energy L1 (KVAh), Apparent Energy L2 (KVAh), Apparent Energy L3 (KVAh), Apparent Energy Total (KVAh)");
    // The header is spelled out here and not built from the column names, so a change to those
    // names shows as a difference.
    QCOMPARE(csv_log_header(), expected);
    // "date", "time" and one column per quantity.
    QCOMPARE(csv_log_header().split(QStringLiteral(", ")).size(), 42);
}

void test_csv_log::number_text_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");

    // The leading blank is part of the text: it stands where a negative number has its minus.
    QTest::newRow("voltage") << 230.5f << " 230.5";
    QTest::newRow("power factor below 1") << 0.98f << " .98";
    QTest::newRow("negative") << -1.25f << "-1.25";
    QTest::newRow("rounded to 7 digits") << 12345.678f << " 12345.68";
    QTest::newRow("energy of 7 whole digits") << 1234567.891f << " 1234568";
    QTest::newRow("zero") << 0.0f << " 0";
    // Negative zero must not show its sign.
    QTest::newRow("negative zero") << -0.0f << " 0";
    QTest::newRow("half") << 0.5f << " .5";
    QTest::newRow("negative below 1") << -0.5f << "-.5";
    QTest::newRow("whole") << 50.0f << " 50";
    QTest::newRow("kilo scaled") << 0.001f * 12345.0f << " 12.345";
    // Seven whole digits are the most that plain notation takes; the next row, one larger, already
    // needs exponent 7.
    QTest::newRow("largest plain") << 9999999.0f << " 9999999";
    QTest::newRow("1E+07") << 10000000.0f << " 1E+07";
    // Eight digits do not fit: 12345678 is rounded to seven, 1.234568, and the exponent form says
    // where they belong.
    QTest::newRow("large") << 12345678.0f << " 1.234568E+07";
    QTest::newRow("large negative") << -12345678.0f << "-1.234568E+07";
    QTest::newRow("float maximum") << std::numeric_limits<float>::max() << " 3.402823E+38";
    QTest::newRow("smallest plain") << 0.0001f << " .0001";
    // The float lies below 0.0001, but rounding to seven digits lifts it to 1.000000e-04, inside
    // the plain range.
    QTest::newRow("rounds up to plain") << 0.000099999997f << " .0001";
    QTest::newRow("small plain negative") << -0.0015f << "-.0015";
    QTest::newRow("below 1E-04") << 0.000015f << " 1.5E-05";
    QTest::newRow("below 1E-04 negative") << -0.000015f << "-1.5E-05";
    QTest::newRow("tiny") << 1e-30f << " 1E-30";
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << " NaN";
    QTest::newRow("infinity") << std::numeric_limits<float>::infinity() << " Inf";
    QTest::newRow("minus infinity") << -std::numeric_limits<float>::infinity() << "-Inf";
}

void test_csv_log::number_text()
{
    QFETCH(float, value);
    QFETCH(QString, text);
    QCOMPARE(csv_number_text(value), text);
}

void test_csv_log::number_text_ignores_the_locale()
{
    const QLocale before;
    // German writes a comma for the decimal point and points between groups of thousands, so a
    // text made with the default locale would differ in the first two values.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString texts = csv_number_text(0.98f) + csv_number_text(1234567.891f) + csv_number_text(12345678.0f);
    // The old default returns before the comparison: QCOMPARE leaves the function on failure, and
    // the tests after this one would then run with the German locale.
    QLocale::setDefault(before);
    QCOMPARE(texts, QStringLiteral(" .98 1234568 1.234568E+07"));
}

// The text writes the 7 digits of the exponent form with the point moved.
// Checked against Qt's own fixed notation (same rounding, ties away from
// zero) at the number of decimals 7 digits take, over floats of every
// exponent and digit pattern.
void test_csv_log::number_text_agrees_with_fixed_notation_over_every_magnitude()
{
    const auto reference = [](float value) {
        const double magnitude = std::fabs(static_cast<double>(value));
        // Used for the exponent alone; the digits come from the fixed notation below, which makes
        // this a second way to the same text.
        const QString scientific = QString::number(magnitude, 'e', 6);
        const int exponent = scientific.mid(scientific.indexOf(QLatin1Char('e')) + 1).toInt();
        if (exponent < -4 || exponent > 6)
            return QString(); // the exponent form, checked by the table
        // 6 - exponent decimals make seven significant digits: 230.5 has exponent 2 and gets four,
        // "230.5000". With exponent 6 there are none, so the loop below finds no point and leaves
        // the zeros of the whole part alone.
        QString plain = QString::number(magnitude, 'f', 6 - exponent);
        while (plain.contains(QLatin1Char('.')) && (plain.endsWith(QLatin1Char('0')) || plain.endsWith(QLatin1Char('.'))))
            plain.chop(1);
        // Removes the zero before the point and keeps the point: "0.98" becomes ".98".
        if (plain.startsWith(QLatin1String("0.")))
            plain.remove(0, 1);
        return (value < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + plain;
    };
    // A fixed start makes each run compare the same floats, so a failure can be repeated.
    quint32 bits = 12345;
    int compared = 0;
    for (int n = 0; n < 200000; ++n) {
        // The pattern below keeps sign and fraction of these bits and sets the exponent field to
        // 100 to 149, that is magnitudes from 2^-27 to just under 2^23. Zero, NaN and infinity
        // cannot come up, which is why the reference has no branch for them.
        bits = bits * 1664525u + 1013904223u; // any bit pattern
        // Exponents around the plain range, where the point moves.
        const quint32 pattern = (bits & 0x807fffffu) | ((100u + (bits >> 8) % 50u) << 23);
        float value = 0;
        std::memcpy(&value, &pattern, sizeof value);
        const QString expected = reference(value);
        // Magnitudes that round to less than 0.0001 have no plain form and are passed over; they
        // are not counted.
        if (expected.isEmpty())
            continue;
        ++compared;
        if (csv_number_text(value) != expected)
            QFAIL(qPrintable(QStringLiteral("%1: \"%2\", not \"%3\"")
                                 .arg(static_cast<double>(value), 0, 'g', 9)
                                 .arg(csv_number_text(value), expected)));
    }
    // Guards against a test that passes because it skipped nearly everything: about 70 percent of
    // the 200000 patterns lie in the plain range, so half is a bound with room to spare.
    QVERIFY(compared > 100000);
}

// The digits are worked out in integers for the plain range and by Qt
// beyond it; both must give Qt's text, ties included. Every 997th bit
// pattern here (all exponents, 4.3 million values); every float of both
// signs with ZARVIK_EVERY_FLOAT=1 (some 10 minutes on 4 threads; give it
// QTEST_FUNCTION_TIMEOUT=3000000).
void test_csv_log::number_text_is_qts_for_every_float()
{
    const quint64 end = quint64(1) << 31; // the positive patterns, NaNs and infinities among them
    // The environment variable chooses between the sample, which ends with the return below, and
    // the full run after it.
    if (qEnvironmentVariableIntValue("ZARVIK_EVERY_FLOAT") != 1) {
        // 997 is odd, so the low bits of the patterns change from step to step instead of staying
        // at one value, as they would with a power of two.
        const QString mismatch = first_disagreement(0, 997, end);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        // Ties, where the rest after 7 digits is exactly a half, and floats
        // whose digits round up to the next power of ten (0.01f is
        // 0.0099999997...).
        for (const float value : {57319.125f, 1.0000005f, 16777215.0f, 2097152.5f, 0.00012207031f, 1234567.5f, 0.01f,
                                  0.0001f, 9999999.0f, 1e7f}) {
            // In 2097152.5 the eighth digit is exactly a half after an even 2: ties away from zero
            // give 2097153, ties to even would leave 2097152.
            QCOMPARE(csv_number_characters(value).latin1(), QLatin1String(number_text_by_qt(value)));
        }
        return;
    }
    constexpr int threads = 4;
    std::vector<std::thread> workers;
    // One place per thread, made before the threads start: each writes to its own element, so no
    // lock is needed and the vector does not move while they run.
    std::vector<QString> mismatches(threads);
    // Thread t takes the patterns t, t + 4, t + 8 and so on, so the four together cover each
    // pattern once. t is captured by value because the loop changes it while the threads run; the
    // other captures outlive the threads, which are joined below.
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] { mismatches[static_cast<std::size_t>(t)] = first_disagreement(static_cast<quint64>(t), threads, end); });
    // The results may be read only after the join, and a std::thread destroyed without one would
    // end the program.
    for (std::thread& worker : workers)
        worker.join();
    for (const QString& mismatch : mismatches)
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void test_csv_log::separators_of_locales_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");

    QTest::newRow("United States") << "en_US" << "/" << ":";
    QTest::newRow("Germany") << "de_DE" << "." << ":";
    QTest::newRow("Finland") << "fi_FI" << "." << ".";
    QTest::newRow("Sweden") << "sv_SE" << "-" << ":";
    // The Korean short date has a blank after each point; the separator is the point alone.
    QTest::newRow("Korea, blank after the point") << "ko_KR" << "." << ":";
    // The Arabic date carries invisible direction marks beside its slashes, which must not get
    // into the log.
    QTest::newRow("Egypt, direction marks") << "ar_EG" << "/" << ":";
    // The C locale's short date names the month, with no usable separator between numbers, so the
    // slash serves instead.
    QTest::newRow("C, month names only") << "C" << "/" << ":";
}

void test_csv_log::separators_of_locales()
{
    QFETCH(QString, locale);
    QFETCH(QString, date);
    QFETCH(QString, time);
    const csv_separators found = csv_separators_of(QLocale(locale));
    QCOMPARE(found.date, date);
    QCOMPARE(found.time, time);
}

void test_csv_log::data_line_with_fresh_and_stale_fields()
{
    parameter_catalogue catalogue = all_stale();
    // With the clock at 1000 the five fields are 5, 1, 0, 8 and 0 seconds old, all within the
    // limit of 10. The other 35 have had no value.
    arrive(catalogue, 0, 230.5f, 995.0f);
    arrive(catalogue, 1, 231.2f, 999.0f);
    arrive(catalogue, 9, 1500.0f, 1000.0f);  // W, logged in kW
    arrive(catalogue, 21, -0.98f, 992.0f);
    // Energy is scaled to thousands as well: 1234567891 becomes about 1234567.9, which seven
    // digits show as 1234568.
    arrive(catalogue, 39, 1234567891.0f, 1000.0f);

    const QString line = csv_data_line(catalogue, 1000.0f, QDateTime(QDate(2026, 12, 20), QTime(14, 5, 31)),
                                       csv_separators{QStringLiteral("."), QStringLiteral(":")});

    QString expected = QStringLiteral("20.12.2026, 14:05:31,  230.5,  231.2");
    // The loops stand for the stale stretches between fresh fields: indexes 2 to 8, 10 to 20 and
    // 22 to 38, which is 7 + 11 + 17 = 35 markers.
    for (int i = 2; i < 9; ++i)
        expected += QStringLiteral(" , ???");
    expected += QStringLiteral(",  1.5");
    for (int i = 10; i < 21; ++i)
        expected += QStringLiteral(" , ???");
    expected += QStringLiteral(", -.98");
    for (int i = 22; i < 39; ++i)
        expected += QStringLiteral(" , ???");
    expected += QStringLiteral(",  1234568");
    QCOMPARE(line, expected);
}

void test_csv_log::data_line_pads_date_and_time()
{
    // Day, month, hour, minute and second are padded to two digits and the year to four. The clock
    // at 0 also checks that a catalogue without values isn't taken for one just filled.
    const QString line = csv_data_line(all_stale(), 0.0f, QDateTime(QDate(987, 1, 5), QTime(9, 3, 7)),
                                       csv_separators{QStringLiteral("-"), QStringLiteral(".")});
    QVERIFY2(line.startsWith(QStringLiteral("05-01-0987, 09.03.07 , ??? , ???")), qPrintable(line));
    // Right after start-up nothing has arrived: all 40 fields are markers.
    QCOMPARE(line.count(QStringLiteral(" , ???")), 40);
    QVERIFY(line.endsWith(QStringLiteral(" , ???")));
}

void test_csv_log::staleness_at_the_limit_data()
{
    QTest::addColumn<float>("now");
    QTest::addColumn<float>("updated_at");
    QTest::addColumn<QString>("field");

    QTest::newRow("just arrived") << 1000.0f << 1000.0f << ",  230.5";
    // The limit itself still counts as fresh: an age of exactly 10 passes, more does not.
    QTest::newRow("exactly 10 s") << 1000.0f << 990.0f << ",  230.5";
    // nextafter() gives the float directly below 990, the smallest step beyond the limit that this
    // clock can express.
    QTest::newRow("a moment more") << 1000.0f << std::nextafter(990.0f, 0.0f) << " , ???";
    QTest::newRow("exactly 10 s, small clock") << 12.5f << 2.5f << ",  230.5";
    // An arrival time set 20 seconds back is clearly beyond the limit, so the value set with it
    // does not appear.
    QTest::newRow("20 s, as after a meter change") << 1000.0f << 980.0f << " , ???";
}

void test_csv_log::staleness_at_the_limit()
{
    QFETCH(float, now);
    QFETCH(float, updated_at);
    QFETCH(QString, field);
    parameter_catalogue catalogue = all_stale();
    arrive(catalogue, 0, 230.5f, updated_at);
    // Empty braces take the default separators. The offset in the check below holds as long as
    // these are one character each, like the slash and colon in the sample text.
    const QString line = csv_data_line(catalogue, now, QDateTime(QDate(2026, 12, 20), QTime(14, 5, 31)), {});
    // Cuts out the first field and no more, as the markers of the 39 others follow it.
    QCOMPARE(line.mid(QStringLiteral("20/12/2026, 14:05:31").size(), field.size()), field);
}

void test_csv_log::file_path_rule_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("path"); // empty: refused

    const QString sep = QDir::separator();
    QTest::newRow("plain") << "/logs" << "5-Zarvik-S1" << "/logs" + sep + "5-Zarvik-S1.csv";
    QTest::newRow("blanks kept") << "/logs" << " Hall 3 " << "/logs" + sep + " Hall 3 .csv";
    // An empty description is not refused; it yields a file named by its extension alone.
    QTest::newRow("empty description") << "/logs" << "" << "/logs" + sep + ".csv";
    // No second separator is added when the folder already ends in one.
    QTest::newRow("folder with separator") << "/logs/" << "m" << "/logs/m.csv";
    // Two points are refused as a whole name, not as the start of one.
    QTest::newRow("dots inside a name") << "/logs" << "..m" << "/logs" + sep + "..m.csv";
    QTest::newRow("slash") << "/logs" << "a/b" << "";
    QTest::newRow("backslash") << "/logs" << "a\\b" << "";
    // A separator in the description would let the file land outside the chosen folder, so it is
    // refused and not replaced. MQTT levels treat a slash differently: there it becomes an
    // underscore.
    QTest::newRow("up and out") << "/logs" << "../outside" << "";
    QTest::newRow("absolute") << "/logs" << "/etc/passwd" << "";
    QTest::newRow("dot") << "/logs" << "." << "";
    QTest::newRow("dot dot") << "/logs" << ".." << "";
    // System calls on file names stop at a NUL, so the file made would have another name than the
    // one shown.
    QTest::newRow("NUL") << "/logs" << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << "";
#ifdef Q_OS_WIN
    // A colon names a drive ("C:name" is relative to C:'s folder) or a hidden stream.
    QTest::newRow("drive") << "C:\\logs" << "D:meter" << "";
    QTest::newRow("stream") << "C:\\logs" << "meter:hidden" << "";
    QTest::newRow("a drive's folder") << "C:\\logs" << "5-Zarvik-S1" << "C:\\logs\\5-Zarvik-S1.csv";
#else
    // Elsewhere a colon is an ordinary character in a file name and stays.
    QTest::newRow("colon") << "/logs" << "meter:2" << "/logs/meter:2.csv";
#endif
}

void test_csv_log::file_path_rule()
{
    QFETCH(QString, folder);
    QFETCH(QString, description);
    QFETCH(QString, path);
    // A refusal comes back as an empty optional, which value_or() turns into the empty path the
    // table uses for it. No accepted path is empty, so the two cannot be confused.
    const auto made = csv_log_file_path(folder, description);
    // In the system's form (backslashes on Windows).
    QCOMPARE(made.value_or(QString()), QDir::toNativeSeparators(path));
    // A refused description always has its reason, for the message.
    QCOMPARE(csv_file_name_refusal(description).isEmpty(), made.has_value());
}

void test_csv_log::append_starts_a_file_with_the_header()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("m.csv"));

    // The header goes out together with the first line, and started_new_file reports that. The
    // second call finds content and adds its line alone.
    const auto first = append_csv_log_line(path, QStringLiteral("H"), QStringLiteral("one"));
    QVERIFY(first.written);
    QVERIFY(first.started_new_file);
    const auto second = append_csv_log_line(path, QStringLiteral("H"), QStringLiteral("two"));
    QVERIFY(second.written);
    QVERIFY(!second.started_new_file);
    QCOMPARE(file_bytes(path), QByteArray("H\r\none\r\ntwo\r\n"));

    // An existing file without a header is only ever appended to.
    const QString other = dir.filePath(QStringLiteral("other.csv"));
    // The content need not begin with this header: a file that has any whole line is left as it is
    // and only gets longer.
    QVERIFY(write_file(other, "kept\r\n"));
    QVERIFY(append_csv_log_line(other, QStringLiteral("H"), QStringLiteral("new")).written);
    QCOMPARE(file_bytes(other), QByteArray("kept\r\nnew\r\n"));
}

void test_csv_log::append_mends_what_a_crash_left_data()
{
    // A crash or power cut between creating a file and writing to it leaves
    // it empty; one that cuts a line leaves it without its CR LF.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("header_written");
    QTest::addColumn<bool>("torn_line_ended");

    QTest::newRow("empty file gets the header") << QByteArray() << QByteArray("H\r\nline\r\n") << true << false;
    QTest::newRow("whole last line") << QByteArray("H\r\none\r\n") << QByteArray("H\r\none\r\nline\r\n") << false
                                     << false;
    // The remains "t" are kept and ended with CR LF, so the new line starts on its own and the
    // torn one can still be seen.
    QTest::newRow("line cut in its fields")
        << QByteArray("H\r\none\r\nt") << QByteArray("H\r\none\r\nt\r\nline\r\n") << false << true;
    // Just the missing LF is added; a full CR LF would leave two CRs in a row.
    QTest::newRow("line cut between CR and LF")
        << QByteArray("H\r\none\r") << QByteArray("H\r\none\r\nline\r\n") << false << true;
    // "HEA" is not a beginning of the header "H" with its line end, so it is treated like any torn
    // line and no header follows.
    QTest::newRow("header cut") << QByteArray("HEA") << QByteArray("HEA\r\nline\r\n") << false << true;
    // "H" and CR are the beginning of the header line, so the LF completes it. That counts as
    // writing the header, not as ending a torn line.
    QTest::newRow("the header's start only gets its rest") << QByteArray("H\r") << QByteArray("H\r\nline\r\n") << true
                                                            << false;
    QTest::newRow("a line ended by LF alone is whole")
        << QByteArray("kept\n") << QByteArray("kept\nline\r\n") << false << false;
}

void test_csv_log::append_mends_what_a_crash_left()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(bool, header_written);
    QFETCH(bool, torn_line_ended);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("m.csv"));
    QVERIFY(write_file(path, before));

    const auto result = append_csv_log_line(path, QStringLiteral("H"), QStringLiteral("line"));
    QVERIFY(result.written);
    // The three flags are separate: this one is also set when a file existed but was empty or held
    // just a part of the header.
    QCOMPARE(result.started_new_file, header_written);
    QCOMPARE(result.ended_torn_line, torn_line_ended);
    QCOMPARE(file_bytes(path), after);
}

void test_csv_log::append_reports_what_went_wrong_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

#ifdef Q_OS_WIN
    // In the system's own words, which Windows and Wine word differently.
    QTest::newRow("folder missing") << "missing" << qt_error_string(ERROR_PATH_NOT_FOUND);
#else
    QTest::newRow("folder missing") << "missing" << "No such file or directory";
#endif
    QTest::newRow("disk full") << "full" << "No space left on device";
    // The wording for a folder is left open, so the empty reason here asks for some error text and
    // no particular one.
    QTest::newRow("a folder in its place") << "folder" << "";
}

void test_csv_log::append_reports_what_went_wrong()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath(QStringLiteral("m.csv"));
    if (kind == QLatin1String("missing")) {
        // The folder "gone" does not exist. The last check of this test makes sure that the append
        // did not create it on the way.
        path = dir.filePath(QStringLiteral("gone/m.csv"));
    } else if (kind == QLatin1String("full")) {
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        // Every write to /dev/full fails for lack of space, and the link brings that failure to
        // the path of the log.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), path));
    } else {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("m.csv")));
    }

    const auto result = append_csv_log_line(path, QStringLiteral("H"), QStringLiteral("line"));
    QVERIFY(!result.written);
    QVERIFY(!result.error.isEmpty());
    if (!reason.isEmpty())
        QVERIFY2(result.error.contains(reason), qPrintable(result.error));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("gone"))));
}

void test_csv_log::a_line_is_written_whole_or_not_at_all_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("room"); // bytes the disk can still take

    // "a long line" with its CR LF is 13 bytes, so 5 bytes of it could be written before the
    // failure; they must be gone afterwards.
    QTest::newRow("the line does not fit") << QByteArray("H\r\none\r\n") << 5;
    QTest::newRow("nothing fits") << QByteArray("H\r\none\r\n") << 0;
    // The 4 bytes take the letters of "HEAD". A header left without its line would be a half
    // result too, so the new file has to disappear.
    QTest::newRow("a new file: its header fits, not the line") << QByteArray() << 4;
    // CR LF for the torn line takes 2 of the 4 bytes and the new line fails. Even that mending is
    // taken back: the file must end in "on" again.
    QTest::newRow("a cut line: its end fits, not the next") << QByteArray("H\r\non") << 4;
}

void test_csv_log::a_line_is_written_whole_or_not_at_all()
{
    if constexpr (!file_size_limit::available)
        QSKIP("this system cannot limit a file's size, which makes the disk full here");
    QFETCH(QByteArray, before);
    QFETCH(int, room);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("m.csv"));
    if (!before.isEmpty())
        QVERIFY(write_file(path, before));
    {
        // The limit is on the size of the whole file, so the room is added to what is already
        // there. The object lives in this block, and the limit must end with it, or the append
        // further down would fail as well.
        const file_size_limit full(before.size() + room);
        QVERIFY(full.active());
        const auto result = append_csv_log_line(path, QStringLiteral("HEAD"), QStringLiteral("a long line"));
        QVERIFY(!result.written);
        // The system's reason, not "Unknown error".
        QCOMPARE(result.error, QStringLiteral("File too large"));
    }
    // A file that did not exist before the failed append must not exist after it. file_bytes()
    // alone could not tell it from an empty one.
    QCOMPARE(QFile::exists(path), !before.isEmpty());
    QCOMPARE(file_bytes(path), before);

    // With room again, the next line goes on cleanly (a new file with its header).
    QVERIFY(append_csv_log_line(path, QStringLiteral("HEAD"), QStringLiteral("next")).written);
    // What the next append puts before its line: the header for a new file, nothing for a whole
    // last line, CR LF for a cut one. "H\r\non" thus goes on as "H\r\non\r\nnext\r\n".
    const QByteArray mended = before.isEmpty() ? QByteArray("HEAD\r\n")
        : before.endsWith("\r\n")              ? before
                                               : before + "\r\n";
    QCOMPARE(file_bytes(path), mended + "next\r\n");
}

void test_csv_log::an_appender_follows_what_others_do_to_its_file_data()
{
    // What another program (a user, logrotate) does between two lines.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("at_path");  // the file at the path after the second line
    QTest::addColumn<QByteArray>("moved");    // where it was moved to, if it was
    QTest::addColumn<bool>("header_written"); // by the second line

    QTest::newRow("nothing") << "" << QByteArray("H\r\none\r\ntwo\r\n") << QByteArray() << false;
    QTest::newRow("removed") << "remove" << QByteArray("H\r\ntwo\r\n") << QByteArray() << true;
    QTest::newRow("moved away") << "move" << QByteArray("H\r\ntwo\r\n") << QByteArray("H\r\none\r\n") << true;
    QTest::newRow("moved away, a new empty file made")
        << "move and create" << QByteArray("H\r\ntwo\r\n") << QByteArray("H\r\none\r\n") << true;
    // Both files are 8 bytes long, so a comparison of sizes would not notice the change; the line
    // must still go to the file now at the path.
    QTest::newRow("replaced by a file of the same length")
        << "replace" << QByteArray("H\r\nONE\r\ntwo\r\n") << QByteArray() << false;
    // An appender that kept its old position would leave a gap of zero bytes before the line; the
    // expected bytes have none, and the header is back.
    QTest::newRow("cut to nothing") << "truncate" << QByteArray("H\r\ntwo\r\n") << QByteArray() << true;
    // The end of the file has to be looked at again before the second line, since what the
    // appender wrote itself did end in CR LF.
    QTest::newRow("another wrote a line without its end")
        << "append torn" << QByteArray("H\r\none\r\nxy\r\ntwo\r\n") << QByteArray() << false;
}

void test_csv_log::an_appender_follows_what_others_do_to_its_file()
{
    QFETCH(QString, change);
    QFETCH(QByteArray, at_path);
    QFETCH(QByteArray, moved);
    QFETCH(bool, header_written);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("m.csv"));
    const QString elsewhere = dir.filePath(QStringLiteral("m.1.csv"));

    csv_log_appender appender(path, true);
    // The first line makes the appender open its file, so the change below happens to a file it
    // may still hold.
    QVERIFY(appender.append(QStringLiteral("H"), QStringLiteral("one")).written);
    QCOMPARE(appender.is_open(), csv_log_appender::system_keeps_files_open());

    if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(path));
    } else if (change.startsWith(QLatin1String("move"))) {
        // On systems that let an open file be renamed, an open descriptor follows the file to its
        // new name, so writing on without a look at the path would put the second line into
        // m.1.csv.
        QVERIFY(QFile::rename(path, elsewhere));
        if (change.endsWith(QLatin1String("create")))
            QVERIFY(write_file(path, {}));
    } else if (change == QLatin1String("replace")) {
        QVERIFY(write_file(elsewhere, "H\r\nONE\r\n"));
        // QFile::rename() does not overwrite an existing file, so the old one has to go first.
        // Should the removal fail, the rename fails too and is verified.
        QFile::remove(path);
        QVERIFY(QFile::rename(elsewhere, path));
    } else if (change == QLatin1String("truncate")) {
        QVERIFY(QFile::resize(path, 0));
    } else if (change == QLatin1String("append torn")) {
        QVERIFY(write_file(path, "xy", QIODevice::WriteOnly | QIODevice::Append));
    }

    const csv_append_result second = appender.append(QStringLiteral("H"), QStringLiteral("two"));
    QVERIFY(second.written);
    QCOMPARE(second.started_new_file, header_written);
    QCOMPARE(file_bytes(path), at_path);
    // Where nothing was moved away there is no file at this name, and file_bytes() gives the empty
    // array the table expects.
    QCOMPARE(file_bytes(elsewhere), moved);
    // And it goes on in the file at the path.
    QVERIFY(appender.append(QStringLiteral("H"), QStringLiteral("3")).written);
    // A third line shows that the appender has settled on the file now at the path: no second
    // header and no return to the old file.
    QCOMPARE(file_bytes(path), at_path + "3\r\n");
}

void test_csv_log::an_appender_with_its_file_open_writes_whole_lines_or_none()
{
    if constexpr (!file_size_limit::available)
        QSKIP("this system cannot limit a file's size, which makes the disk full here");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("m.csv"));
    csv_log_appender appender(path, true);
    QVERIFY(appender.append(QStringLiteral("H"), QStringLiteral("one")).written);
    {
        // The file has 8 bytes and may grow to 12, while the line needs 13. The appender opened it
        // before the limit began, so this failure comes from the write and not from opening.
        const file_size_limit full(file_bytes(path).size() + 4);
        QVERIFY(full.active());
        const csv_append_result result = appender.append(QStringLiteral("H"), QStringLiteral("a long line"));
        QVERIFY(!result.written);
        QCOMPARE(result.error, QStringLiteral("File too large"));
    }
    QCOMPARE(file_bytes(path), QByteArray("H\r\none\r\n"));
    // The same appender goes on after the failure. The result shows neither a piece of the failed
    // line nor a second header.
    QVERIFY(appender.append(QStringLiteral("H"), QStringLiteral("two")).written);
    QCOMPARE(file_bytes(path), QByteArray("H\r\none\r\ntwo\r\n"));
}

void test_csv_log::a_file_kept_open_leaves_the_low_descriptors_free()
{
#ifdef Q_OS_LINUX
    rlimit limit{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &limit), 0);
    // A descriptor of 1024 or more needs a soft limit above that; at 1100 or less the test is
    // skipped, as there may be too little room to move the file up.
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= 1100)
        QSKIP("the soft limit of open files leaves no room above 1023");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.csv"));
    csv_log_appender appender(path, true);
    QVERIFY(appender.append(QStringLiteral("H"), QStringLiteral("one")).written);
    QVERIFY(appender.is_open());
    int found = -1;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // Each entry is a link named by a descriptor's number. The System filter is needed to list
    // links that lead to no ordinary file, such as pipes and sockets.
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        // The kernel shows the resolved path, so the log's path is made canonical before
        // comparing; a temporary folder reached through a link would not match otherwise.
        if (QFile::symLinkTarget(fds.filePath(fd)) == QFileInfo(path).canonicalFilePath())
            found = fd.toInt();
    }
    // select() can watch descriptors below 1024 and no others, so a log kept open long must not
    // take up one of these numbers. The start value -1 makes the check fail as well when the file
    // is not found among the open ones.
    QVERIFY2(found >= 1024, qPrintable(QString::number(found)));
    // Writing goes on through the high descriptor, with no second header.
    QVERIFY(appender.append(QStringLiteral("H"), QStringLiteral("two")).written);
    QCOMPARE(file_bytes(path), QByteArray("H\r\none\r\ntwo\r\n"));
#else
    QSKIP("descriptor numbers matter where select() watches sockets: Linux");
#endif
}

QTEST_APPLESS_MAIN(test_csv_log)
#include "test_csv_log.moc"
