// SPDX-License-Identifier: GPL-3.0-or-later
// The clock checks of a list, pure: when a bus meter's check starts and who
// it is told for, when a LAN meter's starts, and each LAN request's deadline.
#include "comm/list_clock_checks.h"
#include "comm/meter_clock_time.h"

#include <QTest>

class test_list_clock_checks : public QObject {
    Q_OBJECT
private slots:
    void bus_check_starts_after_its_meters_round_data();
    void bus_check_starts_after_its_meters_round();
    void bus_checks_run_one_at_a_time_and_are_told_for_every_channel();
    void lan_check_starts_after_a_reply_or_a_turn_data();
    void lan_check_starts_after_a_reply_or_a_turn();
    void lan_deadlines_say_what_is_overdue();
    void a_new_list_drops_every_check();
};

namespace {

const QDateTime noon(QDate(2026, 12, 20), QTime(12, 0, 0));

bool is_read(const clock_check_step& step)
{
    const auto* request = std::get_if<clock_check_request>(&step);
    return request && !request->set;
}

const finished_clock_check* finished(const clock_check_step& step)
{
    return std::get_if<finished_clock_check>(&step);
}

} // namespace

void test_list_clock_checks::bus_check_starts_after_its_meters_round_data()
{
    QTest::addColumn<int>("round_ended_at");
    QTest::addColumn<bool>("starts");
    QTest::newRow("its own meter") << 7 << true;
    QTest::newRow("another meter") << 5 << false;
}

void test_list_clock_checks::bus_check_starts_after_its_meters_round()
{
    QFETCH(int, round_ended_at);
    QFETCH(bool, starts);
    list_clock_checks checks;
    checks.reset(0);
    checks.add_bus_clock(7, 1, 2.0);
    QVERIFY(!checks.bus_check_running());
    QVERIFY(!checks.bus_step(noon)); // waiting: nothing goes on the bus
    QCOMPARE(checks.start_bus_check(round_ended_at), starts);
    QCOMPARE(checks.bus_check_running(), starts);
    const auto step = checks.bus_step(noon);
    QCOMPARE(step.has_value(), starts);
    if (step) {
        QCOMPARE(step->first, 7);
        QVERIFY(is_read(step->second));
    }
}

void test_list_clock_checks::bus_checks_run_one_at_a_time_and_are_told_for_every_channel()
{
    list_clock_checks checks;
    checks.reset(0);
    // The two channels of the meter at 7 share a clock; target 2 asked twice.
    checks.add_bus_clock(7, 1, 2.0);
    checks.add_bus_clock(7, 2, 2.0);
    checks.add_bus_clock(9, 3, 2.0);
    checks.add_bus_clock(7, 2, 2.0);
    QVERIFY(checks.start_bus_check(7));
    QVERIFY(!checks.start_bus_check(9)); // the bus has one check at a time
    QVERIFY(is_read(checks.bus_step(noon)->second));
    // A target asked while its clock's check runs joins it, once.
    checks.add_bus_clock(7, 4, 2.0);
    checks.bus_reply(meter_clock_of(noon.addSecs(1)), noon);
    const auto over = checks.bus_step(noon.addMSecs(200));
    QVERIFY(over);
    const finished_clock_check* done = finished(over->second);
    QVERIFY(done);
    QCOMPARE(done->targets, std::vector<int>({1, 2, 4}));
    QCOMPARE(done->outcome.result, clock_check_result::within_tolerance);
    QVERIFY(!checks.bus_check_running());

    // The next clock's turn comes with its own meter's round; unanswered, it ends after its tries.
    QVERIFY(checks.start_bus_check(9));
    int reads = 0;
    std::optional<std::pair<int, clock_check_step>> step;
    while ((step = checks.bus_step(noon)) && is_read(step->second))
        ++reads;
    QCOMPARE(reads, 3);
    QVERIFY(step && finished(step->second));
    QCOMPARE(finished(step->second)->targets, std::vector<int>({3}));
    QCOMPARE(finished(step->second)->outcome.result, clock_check_result::unanswered);
    QVERIFY(!checks.start_bus_check(9)); // checked once
}

