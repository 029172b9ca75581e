// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated readings: plausible, consistent with each other, moving with
// time, energies that only grow, and repeatable for one seed and time.

#include "sim_value_model.h"

#include <QTest>

#include <cmath>

namespace {

// Indices of the quantities, grouped as the meter delivers them.
constexpr int voltage = 0, line_voltage = 3, current = 6, active = 9, active_total = 12, reactive = 13,
              reactive_total = 16, apparent = 17, apparent_total = 20, power_factor = 21, pf_total = 24,
              frequency = 25;
// In each energy group the first three entries are the phases and the last is their total, which
// the sum check reads as group[3]. The three groups fill 28 to 39 without a gap, and the growth
// test walks that range directly.
constexpr int real_energy[] = {28, 29, 30, 31}, reactive_energy[] = {32, 33, 34, 35},
              apparent_energy[] = {36, 37, 38, 39};

// A fixed UTC start keeps every run on the same instants, whatever the clock or time zone of the
// machine.
const double t0 = QDateTime(QDate(2026, 12, 20), QTime(14, 5, 31), Qt::UTC).toSecsSinceEpoch();

double at(const sim_values& v, int i)
{
    return v[static_cast<std::size_t>(i)];
}

// The tolerance scales with the larger magnitude: 230 and 230.0000001 differ by 1e-7 and pass, as
// 2.3e-7 is allowed. Using <= rather than < lets two zeros compare equal.
bool near(double a, double b, double relative = 1e-9)
{
    return std::fabs(a - b) <= relative * std::max(std::fabs(a), std::fabs(b));
}

} // namespace

