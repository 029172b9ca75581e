// SPDX-License-Identifier: GPL-3.0-or-later
// Reading CSV logs back: the lines as the program writes them, what damaged
// files hold (torn, glued, unreadable lines, "???" and junk fields), line
// ends, clock changes and missing lines, and a range written back.
#include "logs/csv_log.h"
#include "logs/log_export.h"
#include "logs/log_assembly.h"
#include "logs/log_column_addition.h"
#include "logs/log_parser.h"
#include "logs/log_reader.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimeZone>

#include <cmath>

namespace {

// 21/12/2026 10:00:00 as the log's wall-clock seconds.
const double ten_o_clock = double(QDateTime(QDate(2026, 12, 21), QTime(10, 0), QTimeZone::utc()).toSecsSinceEpoch());

// A line as the writer makes it: value i is base + i, all fresh.
QString written_line(const QTime& time, float base = 230.5f, const csv_separators& separators = {})
{
    parameter_catalogue catalogue = init_parameter_catalogue();
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        // Dividing by the scale cancels the one the writer applies, so that the text shows base +
        // i. With the default base value 0 reads 230.5 and value 39 reads 269.5, the numbers the
        // rows below look for.
        catalogue[i].current_value = (base + float(i)) / catalogue[i].scale;
        catalogue[i].updated_at = 100;
    }
    return csv_data_line(catalogue, 100, QDateTime(QDate(2026, 12, 21), time), separators);
}

log_data parse(const QByteArray& bytes)
{
    // finish has to be called even when the text is complete: a last line without a line end is
    // taken there, not in feed. The parser starts fresh for each text, so no counts carry over.
    log_parser parser(QStringLiteral("test"));
    parser.feed(bytes);
    return parser.finish();
}

QByteArray lines(const QStringList& texts, const char* end = "\r\n")
{
    QByteArray out;
    // Latin-1 gives one byte for each character. A text that needs characters of several bytes,
    // such as a UTF-8 separator, has to be encoded by the caller and can't go through here.
    for (const auto& t : texts)
        out += t.toLatin1() + end;
    return out;
}

} // namespace

// Most tests build their text with written_line, which goes through the program's own writer, so a
// change of the written format reaches the reader's tests at once. A slot ending in _data supplies
// the rows for the slot of the same name, which runs once for each.
class test_log_reading : public QObject {
    Q_OBJECT
private slots:
    void reads_a_line_data();
    void reads_a_line();
    void line_ends_and_pieces_data();
    void line_ends_and_pieces();
    void clock_set_back_starts_a_segment();
    void missing_lines_make_a_gap();
    void range_written_back_reads_the_same();
    void file_reading_tells_progress_and_cancels();
    void hostile_lines_are_read_in_one_pass();
    void files_that_are_no_log_are_given_up();
    void parts_read_side_by_side_read_as_one();
    void newest_lines_shown_ahead_of_their_turn_data();
    void newest_lines_shown_ahead_of_their_turn();
    void columns_added_to_a_log_held_data();
    void columns_added_to_a_log_held();
};

