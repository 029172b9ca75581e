// SPDX-License-Identifier: GPL-3.0-or-later
// When the serial timer wakes: just after the next request is due, never
// before it, and never later than one step.
#include "comm/serial_pacing.h"

#include <QTest>

class test_serial_pacing : public QObject {
    Q_OBJECT
private slots:
    void wakes_just_after_the_next_request_is_due_data();
    void wakes_just_after_the_next_request_is_due();
};

void test_serial_pacing::wakes_just_after_the_next_request_is_due_data()
{
    QTest::addColumn<double>("since_last_send");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("ms");
    QTest::addColumn<bool>("precise");
    QTest::newRow("nothing to pace") << 0.05 << 0.0 << serial_idle_tick_ms << false;
    QTest::newRow("just sent, polling") << 0.0 << 0.2 << 201 << true;
    QTest::newRow("part of the step gone") << 0.05 << 0.2 << 151 << true;
    QTest::newRow("a hair before due") << 0.1999 << 0.2 << 2 << true;
    QTest::newRow("overdue") << 0.5 << 0.2 << 1 << true;
    QTest::newRow("scan, just sent") << 0.0 << 1.0 << 1001 << true;
    // The monotonic clock went back (a fake clock set anew): one step at most.
    QTest::newRow("last send ahead of now") << -3.0 << 1.0 << 1001 << true;
}

void test_serial_pacing::wakes_just_after_the_next_request_is_due()
{
    QFETCH(double, since_last_send);
    QFETCH(double, step);
    QFETCH(int, ms);
    QFETCH(bool, precise);
    const double last_send = 5000.0;
    const serial_tick_wait wait = serial_tick_wait_for(last_send, step, last_send + since_last_send);
    QCOMPARE(wait.ms, ms);
    QCOMPARE(wait.precise, precise);
}

QTEST_GUILESS_MAIN(test_serial_pacing)
#include "test_serial_pacing.moc"
