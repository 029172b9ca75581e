// SPDX-License-Identifier: GPL-3.0-or-later
// What the logger makes of the clock checks: when it asks for them (at start
// and daily at a local time), and the line of clocks.csv, the JSON and the
// journal line of each outcome.
#include "comm/meter_clock_check.h"
#include "comm/meter_clock_time.h"
#include "fakes/fake_clocks.h"
#include "logger/clock_keeper.h"
#include "logger/clock_report.h"
#include "logger/mqtt_topics.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <ctime>

using namespace Qt::StringLiterals;

// Tests the choice of the next daily check, the texts made from a check's outcome, and the
// clock_keeper that joins them. Outcomes are built from one fixed instant and an offset in
// milliseconds, so the expected lines can be written out in full. The keeper is driven directly
// through start(), timer_tick() and on_clock_checked() under a fake local clock. Its results are
// then read from the signal, from clocks.csv in a temporary folder and from a publisher that only
// records.
Q_DECLARE_METATYPE(clock_check_result)

namespace {

// The 400 ms matter: the expected drifts count half a second on top of the whole second a meter
// shows. A meter 1100 ms behind shows 02:00:02, and 2.5 - 3.4 gives -0.9.
const QDateTime checked(QDate(2026, 12, 20), QTime(2, 0, 3, 400));

class recording_publisher final : public message_publisher {
public:
    struct message {
        QString topic;
        QByteArray payload;
        bool retained = false;
    };
    void publish(const QString& topic, const QByteArray& payload, bool retained) override
    {
        // Kept in the order of the calls, so a test can compare messages by index.
        messages.push_back({topic, payload, retained});
    }
    std::vector<message> messages;
};

// Builds an outcome as a check would report it. An offset left out leaves both the clock and its
// drift unset, which stands for a meter that gave no answer at that step.
clock_check_outcome outcome(clock_check_result result, std::optional<qint64> ahead_ms, std::optional<qint64> after_ms)
{
    clock_check_outcome o;
    o.result = result;
    o.checked_at = checked;
    if (ahead_ms) {
        o.clock = meter_clock_of(checked.addMSecs(*ahead_ms));
        o.drift_seconds = meter_clock_drift(*o.clock, checked);
    }
    if (after_ms) {
        // The second reading comes 400 ms after the first, at 02:00:03.800. A meter then 200 ms
        // ahead shows 02:00:04, and 4.5 - 3.8 gives the +0.7 of the "set" row.
        const QDateTime later = checked.addMSecs(400);
        o.clock_after = meter_clock_of(later.addMSecs(*after_ms));
        o.drift_after_seconds = meter_clock_drift(*o.clock_after, later);
    }
    return o;
}

logged_meter meter(int sug, const QString& desc, const QString& idp)
{
    logged_meter m;
    m.entry = meter_entry{sug, desc, idp};
    // The type number decides how idp is read: as a network address for a LAN meter, otherwise as
    // the number on the bus. A LAN meter gets bus address 0.
    m.on_lan = is_lan_meter(sug);
    if (m.on_lan)
        m.lan_address = idp;
    m.bus_address = m.on_lan ? 0 : idp.toInt();
    m.model = meter_model_name(sug);
    return m;
}

QStringList file_lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u"\r\n"_s);
    // A file that ends with a line break splits into one empty piece too many. Without this step,
    // a header and two lines would count as four.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class test_clock_keeping : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void daily_moment_data();
    void daily_moment();
    void csv_line_and_json_data();
    void csv_line_and_json();
    void a_meter_with_a_comma_or_a_lost_clock();
    void checks_asked_at_start_and_daily();
    void each_outcome_a_line_a_message_and_a_journal_line();
    void a_meter_logged_as_clocks_keeps_its_file();

private:
    // Whether TZ took effect: Windows (and Wine) keep their own zone.
    bool in_berlin_ = false;
};

void test_clock_keeping::initTestCase()
{
    // Summer time starts at 02:00 on 29 March 2026 here: 02:00 to 02:59 never happen.
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library read the changed TZ; it has to come before the first local time below.
    tzset();
    // Both a winter and a summer offset are checked, because a zone that matches Berlin in only
    // one of them would fail the summer time rows.
    in_berlin_ = QDateTime(QDate(2026, 12, 20), QTime(2, 0)).offsetFromUtc() == 3600
        && QDateTime(QDate(2026, 7, 1), QTime(2, 0)).offsetFromUtc() == 7200;
}