void test_log_reading::reads_a_line_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("time");      // of the last line, seconds after 10:00:00
    QTest::addColumn<double>("first");     // value 0 of the last line (NaN: missing)
    QTest::addColumn<double>("last");      // value 39 of the last line
    QTest::addColumn<log_counts>("counts");

    const QString line = written_line(QTime(10, 0, 5));
    const QString header = csv_log_header();
    // The arguments after the first are the exceptions, in the order torn, unreadable, missing,
    // bad, headers. What a row doesn't name must come out as 0, so a line counted under two
    // headings fails the row.
    auto counts = [](std::size_t lines, std::size_t torn = 0, std::size_t unreadable = 0, std::size_t missing = 0,
                     std::size_t bad = 0, std::size_t headers = 0) {
        log_counts c;
        c.lines = lines;
        c.torn_lines = torn;
        c.unreadable_lines = unreadable;
        c.missing_values = missing;
        c.bad_values = bad;
        c.header_lines = headers;
        return c;
    };
    const double nan = std::nan("");

    QTest::newRow("header and a line as written") << lines({header, line}) << 1 << 5.0 << 230.5 << 269.5
                                                  << counts(1, 0, 0, 0, 0, 1);
    QTest::newRow("dots and dashes as separators")
        << lines({written_line(QTime(10, 0, 5), 230.5f, {QStringLiteral("."), QStringLiteral(".")})}) << 1 << 5.0
        << 230.5 << 269.5 << counts(1);
    QTest::newRow("date separator of two bytes (UTF-8)")
        << lines({}) + written_line(QTime(10, 0, 5), 230.5f, {QStringLiteral("\u00b7"), QStringLiteral(":")}).toUtf8() +
               "\r\n"
        << 1 << 5.0 << 230.5 << 269.5 << counts(1);
    QTest::newRow("a UTF-8 byte order mark") << "\xEF\xBB\xBF" + lines({header, line}) << 1 << 5.0 << 230.5 << 269.5
                                             << counts(1, 0, 0, 0, 0, 1);
    QTest::newRow("an 8-bit byte in a header") << lines({header + QStringLiteral("\xe9"), line}) << 1 << 5.0 << 230.5
                                               << 269.5 << counts(1, 0, 0, 0, 0, 1);
    QString stale = line;
    stale.replace(QStringLiteral(",  230.5"), QStringLiteral(" , ???"));
    QTest::newRow("a stale value") << lines({stale}) << 1 << 5.0 << nan << 269.5 << counts(1, 0, 0, 1);
    QString junk = line;
    junk.replace(QStringLiteral(",  269.5"), QStringLiteral(", 26x9"));
    QTest::newRow("a field that is no number") << lines({junk}) << 1 << 5.0 << 230.5 << nan << counts(1, 0, 0, 0, 1);
    // One value, 38 times ".5" and one more make the 40 values of a line. The forms tried are a
    // negative exponent, a number without a digit before the point, and an exponent with a plus
    // sign.
    QTest::newRow("exponent and sign forms")
        << lines({QStringLiteral("21/12/2026, 10:00:05, -1.5E-05") + QStringLiteral(",  .5").repeated(38) +
                  QStringLiteral(",  1.234568E+07")})
        << 1 << 5.0 << -1.5e-05 << 1.234568e+07 << counts(1);
    // Cut inside a field: the values before it stay, the cut one is not trusted.
    const QString torn = line.left(line.indexOf(QStringLiteral("233.5")) + 2);
    QTest::newRow("a torn line and a whole one") << lines({torn, line}) << 2 << 5.0 << 230.5 << 269.5
                                                 << counts(2, 1);
    QTest::newRow("a torn line last") << lines({line, torn}) << 2 << 5.0 << 230.5 << nan << counts(2, 1);
    // A torn line with the next one glued on: both are read.
    QTest::newRow("a torn line glued to the next") << lines({torn + line}) << 2 << 5.0 << 230.5 << 269.5
                                                   << counts(2, 1);
    // A date and time alone make a line, though one without values, so it counts as torn and takes
    // a place in the log. A start cut before its time is complete, as in the next rows, has no
    // time to stand at and counts as unreadable.
    QTest::newRow("only a date and time glued to the next")
        << lines({QStringLiteral("21/12/2026, 10:00:01") + line}) << 2 << 5.0 << 230.5 << 269.5 << counts(2, 1);
    // Torn anywhere in its date, time or header: the whole line after it is kept.
    QTest::newRow("torn in its date, glued to the next")
        << lines({line.left(4) + line}) << 1 << 5.0 << 230.5 << 269.5 << counts(1, 0, 1);
    QTest::newRow("torn in its time, glued to the next")
        << lines({line.left(15) + line}) << 1 << 5.0 << 230.5 << 269.5 << counts(1, 0, 1);
    // Here the next line's date stands right after a comma, where a value would begin. It has to
    // be recognised as the start of a new line all the same, not taken for a bad field.
    QTest::newRow("torn right after a comma, glued to the next")
        << lines({torn.left(torn.lastIndexOf(u',') + 1) + line}) << 2 << 5.0 << 230.5 << 269.5 << counts(2, 1);
    // Thirty characters are enough to know a header by, so it counts as one. The three characters
    // in the next row are not, and count as an unreadable line before the whole header.
    QTest::newRow("a torn header glued to a line")
        << lines({header.left(30) + line}) << 1 << 5.0 << 230.5 << 269.5 << counts(1, 0, 0, 0, 0, 1);
    QTest::newRow("a torn header glued to the header")
        << lines({header.left(3) + header, line}) << 1 << 5.0 << 230.5 << 269.5 << counts(1, 0, 1, 0, 0, 1);
    QTest::newRow("a torn line glued to the header")
        << lines({torn + header, line}) << 2 << 5.0 << 230.5 << 269.5 << counts(2, 1, 0, 0, 0, 1);
    // The middle piece is barely a date and time. Splitting must go on after the first line start
    // found: two torn lines and a whole one come out of a single line of text.
    QTest::newRow("three lines glued, two torn")
        << lines({torn + line.left(20) + line}) << 3 << 5.0 << 230.5 << 269.5 << counts(3, 2);
    // Blanks make a good line as long as a line may be, and one byte longer.
    const QString longest = line + QString(int(log_most_line_bytes) - int(line.size()), u' ');
    QTest::newRow("the longest line a line may be") << lines({longest, line}) << 2 << 5.0 << 230.5 << 269.5
                                                    << counts(2);
    QTest::newRow("a line one byte longer") << lines({longest + u' ', line}) << 1 << 5.0 << 230.5 << 269.5
                                            << counts(1, 0, 1);
    // The second text has the form of a date but names no day there is, so the form alone is not
    // enough. Both lines are counted and skipped, and the good one after them is read as usual.
    QTest::newRow("no date and time") << lines({QStringLiteral("garbage, 1, 2"), QStringLiteral("99/99/2026, 10:00:00"),
                                                line})
                                      << 1 << 5.0 << 230.5 << 269.5 << counts(1, 0, 2);
    // Blank lines, with spaces or without, are counted nowhere: they are neither lines of the log
    // nor unreadable ones.
    QTest::newRow("blank lines between") << lines({QString(), line, QStringLiteral("  ")}) << 1 << 5.0 << 230.5 << 269.5
                                         << counts(1);
}

