// SPDX-License-Identifier: GPL-3.0-or-later
// The bus scan's steps, pure: one address a second, the step past the last
// bus address ends it, and what it found is counted afresh each scan.
#include "comm/bus_scan.h"
#include "comm/serial_frame.h"

#include <QTest>

class test_bus_scan : public QObject {
    Q_OBJECT
private slots:
    void a_step_is_due_only_after_a_second_data();
    void a_step_is_due_only_after_a_second();
    void every_bus_address_once_then_over();
    void each_scan_counts_its_own_finds();
};

void test_bus_scan::a_step_is_due_only_after_a_second_data()
{
    QTest::addColumn<double>("tick_at"); // seconds after the last request
    QTest::addColumn<bool>("due");
    QTest::newRow("at once") << 0.0 << false;
    QTest::newRow("a polling step later") << 0.2 << false;
    QTest::newRow("exactly a second") << 1.0 << false;
    QTest::newRow("just past a second") << 1.001 << true;
    QTest::newRow("held up for long") << 30.0 << true;
}

void test_bus_scan::a_step_is_due_only_after_a_second()
{
    QFETCH(double, tick_at);
    QFETCH(bool, due);
    poll_state positions;
    positions.last_send_time = 100.0;
    bus_scan scan;
    scan.start(positions);
    const bus_scan_step step = scan.step(positions, 100.0 + tick_at);
    QCOMPARE(step.ask.has_value(), due);
    QCOMPARE(positions.scan_address, due ? 1 : 0);
    QCOMPARE(positions.last_send_time, due ? 100.0 + tick_at : 100.0);
    QVERIFY(!step.over);
}

void test_bus_scan::every_bus_address_once_then_over()
{
    poll_state positions;
    positions.scan_address = 17; // where an earlier scan was stopped
    bus_scan scan;
    scan.start(positions);
    std::vector<int> asked;
    double now = 0;
    bus_scan_step step;
    while (!step.over && now < 200) {
        now += 0.5; // ticks faster than the steps: every other one is due
        step = scan.step(positions, now);
        if (step.ask)
            asked.push_back(*step.ask);
    }
    QVERIFY(step.over);
    QCOMPARE(asked.size(), std::size_t(serial_last_bus_address + 1));
    for (std::size_t i = 0; i < asked.size(); ++i)
        QCOMPARE(asked[i], static_cast<int>(i) + 1);
    QVERIFY(!is_bus_address(asked.back())); // the ending step asks no meter
    scan.end(positions);
    QCOMPARE(positions.scan_address, 0);
}

void test_bus_scan::each_scan_counts_its_own_finds()
{
    poll_state positions;
    bus_scan scan;
    scan.start(positions);
    scan.took_new_meter();
    scan.took_new_meter();
    QCOMPARE(scan.added(), 2);
    scan.start(positions);
    QCOMPARE(scan.added(), 0);
}

QTEST_GUILESS_MAIN(test_bus_scan)
#include "test_bus_scan.moc"
