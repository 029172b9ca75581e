// SPDX-License-Identifier: GPL-3.0-or-later
// The LAN meters' requests spread over the interval: how a list is split,
// and that each meter keeps its place in the interval however long it runs.
#include "comm/lan_schedule.h"

#include <QTest>

#include <cmath>
#include <map>

// Checks how a list of meters is cut into batches over an interval, then plays the schedule over
// made-up time. plan_lan_batches gives the number of batches and their spacing; a
// lan_request_schedule hands out the index ranges, first up to but not including end, that are due
// at the time passed to take_due, and next_due tells when to ask again. Times are plain seconds
// supplied by the tests, so a day's run needs no waiting. The receive buffer's size is checked
// against the number of meters.
class test_lan_schedule : public QObject {
    Q_OBJECT
private slots:
    void a_list_is_split_into_batches_data();
    void a_list_is_split_into_batches();
    void every_meter_once_an_interval_at_its_place_data();
    void every_meter_once_an_interval_at_its_place();
    void a_stall_is_not_made_up_and_keeps_the_places();
    void the_buffer_holds_a_reply_of_every_meter();
};

void test_lan_schedule::a_list_is_split_into_batches_data()
{
    QTest::addColumn<int>("meters");
    QTest::addColumn<double>("interval");
    QTest::addColumn<int>("batches");
    QTest::addColumn<double>("spacing");
    QTest::newRow("none") << 0 << 2.0 << 0 << 0.0;
    QTest::newRow("a few go at once") << 3 << 2.0 << 1 << 2.0;
    QTest::newRow("the most that go at once") << 16 << 2.0 << 1 << 2.0;
    QTest::newRow("one more: two halves") << 17 << 2.0 << 2 << 1.0;
    // 100 meters at 16 a batch need 6.25 batches, rounded up to 7.
    QTest::newRow("100 meters, 2 s") << 100 << 2.0 << 7 << 2.0 / 7;
    QTest::newRow("250 meters, 2 s") << 250 << 2.0 << 16 << 0.125;
    // Batches of 16 would need 16 of them, 0.0625 s apart. The least spacing of 0.1 s leaves room
    // for 10, so each grows to 25 meters.
    QTest::newRow("250 meters, 1 s: batches 0.1 s apart at least") << 250 << 1.0 << 10 << 0.1;
    QTest::newRow("1000 meters, 1 s") << 1000 << 1.0 << 10 << 0.1;
    QTest::newRow("250 meters, 10 min") << 250 << 600.0 << 16 << 37.5;
}

void test_lan_schedule::a_list_is_split_into_batches()
{
    QFETCH(int, meters);
    QFETCH(double, interval);
    QFETCH(int, batches);
    QFETCH(double, spacing);
    const lan_batch_plan plan = plan_lan_batches(static_cast<std::size_t>(meters), interval);
    QCOMPARE(plan.batches, static_cast<std::size_t>(batches));
    QCOMPARE(plan.spacing_seconds, spacing);

    // One interval's batches: the whole list once, in order, sizes within one.
    lan_request_schedule schedule(static_cast<std::size_t>(meters), interval, 100.0);
    std::vector<lan_batch> taken;
    for (int k = 0; k < batches; ++k) {
        // Asked exactly when each batch is due, the schedule must give that one and no other.
        const auto due = schedule.take_due(100.0 + k * spacing);
        QCOMPARE(due.size(), std::size_t(1));
        taken.push_back(due.front());
    }
    std::size_t next = 0, smallest = SIZE_MAX, largest = 0;
    for (std::size_t k = 0; k < taken.size(); ++k) {
        // Each batch starts where the one before ended. With the check of next after the loop,
        // this shows that no meter is left out or asked twice.
        QCOMPARE(taken[k].first, next);
        QVERIFY(taken[k].end > taken[k].first);
        QCOMPARE(taken[k].ends_interval, k + 1 == taken.size());
        smallest = std::min(smallest, taken[k].end - taken[k].first);
        largest = std::max(largest, taken[k].end - taken[k].first);
        next = taken[k].end;
    }
    QCOMPARE(next, static_cast<std::size_t>(meters));
    // With no meters there is no batch, and smallest and largest still hold their starting values.
    if (batches > 0) {
        QVERIFY(largest - smallest <= 1);
        const auto room = static_cast<std::size_t>(std::floor(interval / lan_least_batch_spacing_seconds));
        // A batch may pass the usual size only when the interval is too short. For 1000 meters in
        // 1 s there is room for 10 batches, so up to 100 meters each are allowed.
        QVERIFY(largest <= std::max(lan_batch_size, (static_cast<std::size_t>(meters) + room - 1) / room));
    }
}