void test_log_reading::reads_a_line()
{
    QFETCH(QByteArray, text);
    QFETCH(int, lines);
    QFETCH(double, time);
    QFETCH(double, first);
    QFETCH(double, last);
    QFETCH(log_counts, counts);

    const log_data data = parse(text);
    QCOMPARE(data.counts, counts);
    QCOMPARE(int(data.size()), lines);
    // All columns must stay as long as the times, for torn lines too, or an index would mean
    // different lines in different columns. A value that was cut off is filled with NaN.
    for (const auto& column : data.values)
        QCOMPARE(column.size(), data.size());
    QCOMPARE(data.times.back() - ten_o_clock, time);
    // NaN is unequal to itself, so a missing value needs its own question. The others are compared
    // loosely, as the text holds about seven digits.
    const auto same = [](float got, double want) { return std::isnan(want) ? std::isnan(got) : qFuzzyCompare(got, float(want)); };
    QVERIFY2(same(data.values[0].back(), first), qPrintable(QString::number(data.values[0].back())));
    QVERIFY2(same(data.values[39].back(), last), qPrintable(QString::number(data.values[39].back())));
}

void test_log_reading::line_ends_and_pieces_data()
{
    QTest::addColumn<QByteArray>("text");
    const QStringList three{written_line(QTime(10, 0, 0)), written_line(QTime(10, 0, 5)), written_line(QTime(10, 0, 10))};
    QTest::newRow("CR LF") << lines(three, "\r\n");
    QTest::newRow("LF") << lines(three, "\n");
    QTest::newRow("lone CR") << lines(three, "\r");
    // Without its last two bytes the third line never sees a line end. It must still be taken when
    // the parser finishes, and not as torn, since all its values are there.
    QTest::newRow("no end after the last") << lines(three, "\r\n").chopped(2);
}

void test_log_reading::line_ends_and_pieces()
{
    QFETCH(QByteArray, text);
    const log_data whole = parse(text);
    QCOMPARE(whole.size(), std::size_t(3));
    QCOMPARE(whole.times[2] - ten_o_clock, 10.0);
    QCOMPARE(whole.counts.torn_lines, std::size_t(0));

    // Pieces of any size, a line end split between two of them included.
    for (int piece : {1, 7, 500}) {
        log_parser parser(QStringLiteral("test"));
        for (qsizetype at = 0; at < text.size(); at += piece)
            parser.feed(QByteArrayView(text).sliced(at, std::min<qsizetype>(piece, text.size() - at)));
        const log_data pieces = parser.finish();
        QCOMPARE(pieces.times, whole.times);
        QCOMPARE(pieces.values[17], whole.values[17]);
        QCOMPARE(pieces.counts, whole.counts);
    }
}

