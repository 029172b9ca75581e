// SPDX-License-Identifier: GPL-3.0-or-later
// The energy a counter says was used: last minus first, "???" skipped, and a
// counter that went back (reset, replaced meter) summed in parts.
#include "logs/energy_used.h"

#include <QTest>

#include <cmath>

#include <limits>
#include <vector>

namespace {
const float unknown = std::numeric_limits<float>::quiet_NaN();
}

using readings_list = std::vector<float>;
Q_DECLARE_METATYPE(readings_list)

class test_energy_used : public QObject {
    Q_OBJECT
private slots:
    void counters_data()
    {
        QTest::addColumn<readings_list>("readings");
        QTest::addColumn<double>("used");
        QTest::addColumn<bool>("went_back");
        QTest::addColumn<int>("parts");
        QTest::addColumn<int>("first"); // index of the first reading taken, -1 for none
        QTest::addColumn<int>("last");

        QTest::newRow("steady") << readings_list{100, 101.5f, 103, 110} << 10.0 << false << 1 << 0 << 3;
        QTest::newRow("flat") << readings_list{42, 42, 42} << 0.0 << false << 1 << 0 << 2;
        QTest::newRow("unknown at both ends")
            << readings_list{unknown, 100, unknown, 104, unknown} << 4.0 << false << 1 << 1 << 3;
        // Reset to zero: 100 -> 105 is 5, then 0 -> 3 is 3.
        QTest::newRow("reset to zero") << readings_list{100, 105, 0, 3} << 8.0 << true << 2 << 0 << 3;
        // Replaced by a meter that had counted more: it does not go back, so it
        // cannot be told from a jump and counts as used.
        QTest::newRow("jump up") << readings_list{100, 105, 900, 903} << 803.0 << false << 1 << 0 << 3;
        // Replaced by one that had counted less, with "???" around the change.
        QTest::newRow("replaced, lower")
            << readings_list{500, 510, unknown, unknown, 200, 220} << 30.0 << true << 2 << 0 << 5;
        // Two resets: 10 + 2 + 7.
        QTest::newRow("two resets") << readings_list{50, 60, 1, 3, 0.5f, 7.5f} << 19.0 << true << 3 << 0 << 5;
        // A reading taken right after the drop alone is a part of nothing used.
        QTest::newRow("drop at the end") << readings_list{50, 60, 5} << 10.0 << true << 2 << 0 << 2;
        QTest::newRow("single reading") << readings_list{unknown, 77} << 0.0 << false << 1 << 1 << 1;
        QTest::newRow("all unknown") << readings_list{unknown, unknown} << 0.0 << false << 0 << -1 << -1;
        QTest::newRow("empty") << readings_list{} << 0.0 << false << 0 << -1 << -1;
    }

    void counters()
    {
        QFETCH(readings_list, readings);
        QFETCH(double, used);
        QFETCH(bool, went_back);
        QFETCH(int, parts);
        QFETCH(int, first);
        QFETCH(int, last);

        std::vector<double> times;
        for (std::size_t i = 0; i < readings.size(); ++i)
            times.push_back(1000.0 + 5.0 * double(i));
        const energy_used_result result = energy_used(times, readings);

        QCOMPARE(result.used, used);
        QCOMPARE(result.went_back, went_back);
        QCOMPARE(int(result.parts), parts);
        QCOMPARE(result.known(), first >= 0);
        if (first >= 0) {
            QCOMPARE(result.first_time, times[std::size_t(first)]);
            QCOMPARE(result.last_time, times[std::size_t(last)]);
            QCOMPARE(result.first_reading, double(readings[std::size_t(first)]));
            QCOMPARE(result.last_reading, double(readings[std::size_t(last)]));
        }
    }

    // A counter in the millions keeps its last digit: the difference is taken
    // in double, not in the float the log holds.
    void large_counter_keeps_its_digits()
    {
        const std::vector<double> times{0, 5, 10};
        const std::vector<float> readings{1234567.0f, 1234568.0f, 1234570.0f};
        QCOMPARE(energy_used(times, readings).used, 3.0);
    }

    // Above 2^17 a float is 1/128 coarse: the difference is that of the
    // readings as logged (7 significant digits), not of their floats.
    void counter_read_as_logged_data()
    {
        QTest::addColumn<float>("first");
        QTest::addColumn<float>("last");
        QTest::addColumn<double>("used");
        QTest::newRow("123448.3 to 123456.7") << 123448.3f << 123456.7f << 8.4;
        QTest::newRow("9999.999 to 10000.01") << 9999.999f << 10000.01f << 0.011;
        QTest::newRow("1.234567e+07 to 1.234568e+07") << 1.234567e7f << 1.234568e7f << 10.0;
        QTest::newRow("small") << 0.001234567f << 0.002f << 0.000765433;
    }

    void counter_read_as_logged()
    {
        QFETCH(float, first);
        QFETCH(float, last);
        QFETCH(double, used);
        const std::vector<double> times{0, 5};
        const std::vector<float> readings{first, last};
        const energy_used_result result = energy_used(times, readings);
        QVERIFY2(std::abs(result.used - used) < 1e-9 * std::max(1.0, std::abs(used)),
                 qPrintable(QString::number(result.used, 'g', 17)));
        QVERIFY(std::abs(result.last_reading - double(QString::number(last, 'g', 7).toDouble())) < 1e-9);
    }

    // Spans of different lengths are read as far as both go.
    void uneven_lengths_read_the_common_part()
    {
        const std::vector<double> times{0, 5};
        const std::vector<float> readings{10, 12, 50};
        const energy_used_result result = energy_used(times, readings);
        QCOMPARE(result.used, 2.0);
        QCOMPARE(int(result.readings), 2);
    }
};

QTEST_GUILESS_MAIN(test_energy_used)
#include "test_energy_used.moc"