void test_list_clock_checks::lan_check_starts_after_a_reply_or_a_turn_data()
{
    // What happens to the meter's values requests before the check starts:
    // 'r' a reply came, 'q' a request went out.
    QTest::addColumn<QString>("events");
    QTest::addColumn<int>("starts_at"); // the event the check starts at; -1: not yet
    QTest::newRow("reply first") << QStringLiteral("r") << 0;
    QTest::newRow("request, then its reply") << QStringLiteral("qr") << 1;
    QTest::newRow("two requests, no reply") << QStringLiteral("qq") << 1;
    QTest::newRow("one request, no reply") << QStringLiteral("q") << -1;
}

void test_list_clock_checks::lan_check_starts_after_a_reply_or_a_turn()
{
    QFETCH(QString, events);
    QFETCH(int, starts_at);
    list_clock_checks checks;
    checks.reset(3);
    checks.add_lan_clock(1, 4, 2.0);
    int started = -1;
    for (int i = 0; i < events.size(); ++i) {
        const bool starts = events[i] == u'r' ? checks.lan_reply_came(1) : checks.lan_request_went_by(1);
        if (starts) {
            QCOMPARE(started, -1); // a check starts once
            started = i;
        }
    }
    QCOMPARE(started, starts_at);
    QCOMPARE(checks.lan_check_running(1), starts_at >= 0);
    QVERIFY(!checks.lan_check_running(0));
    QVERIFY(!checks.lan_reply_came(0)); // no check waits there
    QCOMPARE(checks.lan_step(1, noon, 10.5).has_value(), starts_at >= 0);
}

void test_list_clock_checks::lan_deadlines_say_what_is_overdue()
{
    list_clock_checks checks;
    checks.reset(3);
    checks.add_lan_clock(0, 0, 2.0);
    checks.add_lan_clock(2, 2, 2.0);
    checks.add_lan_clock(2, 5, 2.0); // listed twice: one clock
    QCOMPARE(checks.next_lan_deadline(), std::nullopt); // none runs yet
    QVERIFY(checks.lan_reply_came(0));
    QVERIFY(checks.lan_reply_came(2));
    QVERIFY(is_read(*checks.lan_step(0, noon, 10.5)));
    QVERIFY(is_read(*checks.lan_step(2, noon, 10.2)));
    QCOMPARE(checks.next_lan_deadline(), std::optional<double>(10.2));
    QVERIFY(checks.lan_overdue(10.0).empty());
    // A timer that wakes a hair early still finds it due.
    QCOMPARE(checks.lan_overdue(10.1995), std::vector<std::size_t>({2}));
    QCOMPARE(checks.lan_overdue(10.6), std::vector<std::size_t>({0, 2}));

    // A clock within the tolerance ends the check; the other's deadline is the next.
    checks.lan_reply(2, meter_clock_of(noon), noon);
    const auto over = checks.lan_step(2, noon, 10.4);
    QVERIFY(over && finished(*over));
    QCOMPARE(finished(*over)->targets, std::vector<int>({2, 5}));
    QVERIFY(!checks.lan_check_running(2));
    QCOMPARE(checks.next_lan_deadline(), std::optional<double>(10.5));
    QCOMPARE(checks.lan_overdue(10.6), std::vector<std::size_t>({0}));
}

void test_list_clock_checks::a_new_list_drops_every_check()
{
    list_clock_checks checks;
    checks.reset(2);
    checks.add_bus_clock(7, 0, 2.0);
    checks.add_bus_clock(9, 1, 2.0);
    QVERIFY(checks.start_bus_check(9));
    checks.add_lan_clock(1, 2, 2.0);
    QVERIFY(checks.lan_reply_came(1));
    checks.reset(2);
    QVERIFY(!checks.bus_check_running());
    QVERIFY(!checks.start_bus_check(7));
    QVERIFY(!checks.lan_check_running(1));
    QVERIFY(!checks.lan_reply_came(1));
    checks.add_lan_clock(5, 3, 2.0); // no such LAN meter: nothing
    QVERIFY(!checks.lan_reply_came(5));
}

QTEST_GUILESS_MAIN(test_list_clock_checks)
#include "test_list_clock_checks.moc"