void test_log_reading::clock_set_back_starts_a_segment()
{
    const log_data data = parse(lines({written_line(QTime(10, 0, 0)), written_line(QTime(10, 0, 5)),
                                       written_line(QTime(9, 0, 0)), written_line(QTime(9, 0, 5)),
                                       written_line(QTime(9, 0, 5)), written_line(QTime(8, 0, 0))}));
    // The lines at index 2 and 5 go back. The one at index 4 has the same time as the line before
    // it, which is not going back, so it starts no segment.
    QCOMPARE(data.counts.time_back_lines, std::size_t(2));
    QCOMPARE(data.segment_starts, (std::vector<std::size_t>{0, 2, 5}));
    QCOMPARE(data.gap_before, (std::vector<bool>{false, false, true, false, false, true}));
    QCOMPARE(data.first_time() - ten_o_clock, -7200.0);
    QCOMPARE(data.last_time() - ten_o_clock, 5.0);
}

void test_log_reading::missing_lines_make_a_gap()
{
    QStringList texts;
    for (int s : {0, 5, 10, 15, 75, 80, 85, 86})
        texts << written_line(QTime(10, 0).addSecs(s));
    const log_data data = parse(lines(texts));
    // The steps are 5, 5, 5, 60, 5, 5 and 1; their median is 5, which neither the minute missing
    // nor the short step moves. The 60 s step is marked as a gap, but time still goes forward, so
    // the log stays one segment.
    QCOMPARE(data.typical_interval, 5.0);
    QCOMPARE(data.gap_before, (std::vector<bool>{false, false, false, false, true, false, false, false}));
    QCOMPARE(data.segment_starts, std::vector<std::size_t>{0});
}

void test_log_reading::range_written_back_reads_the_same()
{
    QString stale = written_line(QTime(10, 0, 10), 1234567.891f);
    stale.replace(QStringLiteral(",  1234568"), QStringLiteral(" , ???"));
    const QByteArray text = lines({csv_log_header(), written_line(QTime(10, 0, 0), 0.98f),
                                   written_line(QTime(10, 0, 5), -3.25f, {QStringLiteral("-"), QStringLiteral(".")}),
                                   stale, written_line(QTime(10, 0, 15))});
    const log_data data = parse(text);
    // Both ends belong to the range: the lines at 10:00:05 and 10:00:10 are in, those five seconds
    // before and after are out.
    const QByteArray range = log_range_csv(data, {ten_o_clock + 5, ten_o_clock + 10});

    // The header, and the two lines in the range exactly as the writer wrote
    // them, with the file's first separators.
    const QList<QByteArray> got = range.split('\n');
    // The fourth piece is the empty one after the last line end, so the range ends with a complete
    // line. Splitting at LF leaves the CR on each of the other pieces.
    QCOMPARE(got.size(), 4);
    QCOMPARE(got[0], csv_log_header().toLatin1() + '\r');
    QCOMPARE(got[1], written_line(QTime(10, 0, 5), -3.25f).toLatin1() + '\r');
    QCOMPARE(got[2], stale.toLatin1() + '\r');
    QCOMPARE(got[3], QByteArray());

    const log_data again = parse(range);
    QCOMPARE(again.size(), std::size_t(2));
    QCOMPARE(again.times[0], data.times[1]);
    QCOMPARE(again.values[39], (std::vector<float>{data.values[39][1], data.values[39][2]}));
    QVERIFY(std::isnan(again.values[0][1]));
}

void test_log_reading::file_reading_tells_progress_and_cancels()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("5-Zarvik-S1.csv"));
    QStringList texts{csv_log_header()};
    // From 0 to 85995 s in steps of 5 gives 17200 lines, the last at 23:53:15. QTime::addSecs
    // wraps at midnight, so a longer run would set the clock back.
    for (int s = 0; s < 86000; s += 5)
        texts << written_line(QTime(0, 0).addSecs(s));
    {
        // The inner braces close the file before it is read. While it is open, part of the text
        // could still be in its buffer and the reader would find a shorter file.
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(lines(texts));
    }

    std::vector<qint64> seen;
    // The returned value says whether to go on. Were more bytes ever reported than the file has,
    // this would return false, the reading would be cancelled, and the check of `cancelled` below
    // would fail.
    const log_read_result read = read_log_file(path, [&](qint64 done, qint64 total) {
        seen.push_back(done);
        return done <= total;
    });
    QVERIFY(read.error.isEmpty());
    QVERIFY(!read.cancelled);
    QCOMPARE(read.data.name, QStringLiteral("5-Zarvik-S1"));
    QCOMPARE(read.data.size(), std::size_t(17200));
    QVERIFY(seen.size() >= 2); // more than one piece: about 6 MB
    QCOMPARE(seen.back(), QFileInfo(path).size());

    // Stopping is no error: it is told by `cancelled`. A file that isn't there and a folder in its
    // place are told by an error text instead.
    const log_read_result stopped = read_log_file(path, [](qint64, qint64) { return false; });
    QVERIFY(stopped.cancelled);

    const log_read_result missing = read_log_file(folder.filePath(QStringLiteral("none.csv")));
    QVERIFY(!missing.error.isEmpty());
    QVERIFY(!read_log_file(folder.path()).error.isEmpty());
}

