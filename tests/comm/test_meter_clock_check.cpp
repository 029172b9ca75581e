// SPDX-License-Identifier: GPL-3.0-or-later
// A meter clock against the PC's: the fields and the moment they stand for,
// how far off a clock is, and one check's requests from the first read to
// the read back.
#include "comm/meter_clock_check.h"
#include "comm/meter_clock_time.h"

#include <QTest>

Q_DECLARE_METATYPE(clock_check_result)

namespace {

const QDateTime pc(QDate(2026, 12, 20), QTime(14, 5, 31, 250)); // a Sunday

// The clock of a meter that is `offset_ms` ahead of the PC at `now`.
meter_clock meter_at(const QDateTime& now, qint64 offset_ms)
{
    return meter_clock_of(now.addMSecs(offset_ms));
}

} // namespace

class test_meter_clock_check : public QObject {
    Q_OBJECT
private slots:
    void fields_of_a_moment_and_back();
    void two_digit_years_and_impossible_fields();
    void drift_takes_the_middle_of_the_shown_second();
    void a_check_from_the_first_read_to_the_read_back_data();
    void a_check_from_the_first_read_to_the_read_back();
    void a_setting_carries_the_nearest_second();
    void a_silent_meter_is_read_three_times();
};

void test_meter_clock_check::fields_of_a_moment_and_back()
{
    const meter_clock c = meter_clock_of(pc);
    QCOMPARE(c.hour, 14);
    QCOMPARE(c.min, 5);
    QCOMPARE(c.sec, 31);
    QCOMPARE(c.day_of_month, 20);
    QCOMPARE(c.month, 12);
    QCOMPARE(c.year, 26);
    QCOMPARE(c.day_of_week, 1); // Sunday
    QCOMPARE(meter_clock_of(pc.addDays(6)).day_of_week, 7); // Saturday
    QCOMPARE(meter_clock_moment(c), std::optional<QDateTime>(QDateTime(pc.date(), QTime(14, 5, 31))));
}

void test_meter_clock_check::two_digit_years_and_impossible_fields()
{
    QCOMPARE(meter_full_year(0), 2000);
    QCOMPARE(meter_full_year(29), 2029);
    QCOMPARE(meter_full_year(30), 1930);
    QCOMPARE(meter_full_year(99), 1999);
    QCOMPARE(meter_full_year(2026), 2026);
    meter_clock c = meter_clock_of(pc);
    c.month = 0; // a clock that lost its power
    QVERIFY(!meter_clock_moment(c));
    QVERIFY(!meter_clock_drift(c, pc));
    c = meter_clock_of(pc);
    c.hour = 24;
    QVERIFY(!meter_clock_moment(c));
}

void test_meter_clock_check::drift_takes_the_middle_of_the_shown_second()
{
    // 14:05:31 shown at 14:05:31.250: the meter's own time lies in that second.
    QCOMPARE(meter_clock_drift(meter_clock_of(pc), pc), std::optional<double>(0.25));
    QCOMPARE(meter_clock_drift(meter_at(pc, 30000), pc), std::optional<double>(30.25));
    QCOMPARE(meter_clock_drift(meter_at(pc, -90000), pc), std::optional<double>(-89.75));
}

void test_meter_clock_check::a_check_from_the_first_read_to_the_read_back_data()
{
    QTest::addColumn<qint64>("offset_ms");    // the meter's clock against the PC's
    QTest::addColumn<bool>("takes_the_set");
    QTest::addColumn<clock_check_result>("result");
    QTest::addColumn<bool>("set");
    QTest::newRow("on time") << qint64(0) << true << clock_check_result::within_tolerance << false;
    QTest::newRow("within the tolerance") << qint64(-1900) << true << clock_check_result::within_tolerance << false;
    QTest::newRow("ahead") << qint64(31000) << true << clock_check_result::set << true;
    QTest::newRow("behind by a day") << qint64(-86400000) << true << clock_check_result::set << true;
    QTest::newRow("the set does not take") << qint64(31000) << false << clock_check_result::set_not_taken << true;
}

void test_meter_clock_check::a_check_from_the_first_read_to_the_read_back()
{
    QFETCH(qint64, offset_ms);
    QFETCH(bool, takes_the_set);
    QFETCH(clock_check_result, result);
    QFETCH(bool, set);
    meter_clock_check check(2.5);
    QDateTime now = pc;
    qint64 offset = offset_ms;
    auto request = check.next(now);
    QVERIFY(request && !request->set);
    now = now.addMSecs(40);
    check.reply(meter_at(now, offset), now);
    now = now.addMSecs(160);
    request = check.next(now);
    if (set) {
        QVERIFY(request && request->set);
        if (takes_the_set) // the meter runs on from the time it was given
            offset = now.msecsTo(*meter_clock_moment(request->clock));
        now = now.addMSecs(200);
        request = check.next(now); // the setting's own reply is no read back
        QVERIFY(request && !request->set);
        now = now.addMSecs(40);
        check.reply(meter_at(now, offset), now);
        now = now.addMSecs(160);
        request = check.next(now);
    }
    QVERIFY(!request);
    QVERIFY(check.done());
    const clock_check_outcome& o = check.outcome();
    QCOMPARE(o.result, result);
    QCOMPARE(o.checked_at, pc.addMSecs(40));
    QVERIFY(o.drift_seconds);
    QVERIFY(std::fabs(*o.drift_seconds - offset_ms / 1000.0) <= 0.5);
    QCOMPARE(o.clock_after.has_value(), set);
    if (result == clock_check_result::set)
        QVERIFY(std::fabs(*o.drift_after_seconds) <= 0.5);
    if (result == clock_check_result::set_not_taken)
        QVERIFY(std::fabs(*o.drift_after_seconds - offset_ms / 1000.0) <= 1);
}

void test_meter_clock_check::a_setting_carries_the_nearest_second()
{
    // Set at x.7 s: the meter gets x + 1 and runs from there.
    meter_clock_check check(2);
    check.next(pc);
    const QDateTime at(pc.date(), QTime(23, 59, 59, 700));
    check.reply(meter_at(at, 60000), at);
    const auto request = check.next(at);
    QVERIFY(request && request->set);
    const meter_clock expected = meter_clock_of(QDateTime(pc.date().addDays(1), QTime(0, 0, 0)));
    QCOMPARE(request->clock, expected);
}

void test_meter_clock_check::a_silent_meter_is_read_three_times()
{
    meter_clock_check check(2);
    int reads = 0;
    QDateTime now = pc;
    while (const auto request = check.next(now)) {
        QVERIFY(!request->set);
        ++reads;
        now = now.addMSecs(200);
    }
    QCOMPARE(reads, 3);
    QCOMPARE(check.outcome().result, clock_check_result::unanswered);
    QVERIFY(!check.outcome().clock);
    // A clock without a date is set; one that stays so after the setting did not take.
    meter_clock_check lost(2);
    lost.next(pc);
    meter_clock blank;
    lost.reply(blank, pc);
    QVERIFY(lost.next(pc)->set);
    QVERIFY(!lost.next(pc)->set);
    lost.reply(blank, pc);
    QVERIFY(!lost.next(pc));
    QCOMPARE(lost.outcome().result, clock_check_result::set_not_taken);
    QVERIFY(!lost.outcome().drift_seconds && !lost.outcome().drift_after_seconds);
}

QTEST_GUILESS_MAIN(test_meter_clock_check)
#include "test_meter_clock_check.moc"