class test_sim_value_model : public QObject
{
    Q_OBJECT
private slots:
    void quantity_index_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("index"); // -1: not measured
        QTest::newRow("voltage L1") << 1 << 0;
        QTest::newRow("reactive power L1") << 18 << 13;
        QTest::newRow("apparent power L1") << 14 << 17;
        QTest::newRow("frequency L3") << 28 << 27;
        QTest::newRow("real energy L1") << 60 << 28;
        QTest::newRow("real energy total") << 40 << 31;
        QTest::newRow("apparent energy total") << 42 << 39;
        QTest::newRow("29") << 29 << -1;
        QTest::newRow("0") << 0 << -1;
        QTest::newRow("2001") << 2001 << -1;
    }
    void quantity_index()
    {
        QFETCH(int, code);
        QFETCH(int, index);
        // value_or(-1) turns an empty result into the -1 of the table, so unmeasured codes go
        // through the same comparison.
        QCOMPARE(sim_quantity_index(code).value_or(-1), index);
    }

    void plausible_and_consistent_data()
    {
        QTest::addColumn<quint64>("seed");
        QTest::addColumn<bool>("low_load");
        QTest::addColumn<double>("min_current");
        QTest::addColumn<double>("max_current");
        QTest::newRow("seed 1") << quint64(1) << false << 5.0 << 40.0;
        QTest::newRow("seed 77") << quint64(77) << false << 5.0 << 40.0;
        QTest::newRow("seed 123456789") << quint64(123456789) << false << 5.0 << 40.0;
        // Reuses seed 1, so this row differs from the first only in the flag and the current range
        // it expects.
        QTest::newRow("low-load channel") << quint64(1) << true << 1.0 << 10.0;
    }
    void plausible_and_consistent()
    {
        QFETCH(quint64, seed);
        QFETCH(bool, low_load);
        QFETCH(double, min_current);
        QFETCH(double, max_current);
        const sim_value_model model(seed, low_load);
        // Over a day, every 97 s (not a divisor of any period in the model).
        for (double t = t0; t < t0 + 86400; t += 97) {
            const sim_values v = model.values_at(t);
            double p_sum = 0, q_sum = 0, s_sum = 0;
            for (int k = 0; k < 3; ++k) {
                const double u = at(v, voltage + k), i = at(v, current + k), pf = at(v, power_factor + k);
                QVERIFY2(u > 220 && u < 240, qPrintable(QString::number(u)));
                QVERIFY2(i >= min_current && i <= max_current, qPrintable(QString::number(i)));
                QVERIFY(pf >= 0.8 && pf <= 0.99);
                QVERIFY(std::fabs(at(v, frequency + k) - 50.0) < 0.1);
                QVERIFY(near(at(v, apparent + k), u * i));
                QVERIFY(near(at(v, active + k), u * i * pf));
                const double s = at(v, apparent + k), p = at(v, active + k);
                // With 230 V, 10 A and a factor of 0.8, s is 2300, p is 1840 and the result is
                // 1380. The factor limit of 0.99 checked above keeps the difference of squares
                // well away from zero, where rounding would outgrow the tolerance.
                QVERIFY(near(at(v, reactive + k), std::sqrt(s * s - p * p)));
                p_sum += p;
                q_sum += at(v, reactive + k);
                s_sum += s;
                // Line voltages belong to the phase voltages around them.
                const double line = at(v, line_voltage + k);
                // The bounds are 382.5 and 408.9 V, around the square root of 3 (about 1.732)
                // times the phase voltage.
                QVERIFY2(line > 1.70 * 225 && line < 1.74 * 235, qPrintable(QString::number(line)));
            }
            // Law of cosines for two phases 120 degrees apart: the cosine is -0.5, so the product
            // is added. Two phases at 230 V give about 398.4 V.
            QVERIFY(near(at(v, line_voltage), std::sqrt(at(v, 0) * at(v, 0) + at(v, 1) * at(v, 1) + at(v, 0) * at(v, 1))));
            QVERIFY(near(at(v, active_total), p_sum));
            QVERIFY(near(at(v, reactive_total), q_sum));
            QVERIFY(near(at(v, apparent_total), s_sum));
            // The total factor is weighted by apparent power, not a plain mean: 1000 VA at 0.8 and
            // 3000 VA at 0.96 give 3680 / 4000 = 0.92, while the mean would be 0.88.
            QVERIFY(near(at(v, pf_total), p_sum / s_sum));
            for (const int* group : {real_energy, reactive_energy, apparent_energy})
                QVERIFY(near(at(v, group[3]), at(v, group[0]) + at(v, group[1]) + at(v, group[2])));
            // Runs to 3 so that the total is checked along with the phases.
            for (int k = 0; k < 4; ++k) {
                QVERIFY(at(v, real_energy[k]) > 0);
                QVERIFY(at(v, real_energy[k]) < at(v, apparent_energy[k]));
            }
        }
    }

    void energies_only_grow_data()
    {
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("steps");
        QTest::newRow("seconds") << 1.0 << 600;
        QTest::newRow("minutes") << 60.0 << 1440;
        QTest::newRow("days") << 86400.0 << 400;
    }
    void energies_only_grow()
    {
        QFETCH(double, step);
        QFETCH(int, steps);
        const sim_value_model model(5);
        sim_values before = model.values_at(t0);
        for (int n = 1; n <= steps; ++n) {
            // Each time is computed from t0, so rounding does not build up over the steps.
            const sim_values now = model.values_at(t0 + n * step);
            for (int i = 28; i < 40; ++i)
                QVERIFY2(at(now, i) > at(before, i), qPrintable(QStringLiteral("index %1 step %2").arg(i).arg(n)));
            // Comparing with the previous sample, not the first, catches a dip between two steps.
            before = now;
        }
        // An hour adds roughly what the load draws: the real energy of L1
        // grows by about its mean active power times one hour.
        const double wh = at(model.values_at(t0 + 3600), 28) - at(model.values_at(t0), 28);
        // Over one hour, watt-hours equal the mean watts, so the limits are 920 and 9504.
        QVERIFY2(wh > 230 * 5 * 0.8 && wh < 240 * 40 * 0.99, qPrintable(QString::number(wh)));
    }

    void repeatable_and_distinct()
    {
        const sim_values a = sim_value_model(1).values_at(t0);
        // A second, freshly built model must agree, so the readings cannot depend on earlier
        // calls.
        QCOMPARE(sim_value_model(1).values_at(t0), a);
        QVERIFY(sim_value_model(2).values_at(t0) != a);           // meters differ
        QVERIFY(sim_value_model(1).values_at(t0 + 120) != a);     // values move
        QVERIFY(at(sim_value_model(1).values_at(t0 + 1800), current) != at(a, current));
        // The low-load channel reads clearly less current.
        const sim_value_model channel_a(9), channel_b(9, true);
        // Both channels share seed 9, so only the flag separates them. The limit of half must hold
        // for each phase at all 60 sampled minutes, not just on average.
        for (double t = t0; t < t0 + 3600; t += 60)
            for (int k = 0; k < 3; ++k)
                QVERIFY(at(channel_b.values_at(t), current + k) < 0.5 * at(channel_a.values_at(t), current + k));
    }
};

// Runs the slots without creating an application object; they need no event loop.
QTEST_APPLESS_MAIN(test_sim_value_model)
#include "test_sim_value_model.moc"