void test_log_reading::hostile_lines_are_read_in_one_pass()
{
    // "date,time" pairs glued without end: each pair is a line of its own,
    // however many there are (the parser once called itself for each one).
    const QByteArray pair = "21/12/2026,10:00:05";
    // A pair is 19 bytes, and as many are glued as fit in the longest line allowed, so the text is
    // still split up. None has any values, the last one included, so all count as torn.
    const int pairs = int(log_most_line_bytes / pair.size());
    const log_data glued = parse(pair.repeated(pairs) + "\r\n");
    QCOMPARE(glued.size(), std::size_t(pairs));
    QCOMPARE(glued.counts.torn_lines, std::size_t(pairs));

    // 50,000 of them are no line of a log: skipped, and the next line read,
    // in pieces of any size.
    const QByteArray text = pair.repeated(50000) + "\r\n" + written_line(QTime(10, 0, 5)).toLatin1();
    for (int piece : {4096, 1 << 20, int(text.size())}) {
        log_parser parser(QStringLiteral("test"));
        for (qsizetype at = 0; at < text.size(); at += piece)
            parser.feed(QByteArrayView(text).sliced(at, std::min<qsizetype>(piece, text.size() - at)));
        const log_data data = parser.finish();
        QCOMPARE(data.size(), std::size_t(1));
        QCOMPARE(data.counts.unreadable_lines, std::size_t(1));
        QCOMPARE(data.counts.torn_lines, std::size_t(0));
    }
}

void test_log_reading::files_that_are_no_log_are_given_up()
{
    QTemporaryDir folder;
    const auto write = [&](const QString& name, const QByteArray& start, qint64 zeros) {
        const QString path = folder.filePath(name);
        // resize lengthens the file with zeros without passing them through memory, which makes a
        // file of 1 GiB affordable. An empty path tells the caller that the file could not be
        // made.
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(start) != start.size() || !out.resize(start.size() + zeros))
            return QString();
        return path;
    };
    // NULs without a line end, far more than a log's first lines: reading
    // stops after a few MiB with nothing taken (read in parts, the others
    // wait for the first to find a line).
    const QString zeros = write(QStringLiteral("zeros.csv"), {}, qint64(1) << 30);
    QVERIFY(!zeros.isEmpty());
    qint64 read_up_to = 0;
    const log_read_result none = read_log_file(zeros, [&](qint64 done, qint64) {
        read_up_to = done;
        return true;
    });
    // A file without a log line in it is no error, just an empty log with one unreadable line. The
    // progress calls tell how far the reading went: it may pass the limit by what was being read
    // at the time, but not reach twice as far.
    QVERIFY(none.error.isEmpty());
    QCOMPARE(none.data.size(), std::size_t(0));
    QCOMPARE(none.data.counts.unreadable_lines, std::size_t(1));
    QVERIFY2(read_up_to >= log_give_up_bytes && read_up_to < 2 * log_give_up_bytes,
             qPrintable(QString::number(read_up_to)));

    // A log with junk after its lines is read to its end.
    const QString log_then_zeros =
        write(QStringLiteral("log.csv"), lines({csv_log_header(), written_line(QTime(10, 0, 5))}), 8 << 20);
    const log_read_result some = read_log_file(log_then_zeros);
    QCOMPARE(some.data.size(), std::size_t(1));
    QCOMPARE(some.data.counts.unreadable_lines, std::size_t(1));

#ifdef Q_OS_LINUX
    // A device or a pipe is no file to read.
    QVERIFY(!read_log_file(QStringLiteral("/dev/zero")).error.isEmpty());
#endif
}

