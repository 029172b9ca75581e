// SPDX-License-Identifier: GPL-3.0-or-later
// A simulated meter's clock over the model time: its drift and the setting
// it does not take.
#include "sim_meter_clock.h"

#include <QTest>

namespace {

const QDateTime start(QDate(2026, 12, 20), QTime(1, 0, 0));

} // namespace

class test_sim_meter_clock : public QObject
{
    Q_OBJECT
private slots:
    void drifts_from_its_last_setting();
    void a_refusing_clock_keeps_its_time();
    void stands_still_while_the_model_time_does();
};

void test_sim_meter_clock::drifts_from_its_last_setting()
{
    sim_model_time time;
    time.freeze_at(start);
    sim_meter_clock clock(time, start.addSecs(5));
    clock.set_drift(36); // 36 s an hour: 10 ms a second
    time.freeze_at(start.addSecs(3600));
    QCOMPARE(clock.now(), start.addSecs(3600 + 5 + 36));
    // Set right, it drifts again from there.
    QVERIFY(clock.take_setting(start.addSecs(3600)));
    QCOMPARE(clock.now(), start.addSecs(3600));
    time.freeze_at(start.addSecs(3600 + 100));
    QCOMPARE(clock.now(), start.addSecs(3600 + 101));
    // A new rate counts from now; what it shows stays.
    clock.set_drift(-3600); // stands still
    time.freeze_at(start.addSecs(3600 + 200));
    QCOMPARE(clock.now(), start.addSecs(3600 + 101));
}

void test_sim_meter_clock::a_refusing_clock_keeps_its_time()
{
    sim_model_time time;
    time.freeze_at(start);
    sim_meter_clock clock(time, start.addSecs(-40));
    clock.set_refuses_setting(true);
    QVERIFY(!clock.take_setting(start));
    QCOMPARE(clock.now(), start.addSecs(-40));
    // A test's own hand still moves it.
    clock.set(start);
    QCOMPARE(clock.now(), start);
    clock.set_refuses_setting(false);
    QVERIFY(clock.take_setting(start.addSecs(7)));
    QCOMPARE(clock.now(), start.addSecs(7));
}

void test_sim_meter_clock::stands_still_while_the_model_time_does()
{
    sim_model_time time;
    time.freeze_at(start);
    sim_meter_clock clock(time);
    clock.set_drift(3600);
    QCOMPARE(clock.now(), start);
    QCOMPARE(clock.now(), start);
}

QTEST_GUILESS_MAIN(test_sim_meter_clock)
#include "test_sim_meter_clock.moc"