void test_lan_schedule::every_meter_once_an_interval_at_its_place_data()
{
    QTest::addColumn<int>("meters");
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("run_seconds");
    QTest::newRow("250 meters, 2 s, an hour") << 250 << 2.0 << 3600.0;
    QTest::newRow("a spacing of no whole milliseconds, a day") << 40 << 7.0 / 3 << 86400.0; // 3 batches
}

void test_lan_schedule::every_meter_once_an_interval_at_its_place()
{
    QFETCH(int, meters);
    QFETCH(double, interval);
    QFETCH(double, run_seconds);
    // Played as the engine's timer does: woken at the whole millisecond on
    // or after the next batch.
    const double start = 5000.0;
    lan_request_schedule schedule(static_cast<std::size_t>(meters), interval, start);
    std::map<std::size_t, double> first_asked;
    std::vector<int> asked(static_cast<std::size_t>(meters), 0);
    double now = start;
    const int intervals = static_cast<int>(std::ceil(run_seconds / interval));
    // The small margin keeps a rounding error in the sum from letting in the first batch of the
    // interval after the last.
    while (now < start + intervals * interval - 1e-6) {
        for (const lan_batch& batch : schedule.take_due(now)) {
            for (std::size_t m = batch.first; m < batch.end; ++m) {
                // emplace keeps the time already stored, so place is the meter's first request
                // however often it is asked.
                const auto [place, added] = first_asked.emplace(m, now);
                // The same place in every interval, to the millisecond of the timer.
                const double offset = now - place->second - asked[m] * interval;
                QVERIFY2(std::fabs(offset) <= 0.0011,
                         qPrintable(QStringLiteral("meter %1 asked %2 s off its place").arg(m).arg(offset)));
                ++asked[m];
            }
        }
        // The wait is rounded up to a whole millisecond, so 0.7777 s becomes 0.778 s. It is at
        // least 1 ms, which keeps the loop moving even if the next batch is already due.
        now += std::max(0.001, std::ceil((schedule.next_due() - now) * 1000.0) / 1000.0);
    }
    for (std::size_t m = 0; m < asked.size(); ++m)
        QCOMPARE(asked[m], intervals);
}

void test_lan_schedule::a_stall_is_not_made_up_and_keeps_the_places()
{
    lan_request_schedule schedule(100, 2.0, 0.0); // 7 batches
    QCOMPARE(schedule.take_due(0.0).size(), std::size_t(1));
    // Held up for 7.3 s: one interval's worth at once, no more.
    const auto after_stall = schedule.take_due(7.3);
    // Counted from 0, batch n is due at n * 2/7 s, so number 25 is the last one due at 7.3 s. The
    // seven that end with it start at number 19, the sixth of its interval; the ones before are
    // skipped.
    QCOMPARE(after_stall.size(), std::size_t(7));
    QCOMPARE(after_stall.front().first, std::size_t(100 * 5 / 7)); // due at 5 + 10/7 s
    // Then each batch again at its place: the next one at 8 + k * 2/7 s.
    const double next = schedule.next_due();
    QVERIFY(next > 7.3);
    // The time within the interval, counted in spacings, must be a whole number. A schedule that
    // started anew from the end of the stall would give a fraction.
    const double place = std::fmod(next, 2.0) / (2.0 / 7);
    QVERIFY2(std::fabs(place - std::round(place)) < 1e-9, qPrintable(QString::number(next)));
    QVERIFY(schedule.take_due(next - 0.01).empty());
    QCOMPARE(schedule.take_due(next).size(), std::size_t(1));
}

void test_lan_schedule::the_buffer_holds_a_reply_of_every_meter()
{
    QCOMPARE(lan_receive_buffer_bytes(0), qint64(0));
    // The room grows in step with the number of meters, since all of them may have a reply waiting
    // at once.
    QCOMPARE(lan_receive_buffer_bytes(250), qint64(250) * lan_reply_buffer_cost);
    // A reply costs more than its bytes.
    QVERIFY(lan_reply_buffer_cost >= 2304);
}

QTEST_GUILESS_MAIN(test_lan_schedule)
#include "test_lan_schedule.moc"