void test_log_reading::parts_read_side_by_side_read_as_one()
{
    // Every kind of line and line end, so that the parts' edges fall in all
    // of them: CR LF, LF, a lone CR, torn and glued lines, a line too long,
    // the clock set back, headers.
    QByteArray text = "\xEF\xBB\xBF" + csv_log_header().toLatin1() + "\r\n";
    // The clock goes from 995 s back to 0 at k = 200. The extra lines come before the regular one
    // of the same round, so each oddity is followed by a good line that must not be lost.
    for (int k = 0; k < 300; ++k) {
        const QByteArray line = written_line(QTime(10, 0).addSecs(k % 200 * 5), 230.5f + float(k % 7)).toLatin1();
        const char* ends[] = {"\r\n", "\n", "\r"};
        if (k % 37 == 5)
            text += line.left(40 + k % 30) + line + "\r\n";
        else if (k % 53 == 7)
            text += QByteArray(int(log_most_line_bytes) + 10, '9') + "\n";
        else if (k % 61 == 3)
            text += csv_log_header().toLatin1() + "\r\n";
        text += line + ends[k % 3];
    }
    text += written_line(QTime(11, 0)).left(90).toLatin1(); // torn last
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("parts.csv"));
    {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text);
    }
    log_parser parser(QStringLiteral("parts"));
    parser.feed(text);
    const log_data whole = parser.finish();
    // The comparison below is worth something just when the text really holds these cases, so a
    // change to the loop above that loses one of them is caught here.
    QVERIFY(whole.counts.time_back_lines > 0 && whole.counts.torn_lines > 0 && whole.counts.unreadable_lines > 0);
    const auto same_values = [](const std::vector<float>& a, const std::vector<float>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](float x, float y) { return x == y || (x != x && y != y); });
    };
    // 1 is the plain case. With 997 there are more parts than lines in the text, so some parts
    // begin and end within one line and have none to give; they must neither lose nor double it.
    for (int parts : {1, 2, 3, 7, 8, 13, 64, 199, 997}) {
        // Taken part after part, as a window shows them while the rest is
        // read, the newest lines told first and again in their turn.
        log_data taken;
        std::vector<double> shares;
        std::vector<double> newest_times;
        std::size_t parts_before_newest = 0;
        const log_read_result as_read = read_log_file_in_parts(
            path, parts, {}, all_log_columns(),
            [&](log_data&& part, double read_share) {
                // A share of 1.0 marks the last part, whose lines are the newest ones told
                // earlier. The comparison has to come before join_log_part, since the part is
                // moved from there. With one part or one processor nothing need be told ahead.
                if (read_share == 1.0 && parts > 1 && QThread::idealThreadCount() > 1) {
                    QVERIFY(part.size() == 0 || part.times == newest_times);
                }
                join_log_part(taken, std::move(part), read_share);
                shares.push_back(read_share);
            },
            [&](const log_data& newest) {
                // Newest lines may be told once at most. The number of parts taken so far is
                // noted, to check afterwards that they came ahead of the last part and not after
                // it.
                QVERIFY(newest_times.empty());
                newest_times = newest.times;
                parts_before_newest = shares.size();
            });
        QVERIFY(as_read.error.isEmpty());
        if (!newest_times.empty()) {
            QVERIFY(parts_before_newest < shares.size());
            QCOMPARE(newest_times.back(), whole.times.back());
        }
        // With a function taking the parts, the lines go there and the result holds none. Each
        // part is handed over, even one without lines, and the shares never fall and end at
        // exactly 1.0.
        QCOMPARE(as_read.data.size(), std::size_t(0));
        QCOMPARE(int(shares.size()), parts);
        QVERIFY(std::is_sorted(shares.begin(), shares.end()) && shares.back() == 1.0);
        // A gap is judged by the usual step of the whole log, which is not known until the last
        // part is joined. The reading without a part function, further down, comes back with its
        // gaps already marked.
        mark_log_gaps(taken);
        QCOMPARE(taken.counts, whole.counts);
        QCOMPARE(taken.times, whole.times);
        QCOMPARE(taken.segment_starts, whole.segment_starts);
        QCOMPARE(taken.gap_before, whole.gap_before);
        QCOMPARE(taken.typical_interval, whole.typical_interval);
        for (std::size_t q = 0; q < parameter_count; ++q)
            QVERIFY(same_values(taken.values[q], whole.values[q]));

        const log_read_result read = read_log_file_in_parts(path, parts);
        QVERIFY(read.error.isEmpty());
        const log_data& data = read.data;
        QCOMPARE(data.counts, whole.counts);
        QCOMPARE(data.times, whole.times);
        QCOMPARE(data.segment_starts, whole.segment_starts);
        QCOMPARE(data.gap_before, whole.gap_before);
        for (std::size_t q : {std::size_t(0), std::size_t(17), std::size_t(39)})
            QVERIFY(std::equal(data.values[q].begin(), data.values[q].end(), whole.values[q].begin(),
                               whole.values[q].end(), [](float a, float b) { return a == b || (a != a && b != b); }));
        // The bytes at the parts' edges must not be counted twice, however many parts there are.
        QCOMPARE(read.bytes_read, qint64(text.size()));
    }
    // Only some columns kept: the same lines, counts and kept values, the
    // others empty.
    log_columns some;
    some.set(0).set(39);
    for (int parts : {1, 5}) {
        const log_data data = read_log_file_in_parts(path, parts, {}, some).data;
        // Leaving out columns changes neither which lines are read nor what is counted. A column
        // not kept stays empty instead of being filled with NaN, so holds has to be asked before
        // it is indexed.
        QCOMPARE(data.counts, whole.counts);
        QCOMPARE(data.times, whole.times);
        QVERIFY(data.holds(0) && data.holds(39) && !data.holds(1) && !data.holds(38));
        QVERIFY(data.values[1].empty() && data.values[17].empty());
        QCOMPARE(data.values[39].size(), whole.values[39].size());
        QVERIFY(std::equal(data.values[0].begin(), data.values[0].end(), whole.values[0].begin(),
                           [](float a, float b) { return a == b || (a != a && b != b); }));
    }

    // Cancelled while the parts are read: nothing is kept.
    const log_read_result stopped = read_log_file_in_parts(path, 4, [](qint64, qint64) { return false; });
    QVERIFY(stopped.cancelled);
    QCOMPARE(stopped.data.size(), std::size_t(0));
}