void test_clock_keeping::daily_moment_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QTime>("at");
    QTest::addColumn<QDateTime>("next");
    const QDate day(2026, 12, 20);
    QTest::newRow("later today") << QDateTime(day, QTime(1, 0)) << QTime(2, 0) << QDateTime(day, QTime(2, 0));
    // The next moment is strictly later than now, so a check made exactly at 02:00 is not asked
    // for again at once.
    QTest::newRow("at the minute: tomorrow") << QDateTime(day, QTime(2, 0)) << QTime(2, 0)
                                             << QDateTime(day.addDays(1), QTime(2, 0));
    QTest::newRow("past: tomorrow") << QDateTime(day, QTime(23, 0)) << QTime(0, 5)
                                    << QDateTime(day.addDays(1), QTime(0, 5));
    // 02:30 does not exist on this night. The check is expected at 03:30 on the same day, neither
    // left out nor moved to the next one.
    QTest::newRow("a time summer time skips: an hour later")
        << QDateTime(QDate(2026, 3, 29), QTime(1, 0)) << QTime(2, 30) << QDateTime(QDate(2026, 3, 29), QTime(3, 30));
    // Between 00:30 and 04:00 four and a half hours pass, since one hour comes twice. The wall
    // clock time must hold, not the count of hours.
    QTest::newRow("the night winter time comes back") << QDateTime(QDate(2026, 10, 25), QTime(0, 30)) << QTime(4, 0)
                                                      << QDateTime(QDate(2026, 10, 25), QTime(4, 0));
}

void test_clock_keeping::daily_moment()
{
    QFETCH(QDateTime, now);
    QFETCH(QTime, at);
    QFETCH(QDateTime, next);
    // The December rows hold in any zone without a clock change on those days; the others need
    // Berlin's rules.
    if (!in_berlin_ && now.date().month() != 12)
        QSKIP("the local time zone is not Europe/Berlin here (TZ is not followed)");
    QCOMPARE(next_daily_moment(now, at), next);
}

void test_clock_keeping::csv_line_and_json_data()
{
    QTest::addColumn<clock_check_result>("result");
    QTest::addColumn<std::optional<qint64>>("ahead_ms");
    QTest::addColumn<std::optional<qint64>>("after_ms");
    QTest::addColumn<QString>("line_tail");
    QTest::addColumn<QString>("json_drift");
    QTest::addColumn<bool>("warning");
    const std::optional<qint64> none;
    QTest::newRow("within") << clock_check_result::within_tolerance << std::optional<qint64>(-1100) << none
                            << "20/12/2026 02:00:02, -0.9, no, , , within tolerance" << "-0.9" << false;
    QTest::newRow("set") << clock_check_result::set << std::optional<qint64>(31000) << std::optional<qint64>(200)
                         << "20/12/2026 02:00:34, +31.1, yes, 20/12/2026 02:00:04, +0.7, set" << "31.1" << false;
    // The meter stayed 45 seconds behind. It shows 01:59:18 at both readings, yet the drift goes
    // from -44.9 to -45.3 because 400 ms passed between them.
    QTest::newRow("set not taken") << clock_check_result::set_not_taken << std::optional<qint64>(-45000)
                                   << std::optional<qint64>(-45000)
                                   << "20/12/2026 01:59:18, -44.9, yes, 20/12/2026 01:59:18, -45.3, set not taken"
                                   << "-44.9" << true;
    // Values that are missing leave their columns empty but keep the separators. The word "null"
    // only tells the test body to expect JSON nulls.
    QTest::newRow("no answer") << clock_check_result::unanswered << none << none << ", , no, , , no answer" << "null"
                               << false;
    // The set was sent, so the column says yes, but the clock and drift after it stay empty.
    QTest::newRow("no answer after the set")
        << clock_check_result::unanswered_after_set << std::optional<qint64>(60000) << none
        << "20/12/2026 02:01:03, +60.1, yes, , , no answer after the set" << "60.1" << true;
}

