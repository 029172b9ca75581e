// SPDX-License-Identifier: GPL-3.0-or-later
// What a column holds in a time range, against logs worked out by hand:
// least and greatest with their times, mean, "???" left out, both ends in,
// lines in the file's order when the clock went back, and the energy used
// by a counter that was reset.
#include "logs/range_statistics.h"

#include <QTest>

#include <cmath>

namespace {

constexpr std::size_t v1 = 0;
constexpr std::size_t energy_total = 39;
const float unknown = std::nanf("");

// Lines at the times given, v1 and the total energy as given, the rest 0.
log_data a_log(const std::vector<double>& times, const std::vector<float>& volts, const std::vector<float>& energy)
{
    log_data data;
    data.times = times;
    for (std::size_t q = 0; q < parameter_count; ++q)
        data.values[q].assign(times.size(), 0.0f);
    data.values[v1] = volts;
    data.values[energy_total] = energy;
    data.segment_starts = {0};
    for (std::size_t i = 1; i < times.size(); ++i)
        if (times[i] < times[i - 1])
            data.segment_starts.push_back(i);
    mark_log_gaps(data);
    return data;
}

// A counter reset at 15 s, and a "???" at 10 s.
log_data reset_log()
{
    return a_log({0, 5, 10, 15, 20}, {230, 232, unknown, 228, 231}, {100, 101, 103, 1, 2});
}

// The clock set back after 10 s: 3 s and 8 s come after it in the file.
log_data clock_back_log()
{
    return a_log({0, 5, 10, 3, 8}, {1, 2, 3, 4, 5}, {10, 11, 12, 13, 14});
}

} // namespace

Q_DECLARE_METATYPE(log_data)

class test_range_statistics : public QObject {
    Q_OBJECT
private slots:
    void a_range_of_a_column_data();
    void a_range_of_a_column();
};

void test_range_statistics::a_range_of_a_column_data()
{
    QTest::addColumn<log_data>("data");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("values");
    QTest::addColumn<double>("least");
    QTest::addColumn<double>("least_time");
    QTest::addColumn<double>("greatest");
    QTest::addColumn<double>("greatest_time");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("used");    // NaN: no reading of the counter
    QTest::addColumn<int>("parts");

    // (230 + 232 + 228 + 231) / 4; energy 100..103 and 1..2.
    QTest::newRow("all, with a reset") << reset_log() << 0.0 << 20.0 << 4 << 228.0 << 15.0 << 232.0 << 5.0 << 230.25
                                       << 4.0 << 2;
    QTest::newRow("both ends in, ??? left out") << reset_log() << 5.0 << 15.0 << 2 << 228.0 << 15.0 << 232.0 << 5.0
                                                << 230.0 << 2.0 << 2;
    QTest::newRow("before the reset") << reset_log() << 0.0 << 12.0 << 2 << 230.0 << 0.0 << 232.0 << 5.0 << 231.0
                                      << 3.0 << 1;
    QTest::newRow("only the ???") << reset_log() << 9.0 << 11.0 << 0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 1;
    QTest::newRow("between lines") << reset_log() << 11.0 << 14.0 << 0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0
                                   << std::nan("") << 0;
    // Lines 5 s, 10 s, then 8 s after the clock went back: 2, 3, 5; 11, 12, 14.
    QTest::newRow("clock set back") << clock_back_log() << 4.0 << 10.0 << 3 << 2.0 << 5.0 << 5.0 << 8.0 << 10.0 / 3
                                    << 3.0 << 1;
}

void test_range_statistics::a_range_of_a_column()
{
    QFETCH(log_data, data);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, values);
    QFETCH(double, least);
    QFETCH(double, least_time);
    QFETCH(double, greatest);
    QFETCH(double, greatest_time);
    QFETCH(double, mean);
    QFETCH(double, used);
    QFETCH(int, parts);

    const column_statistics s = range_statistics(data, v1, {from, to});
    QCOMPARE(int(s.values), values);
    if (values > 0) {
        QCOMPARE(double(s.least), least);
        QCOMPARE(s.least_time, least_time);
        QCOMPARE(double(s.greatest), greatest);
        QCOMPARE(s.greatest_time, greatest_time);
        QCOMPARE(s.mean, mean);
    }
    QVERIFY(!s.energy); // a voltage counts nothing up

    const column_statistics counter = range_statistics(data, energy_total, {from, to});
    QVERIFY(counter.energy);
    QCOMPARE(counter.energy->known(), !std::isnan(used));
    if (!std::isnan(used)) {
        QCOMPARE(counter.energy->used, used);
        QCOMPARE(int(counter.energy->parts), parts);
        QCOMPARE(counter.energy->went_back, parts > 1);
    }
}

QTEST_GUILESS_MAIN(test_range_statistics)
#include "test_range_statistics.moc"