void test_log_reading::newest_lines_shown_ahead_of_their_turn_data()
{
    QTest::addColumn<int>("parts");
    QTest::addColumn<int>("newest_before");
    // The newest lines can come before any part but not after the last, which brings those same
    // lines. Two and five parts make seven rows.
    for (int parts : {2, 5})
        for (int before = 0; before < parts; ++before)
            QTest::addRow("%d parts, told before part %d", parts, before) << parts << before;
}

void test_log_reading::newest_lines_shown_ahead_of_their_turn()
{
    QFETCH(int, parts);
    QFETCH(int, newest_before);
    // Lines with gaps, the clock set back and a torn line, so that the
    // newest lines are put back in every kind of place.
    QByteArray text = csv_log_header().toLatin1() + "\r\n";
    for (int k = 0; k < 400; ++k) {
        const int at = k < 300 ? k * 5 + (k > 100 ? 600 : 0) : (k - 300) * 5;
        const QByteArray line = written_line(QTime(10, 0).addSecs(at), float(k)).toLatin1();
        text += k == 250 ? line.left(80) : line + "\r\n";
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("newest.csv"));
    {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text);
    }
    const log_data whole = read_log_file(path).data;
    QVERIFY(whole.counts.time_back_lines > 0 && whole.counts.torn_lines > 0);
    // The parts are gathered first and handed on by the loop below, so that the moment the newest
    // lines arrive is set by the row and not by the speed of the threads.
    std::vector<std::pair<log_data, double>> taken;
    QVERIFY(read_log_file_in_parts(path, parts, {}, all_log_columns(), [&](log_data&& part, double read_share) {
                taken.emplace_back(std::move(part), read_share);
            }).error.isEmpty());
    QCOMPARE(int(taken.size()), parts);
    // A copy, because the loop moves the last part away when its turn comes, while the newest
    // lines are given to the assembly before that.
    const log_data newest = taken.back().first;

    log_data shown;
    log_assembly assembly(shown);
    // take_newest and take_part return how many lines at the start of `shown` stay as they were.
    // Those must already be the lines of the finished log, so that what was worked out for them
    // can be kept.
    const auto same_start = [&](std::size_t lines) {
        return lines <= shown.size() && std::equal(shown.times.begin(), shown.times.begin() + std::ptrdiff_t(lines),
                                                   whole.times.begin());
    };
    for (int k = 0; k < parts; ++k) {
        // With five parts and the newest told before part 2, `shown` holds parts 0 and 1 and then
        // part 4. Parts 2 and 3 are put in before it, and when part 4 comes in its turn it takes
        // the place of its own early copy.
        if (k == newest_before) {
            const std::size_t unchanged = assembly.take_newest(log_data(newest));
            QVERIFY(same_start(unchanged));
            // The newest line shows, after those taken so far.
            QCOMPARE(shown.times.back(), whole.times.back());
            QCOMPARE(shown.values[0].back(), whole.values[0].back());
            QCOMPARE(shown.gap_before.size(), shown.size());
        }
        const std::size_t unchanged = assembly.take_part(std::move(taken[std::size_t(k)].first),
                                                         taken[std::size_t(k)].second);
        QVERIFY(same_start(unchanged));
        if (k >= newest_before)
            QCOMPARE(shown.times.back(), whole.times.back());
    }
    assembly.finish();
    // Equal counts show that the newest lines, given twice, were counted once. The gaps and the
    // usual step are compared after finish, since they depend on all lines.
    QCOMPARE(shown.counts, whole.counts);
    QCOMPARE(shown.times, whole.times);
    QCOMPARE(shown.segment_starts, whole.segment_starts);
    QCOMPARE(shown.gap_before, whole.gap_before);
    QCOMPARE(shown.typical_interval, whole.typical_interval);
    QCOMPARE(shown.values[0], whole.values[0]);
}