void test_clock_keeping::csv_line_and_json()
{
    QFETCH(clock_check_result, result);
    QFETCH(std::optional<qint64>, ahead_ms);
    QFETCH(std::optional<qint64>, after_ms);
    QFETCH(QString, line_tail);
    QFETCH(QString, json_drift);
    QFETCH(bool, warning);
    const clock_report report{u"5-Zarvik-S1"_s, u"5"_s, u"Zarvik-S1"_s, 2, outcome(result, ahead_ms, after_ms)};

    // Ten columns: date, time, meter and address, then the six that each row's line_tail holds.
    QCOMPARE(clocks_csv_header().split(u", "_s).size(), qsizetype(10));
    const QString line = clocks_csv_line(report, csv_separators{});
    QCOMPARE(line, u"20/12/2026, 02:00:03, 5-Zarvik-S1, 5, "_s + line_tail);
    QCOMPARE(line.split(u", "_s).size(), qsizetype(10));

    QJsonParseError error{};
    const QJsonObject o = QJsonDocument::fromJson(clock_json(report), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QString time = o.value(u"time"_s).toString();
    // The offset is compared as text only where the zone took effect. The comparison after it
    // holds in any zone, as it compares instants.
    if (in_berlin_)
        QCOMPARE(time, u"2026-12-20T02:00:03+01:00"_s);
    QCOMPARE(QDateTime::fromString(time, Qt::ISODate), QDateTime(QDate(2026, 12, 20), QTime(2, 0, 3)));
    QCOMPARE(o.value(u"meter"_s).toString(), u"5-Zarvik-S1"_s);
    QCOMPARE(o.value(u"address"_s).toString(), u"5"_s);
    QCOMPARE(o.value(u"model"_s).toString(), u"Zarvik-S1"_s);
    QCOMPARE(o.value(u"result"_s).toString(), clock_result_key(result));
    QCOMPARE(o.value(u"tolerance_s"_s).toDouble(), 2.0);
    // The expected flag is read from the CSV tail, which ties the two formats to the same answer.
    QCOMPARE(o.value(u"set"_s).toBool(), line_tail.contains(u", yes, "_s));
    if (json_drift == u"null")
        QVERIFY(o.value(u"drift_s"_s).isNull() && o.value(u"meter_clock"_s).isNull());
    else
        QCOMPARE(o.value(u"drift_s"_s).toDouble(), json_drift.toDouble());
    QCOMPARE(o.value(u"meter_clock_after"_s).isNull(), !after_ms.has_value());
    // The meter's clock is written without an offset and in whole seconds, unlike the time of the
    // check.
    if (ahead_ms)
        QCOMPARE(o.value(u"meter_clock"_s).toString(), checked.addMSecs(*ahead_ms).toString(u"yyyy-MM-ddTHH:mm:ss"_s));

    const clock_journal_line journal = clock_journal(report);
    QVERIFY2(journal.text.startsWith(u"meter \"5-Zarvik-S1\": "_s), qPrintable(journal.text));
    QCOMPARE(journal.warning, warning);
}

// Two hard cases in one line: a name that needs CSV quoting, with its inner quotes doubled, and a
// clock whose month is 0. The CSV still shows the raw fields as 20.00.2026, while the JSON gives
// null and the journal says so in words.
void test_clock_keeping::a_meter_with_a_comma_or_a_lost_clock()
{
    clock_check_outcome o = outcome(clock_check_result::set, 0, 0);
    o.clock->month = 0; // lost its power
    // A date that does not exist has no drift, so the column after the clock is expected to be
    // empty.
    o.drift_seconds.reset();
    const clock_report report{u"Roof, \"east\""_s, u"10.0.0.7"_s, u"Zarvik-N4"_s, 2, o};
    const QString line = clocks_csv_line(report, csv_separators{u"."_s, u":"_s});
    QVERIFY2(line.startsWith(u"20.12.2026, 02:00:03, \"Roof, \"\"east\"\"\", 10.0.0.7, 20.00.2026 02:00:03, , yes"_s),
             qPrintable(line));
    QVERIFY(QJsonDocument::fromJson(clock_json(report)).object().value(u"meter_clock"_s).isNull());
    QVERIFY(clock_journal(report).text.contains(u"shows no date and time"_s));
}

void test_clock_keeping::checks_asked_at_start_and_daily()
{
    fake_local_clock local;
    // Thirty seconds before the daily time, so the check at start and the daily one can be told
    // apart.
    local.set(QDateTime(QDate(2026, 12, 20), QTime(1, 59, 30)));
    logger_config config;
    config.meters = {meter(0, u"5-Zarvik-S1"_s, u"5"_s)};
    QTemporaryDir dir;
    config.log_directory = dir.path();
    clock_keeper keeper(config, {QTime(2, 0), true, 3.5}, local, nullptr, {});
    // The spy has to be there before start(), which emits the signal during the call.
    QSignalSpy due(&keeper, &clock_keeper::checks_due);
    keeper.start();
    QCOMPARE(due.size(), 1); // at start
    // The signal carries the configured tolerance, here 3.5 seconds.
    QCOMPARE(due.at(0).at(0).toDouble(), 3.5);
    QCOMPARE(keeper.next_check(), QDateTime(QDate(2026, 12, 20), QTime(2, 0)));

    local.set(QDateTime(QDate(2026, 12, 20), QTime(1, 59, 59)));
    keeper.timer_tick(); // early: nothing
    QCOMPARE(due.size(), 1);
    // A timer rarely fires on the exact moment; 5 ms late must still count as due.
    local.set(QDateTime(QDate(2026, 12, 20), QTime(2, 0, 0, 5)));
    keeper.timer_tick();
    QCOMPARE(due.size(), 2);
    QCOMPARE(keeper.next_check(), QDateTime(QDate(2026, 12, 21), QTime(2, 0)));
    // The PC's clock put back two days: the next check is tomorrow's, not in three days.
    local.set(QDateTime(QDate(2026, 12, 18), QTime(12, 0)));
    // The awaited check was on the 21st, and it is now noon on the 18th. The tick asks for nothing
    // and only moves the next check to the 19th at 02:00.
    keeper.timer_tick();
    QCOMPARE(due.size(), 2);
    QCOMPARE(keeper.next_check(), QDateTime(QDate(2026, 12, 19), QTime(2, 0)));
    // Without a daily time, only the start.
    clock_keeper once(config, {std::nullopt, true, 2}, local, nullptr, {});
    QSignalSpy once_due(&once, &clock_keeper::checks_due);
    once.start();
    QCOMPARE(once_due.size(), 1);
    // With no daily time set, there is no next moment to wait for.
    QVERIFY(!once.next_check());
}

void test_clock_keeping::each_outcome_a_line_a_message_and_a_journal_line()
{
    fake_local_clock local;
    QTemporaryDir dir;
    logger_config config;
    config.log_directory = dir.path();
    // The first two entries have different types but the same bus address 7: two channels behind
    // one clock.
    config.meters = {meter(1, u"7-Zarvik-S2A"_s, u"7"_s), meter(2, u"7-Zarvik-S2B"_s, u"7"_s),
                     meter(4, u"10.0.0.7-Zarvik-N4"_s, u"10.0.0.7"_s)};
    recording_publisher publisher;
    // Topics are matched to meters by position, so they stand in the order of config.meters.
    const std::vector<QString> topics{meter_clock_topic(u"zt"_s, u"a"_s), meter_clock_topic(u"zt"_s, u"b"_s),
                                      meter_clock_topic(u"zt"_s, u"c"_s)};
    clock_keeper keeper(config, {std::nullopt, true, 2}, local, &publisher, topics);
    const clock_check_outcome set = outcome(clock_check_result::set, 31000, 200);
    keeper.on_clock_checked(0, set);
    keeper.on_clock_checked(1, set); // the other channel of the same meter
    keeper.on_clock_checked(2, outcome(clock_check_result::set_not_taken, -45000, -45000));
    // Index 7 lies beyond the three meters. It must add neither a line nor a message, which the
    // counts below confirm.
    keeper.on_clock_checked(7, set); // no such meter

    QCOMPARE(keeper.log_path(), dir.filePath(u"clocks.csv"_s));
    const QStringList lines = file_lines(keeper.log_path());
    // One line per clock: the two channels of the meter at 7 share one.
    QCOMPARE(lines.size(), qsizetype(3));
    QCOMPARE(lines[0], clocks_csv_header());
    QVERIFY(lines[1].contains(u", 7-Zarvik-S2A, 7, "_s) && lines[1].endsWith(u", set"_s));
    QVERIFY(lines[2].contains(u", 10.0.0.7-Zarvik-N4, 10.0.0.7, "_s) && lines[2].endsWith(u", set not taken"_s));
    // The next round of checks tells that clock again.
    keeper.start();
    // start() opened a new round, so address 7 gets a line again, this time told by its second
    // channel.
    keeper.on_clock_checked(1, set);
    QCOMPARE(file_lines(keeper.log_path()).size(), qsizetype(4));
    // Each channel gets its own message even when it shares a line: three from the first round and
    // one from the second.
    QCOMPARE(publisher.messages.size(), std::size_t(4));
    for (std::size_t i = 0; i < 3; ++i) {
        QCOMPARE(publisher.messages[i].topic, topics[i]);
        // Not retained, so a client that subscribes later is not handed an old check as if it were
        // new.
        QVERIFY(!publisher.messages[i].retained);
    }
    QCOMPARE(QJsonDocument::fromJson(publisher.messages[2].payload).object().value(u"result"_s).toString(),
             u"set_not_taken"_s);
}

void test_clock_keeping::a_meter_logged_as_clocks_keeps_its_file()
{
    fake_local_clock local;
    QTemporaryDir dir;
    logger_config config;
    config.log_directory = dir.path();
    config.meters = {meter(0, u"clocks"_s, u"5"_s)};
    clock_keeper keeper(config, {std::nullopt, true, 2}, local, nullptr, {});
    // This meter's own log would be called clocks.csv. The keeper leaves the name to it and has no
    // path of its own, so the outcome below must create no file.
    QVERIFY(keeper.log_path().isEmpty());
    keeper.on_clock_checked(0, outcome(clock_check_result::within_tolerance, 0, std::nullopt));
    QVERIFY(!QFile::exists(dir.filePath(u"clocks.csv"_s)));
}

QTEST_GUILESS_MAIN(test_clock_keeping)
#include "test_clock_keeping.moc"