void test_log_reading::columns_added_to_a_log_held_data()
{
    // The file as read first, and as read again for the new column.
    QTest::addColumn<int>("held_lines");
    QTest::addColumn<int>("file_lines");
    QTest::addColumn<int>("file_from");
    QTest::addColumn<bool>("added");
    // Lines beyond those held do no harm: the 40 new ones are left out. With fewer lines than
    // held, or with the same number but times 5 s later, the new values would not belong to the
    // lines held, so nothing is added.
    QTest::newRow("the same lines") << 300 << 300 << 0 << true;
    QTest::newRow("lines written since") << 300 << 340 << 0 << true;
    QTest::newRow("cut shorter") << 300 << 250 << 0 << false;
    QTest::newRow("other lines") << 300 << 300 << 5 << false;
}

void test_log_reading::columns_added_to_a_log_held()
{
    QFETCH(int, held_lines);
    QFETCH(int, file_lines);
    QFETCH(int, file_from);
    QFETCH(bool, added);
    const auto write = [](const QString& path, int n, int from) {
        QByteArray text = csv_log_header().toLatin1() + "\r\n";
        // The values depend on k alone, not on the start time. In the row with other lines the
        // columns are thus the same as before and just the times differ, so it is the times that
        // must be compared.
        for (int k = 0; k < n; ++k)
            text += written_line(QTime(10, 0).addSecs(from + k * 5), float(k)).toLatin1() + "\r\n";
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(text) == text.size();
    };
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("added.csv"));
    QVERIFY(write(path, held_lines, 0));
    log_columns first;
    first.set(0);
    log_data held = read_log_file(path, {}, first).data;
    // The address of column 0 is kept to see that adding columns leaves the one already held in
    // its place, whether the addition succeeds or not.
    const float* v1 = held.values[0].data();
    QVERIFY(write(path, file_lines, file_from));
    const log_data whole = read_log_file(path).data;

    log_columns adding;
    adding.set(7).set(39);
    log_column_addition addition(held, adding);
    // Just the new columns are read, in three parts, and each part is handed over as it comes.
    // Nothing is decided until finish, as a difference may show as late as the last part.
    QVERIFY(read_log_file_in_parts(path, 3, {}, adding, [&](log_data&& part, double) {
                addition.take_part(std::move(part));
            }).error.isEmpty());
    QCOMPARE(addition.finish(held), added);
    QCOMPARE(held.values[0].data(), v1);
    // Either both columns are added or neither, and the number of lines held stays the same in all
    // rows.
    QCOMPARE(held.holds(7), added);
    QCOMPARE(held.holds(39), added);
    QCOMPARE(held.size(), std::size_t(held_lines));
    if (added) {
        // The file may have grown to 340 lines, so its columns are cut to the 300 held before they
        // are compared.
        const auto first_of = [&](const std::vector<float>& column) {
            return std::vector<float>(column.begin(), column.begin() + held_lines);
        };
        QCOMPARE(held.values[7], first_of(whole.values[7]));
        QCOMPARE(held.values[39], first_of(whole.values[39]));
    }
}

QTEST_GUILESS_MAIN(test_log_reading)
#include "test_log_reading.moc"
