// SPDX-License-Identifier: GPL-3.0-or-later
// The report's figures on logs made for them, the answers worked out by hand
// here: the interval and the gaps, energy with a counter reset and per day,
// 15-minute demand windows with too few lines, 10-minute voltage means against
// the ±10 % and +10 % / -15 % limits over a week, unbalance, frequency at a
// 60 Hz site, and the table for machine use.
#include "logs/report_figures.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <numbers>

namespace {

const float unknown = std::numeric_limits<float>::quiet_NaN();

double at(const QDate& date, const QTime& time = QTime(0, 0))
{
    return double(QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch());
}

// Monday 4 January 2027, midnight.
const double monday = at(QDate(2027, 1, 4));

using line_filler = std::function<void(std::size_t line, double t, std::array<float, parameter_count>& values)>;

// n lines every `step` seconds from `start`; every value 230 V, 400 V, 50 Hz,
// 10 kW, .9 unless the filler says otherwise.
log_data make_log(double start, double step, std::size_t n, const line_filler& fill = {})
{
    log_data data;
    data.name = QStringLiteral("test");
    for (std::size_t i = 0; i < n; ++i) {
        const double t = start + step * double(i);
        std::array<float, parameter_count> values{};
        for (std::size_t c = 0; c < 3; ++c)
            values[c] = 230;
        for (std::size_t c = 3; c < 6; ++c)
            values[c] = 400;
        values[active_power_total_column] = 10;
        values[power_factor_total_column] = 0.9f;
        for (std::size_t c = 25; c < 28; ++c)
            values[c] = 50;
        if (fill)
            fill(i, t, values);
        data.times.push_back(t);
        for (std::size_t c = 0; c < parameter_count; ++c)
            data.values[c].push_back(values[c]);
    }
    data.segment_starts = {0};
    mark_log_gaps(data);
    return data;
}

// The unbalance from the symmetrical components of the triangle the three
// line voltages make: |negative| / |positive| sequence, in per cent.
double unbalance_by_components(double u12, double u23, double u31)
{
    using complex = std::complex<double>;
    // The angle between the sides U12 and U23, opposite U31.
    const double gamma = std::acos((u12 * u12 + u23 * u23 - u31 * u31) / (2 * u12 * u23));
    // Walking round the triangle (U12 + U23 + U31 = 0), U23 turns by pi - gamma;
    // clockwise, so that equal voltages make a positive sequence.
    const complex v12(u12, 0);
    const complex v23 = std::polar(u23, -(std::numbers::pi - gamma));
    const complex v31 = -(v12 + v23);
    const complex a = std::polar(1.0, 2 * std::numbers::pi / 3);
    const complex positive = (v12 + a * v23 + a * a * v31) / 3.0;
    const complex negative = (v12 + a * a * v23 + a * v31) / 3.0;
    return 100 * std::abs(negative) / std::abs(positive);
}

} // namespace

class test_report_figures : public QObject {
    Q_OBJECT
private slots:
    // 5 s lines, a hole of 60 s (a gap), a step of 10 s (two intervals: not a
    // gap), the clock set back once (neither), 40 values "???".
    void interval_gaps_and_missing_values()
    {
        log_data data = make_log(monday, 5, 120, [](std::size_t i, double, auto& values) {
            if (i < 40)
                values[7] = unknown;
        });
        for (std::size_t i = 100; i < 120; ++i)
            data.times[i] += 55; // line 99 -> 100: 60 s
        for (std::size_t i = 110; i < 120; ++i)
            data.times[i] += 5; // line 109 -> 110: 10 s
        mark_log_gaps(data);
        const log_coverage c = coverage_of(data);
        QCOMPARE(c.lines, std::size_t(120));
        QCOMPARE(c.interval, 5.0);
        QCOMPARE(c.gaps, std::size_t(1));
        QCOMPARE(c.gap_seconds, 60.0);
        QCOMPARE(c.first_time, monday);
        QCOMPARE(c.last_time, monday + 119 * 5 + 60);
        QCOMPARE(c.missing_share, 40.0 / (120 * 40));
    }

    // Hourly lines over midnight: real energy total 100, 102 | 103, 0 (reset), 4.
    void energy_with_a_reset_and_per_day()
    {
        const std::array<float, 5> total{100, 102, 103, 0, 4};
        const std::array<float, 5> l1{10, 11, 12, 13, 14};
        const log_data data = make_log(at(QDate(2027, 1, 4), QTime(22, 0)), 3600, 5, [&](std::size_t i, double, auto& v) {
            v[energy_column(0, total_phase)] = total[i];
            v[energy_column(0, 0)] = l1[i];
            v[energy_column(2, total_phase)] = unknown; // the apparent counter never read
        });
        const energy_figures e = energy_figures_of(data);
        // (103 - 100) + (4 - 0)
        QCOMPARE(e.counters[0][total_phase].used, 7.0);
        QVERIFY(e.counters[0][total_phase].went_back);
        QCOMPARE(e.counters[0][total_phase].parts, std::size_t(2));
        QCOMPARE(e.counters[0][0].used, 4.0);
        QVERIFY(!e.counters[0][0].went_back);
        QVERIFY(!e.counters[2][total_phase].known());
        QCOMPARE(e.days.size(), std::size_t(2));
        QCOMPARE(e.days[0].day, day_of(at(QDate(2027, 1, 4))));
        QCOMPARE(e.days[0].totals[0].used, 2.0);              // 100 -> 102
        QCOMPARE(e.days[1].totals[0].used, 5.0);              // 102 -> 103, then 0 -> 4
        QVERIFY(e.days[1].totals[0].went_back);
        QVERIFY(!e.days[0].totals[0].went_back);
    }

    // One-minute lines: a window expects 15, counts with 10 or more.
    void demand_windows_need_two_thirds_of_their_lines()
    {
        // 10:00 window 15 lines of 10 kW at PF .8; 10:15 15 lines of 20 kW at .9;
        // 10:30 10 lines of 15 kW (5 unknown) at .7; 10:45 9 lines of 100 kW (6 unknown).
        const double ten = at(QDate(2027, 1, 5), QTime(10, 0));
        const log_data data = make_log(ten, 60, 60, [](std::size_t i, double, auto& v) {
            const std::size_t window = i / 15, in_window = i % 15;
            const std::array<float, 4> power{10, 20, 15, 100};
            const std::array<float, 4> factor{0.8f, 0.9f, 0.7f, 0.5f};
            v[active_power_total_column] = power[window];
            v[power_factor_total_column] = factor[window];
            if ((window == 2 && in_window >= 10) || (window == 3 && in_window >= 9))
                v[active_power_total_column] = unknown;
        });
        const peak_demand peak = peak_demand_of(data, 60);
        QCOMPARE(peak.windows, std::size_t(4));
        QCOMPARE(peak.valid_windows, std::size_t(3));
        QCOMPARE(peak.highest.size(), std::size_t(3));
        QCOMPARE(peak.highest[0].mean_power, 20.0);
        QCOMPARE(peak.highest[0].start, ten + 900);
        QCOMPARE(float(peak.highest[0].mean_power_factor), 0.9f);
        QCOMPARE(peak.highest[1].mean_power, 15.0);
        QCOMPARE(peak.highest[1].start, ten + 1800);
        QCOMPARE(peak.highest[1].lines, std::size_t(10));
        QCOMPARE(peak.highest[2].mean_power, 10.0);
        QCOMPARE(peak.highest[2].start, ten);
    }

    // Windows are aligned to the clock, not to the first line: lines from
    // 10:07 fill the 10:00 window only half.
    void windows_are_aligned_to_the_clock()
    {
        const double start = at(QDate(2027, 1, 5), QTime(10, 7));
        std::vector<double> times;
        std::vector<float> values;
        for (int i = 0; i < 23; ++i) { // 10:07 .. 10:29
            times.push_back(start + 60 * i);
            values.push_back(float(i));
        }
        const auto windows = clock_window_means(times, values, 900, 60);
        QCOMPARE(windows.size(), std::size_t(2));
        QCOMPARE(windows[0].start, at(QDate(2027, 1, 5), QTime(10, 0)));
        QCOMPARE(windows[0].lines, std::size_t(8));  // 10:07 .. 10:14
        QVERIFY(!windows[0].valid);
        QCOMPARE(windows[1].lines, std::size_t(15)); // 10:15 .. 10:29
        QCOMPARE(windows[1].mean, (8.0 + 22.0) / 2);
        QVERIFY(windows[1].valid);
    }

    void week_of_ten_minute_means_data()
    {
        QTest::addColumn<int>("low_l2");     // 10-minute means of L2 at `low_volts`
        QTest::addColumn<float>("low_volts");
        QTest::addColumn<int>("high_l1");    // means of L1 at 254 V (+10.4 %)
        QTest::addColumn<int>("n1_l2");
        QTest::addColumn<int>("n2_l2");
        QTest::addColumn<QString>("verdict");

        // A week at one-minute lines: 1008 ten-minute means per phase.
        // 30 / 1008 = 3.0 % between -10 % and -15 %: within.
        QTest::newRow("3 % low on L2") << 30 << 200.0f << 0 << 30 << 0
                                       << "within the ±10 % limit for 95 % of 10-minute means";
        // 60 / 1008 = 5.95 %: fails, shown as 6.0 %.
        QTest::newRow("6 % low on L2") << 60 << 200.0f << 0 << 60 << 0
                                       << "fails the ±10 % limit for 95 % of 10-minute means: L2 (6.0 % outside)";
        // One mean above +10 %: N2 > 0 fails, however few.
        QTest::newRow("one above +10 % on L1") << 0 << 200.0f << 1 << 0 << 0
                                               << "fails the ±10 % limit for 95 % of 10-minute means: L1 (0.1 % outside)";
        // 3 % below -15 % fails by N2.
        QTest::newRow("3 % below -15 % on L2") << 30 << 190.0f << 0 << 30 << 30
                                               << "fails the ±10 % limit for 95 % of 10-minute means: L2 (3.0 % outside)";
        // Exactly -10 % (207 V) is within.
        QTest::newRow("on the limit") << 100 << 207.0f << 0 << 0 << 0
                                      << "within the ±10 % limit for 95 % of 10-minute means";
        QTest::newRow("two phases fail") << 60 << 200.0f << 1 << 60 << 0
                                         << "fails the ±10 % limit for 95 % of 10-minute means: L1 (0.1 % outside), "
                                            "L2 (6.0 % outside)";
    }

    void week_of_ten_minute_means()
    {
        QFETCH(int, low_l2);
        QFETCH(float, low_volts);
        QFETCH(int, high_l1);
        QFETCH(int, n1_l2);
        QFETCH(int, n2_l2);
        QFETCH(QString, verdict);

        // Every 16th window of L2 low, from the first; window 5 of L1 high.
        const log_data data = make_log(monday, 60, 7 * 24 * 60, [&](std::size_t i, double, auto& v) {
            const std::size_t window = i / 10;
            if (window % 16 == 0 && int(window / 16) < low_l2)
                v[1] = low_volts;
            if (high_l1 > 0 && window == 5)
                v[0] = 254;
        });
        const voltage_figures f = voltage_figures_of(data, phase_voltage_first_column, 230, 60);
        for (const limit_count& c : f.whole)
            QCOMPARE(c.n, std::size_t(1008));
        QCOMPARE(int(f.whole[1].n1), n1_l2);
        QCOMPARE(int(f.whole[1].n2), n2_l2);
        QCOMPARE(int(f.whole[0].n1), high_l1);
        QCOMPARE(int(f.whole[0].n2), high_l1);
        QCOMPARE(f.whole[2].n1, std::size_t(0));
        if (high_l1 > 0) {
            QCOMPARE(f.whole[0].worst_start, monday + 5 * 600);
            QCOMPARE(f.whole[0].worst_mean, 254.0);
        }
        QVERIFY(f.weeks.empty()); // one calendar week
        QCOMPARE(voltage_verdict(f.whole, {QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3")}, QLocale::c()),
                 verdict);
    }

    // A window with too few lines is not a mean: a low hour half logged does not count.
    void voltage_means_need_two_thirds_of_their_lines()
    {
        // 5 s lines, 120 expected per window; window 1 has 79 of them at 150 V.
        log_data data = make_log(monday, 5, 360, [](std::size_t i, double, auto& v) {
            if (i >= 120 && i < 240)
                v[0] = i < 199 ? 150 : unknown;
        });
        const voltage_figures f = voltage_figures_of(data, phase_voltage_first_column, 230, 5);
        QCOMPARE(f.whole[0].n, std::size_t(2));
        QCOMPARE(f.whole[0].n1, std::size_t(0));
        QCOMPARE(f.whole[1].n, std::size_t(3));
        QCOMPARE(f.readings[0].least, 150.0);
        QCOMPARE(f.readings[0].greatest, 230.0);
        QCOMPARE(f.readings[0].readings, std::size_t(240 + 79));
        QCOMPARE(f.readings[0].mean, (240 * 230.0 + 79 * 150.0) / (240 + 79));
    }

    // Sunday noon to Monday noon: two calendar weeks of 72 means each.
    void counted_per_calendar_week()
    {
        const double sunday_noon = at(QDate(2027, 1, 10), QTime(12, 0));
        const log_data data = make_log(sunday_noon, 60, 24 * 60, [&](std::size_t, double t, auto& v) {
            if (t >= at(QDate(2027, 1, 11)) && t < at(QDate(2027, 1, 11), QTime(1, 0)))
                v[2] = 260; // six means on L3 in the second week
        });
        const voltage_figures f = voltage_figures_of(data, phase_voltage_first_column, 230, 60);
        QCOMPARE(f.weeks.size(), std::size_t(2));
        QCOMPARE(f.weeks[0].first_day, day_of(monday));
        QCOMPARE(f.weeks[1].first_day, day_of(at(QDate(2027, 1, 11))));
        QCOMPARE(f.weeks[0].phases[2].n, std::size_t(72));
        QCOMPARE(f.weeks[0].phases[2].n2, std::size_t(0));
        QCOMPARE(f.weeks[1].phases[2].n, std::size_t(72));
        QCOMPARE(f.weeks[1].phases[2].n1, std::size_t(6));
        QCOMPARE(f.weeks[1].phases[2].n2, std::size_t(6));
        QCOMPARE(f.whole[2].n, std::size_t(144));
    }

    // Line voltages go against sqrt(3) x nominal: 400 V is +0.4 % of 398.4 V, 440 V is +10.4 %.
    void line_voltages_against_root_three_nominal()
    {
        const log_data data = make_log(monday, 60, 60, [](std::size_t i, double, auto& v) {
            if (i < 10)
                v[4] = 440;
        });
        const report_figures f = report_figures_of(data, {});
        QCOMPARE(f.line_voltages.nominal, 230 * std::sqrt(3.0));
        QCOMPARE(f.line_voltages.whole[0].n1, std::size_t(0));
        QCOMPARE(f.line_voltages.whole[1].n2, std::size_t(1));
        QCOMPARE(f.phase_voltages.whole[0].n, std::size_t(6));
    }

    void unbalance_of_three_line_voltages_data()
    {
        QTest::addColumn<float>("u12");
        QTest::addColumn<float>("u23");
        QTest::addColumn<float>("u31");
        QTest::newRow("balanced") << 400.0f << 400.0f << 400.0f;
        QTest::newRow("one low") << 400.0f << 400.0f << 380.0f;
        QTest::newRow("all differ") << 410.0f << 395.0f << 385.0f;
        QTest::newRow("far off") << 400.0f << 300.0f << 200.0f;
    }

    void unbalance_of_three_line_voltages()
    {
        QFETCH(float, u12);
        QFETCH(float, u23);
        QFETCH(float, u31);
        const double expected = unbalance_by_components(u12, u23, u31);
        QVERIFY2(std::abs(voltage_unbalance(u12, u23, u31) - expected) < 1e-3,
                 qPrintable(QStringLiteral("%1 against %2").arg(voltage_unbalance(u12, u23, u31)).arg(expected)));
    }

    void unbalance_unknown_without_voltages()
    {
        QVERIFY(std::isnan(voltage_unbalance(unknown, 400, 400)));
        QVERIFY(std::isnan(voltage_unbalance(0, 0, 0)));
        // One line voltage gone: as unbalanced as it gets.
        QCOMPARE(voltage_unbalance(400, 400, 0), 100.0f);
    }

    // Twenty 10-minute means: 19 balanced, one at (400, 400, 380); the 95th
    // percentile (the 19th of 20) is 0, the greatest that one.
    void unbalance_means_greatest_and_95th_percentile()
    {
        const log_data data = make_log(monday, 60, 200, [](std::size_t i, double, auto& v) {
            if (i >= 50 && i < 60)
                v[5] = 380;
        });
        const unbalance_figures u = unbalance_figures_of(data, 60);
        QCOMPARE(u.n, std::size_t(20));
        QVERIFY(std::abs(u.greatest - unbalance_by_components(400, 400, 380)) < 1e-3);
        QCOMPARE(u.greatest_start, monday + 5 * 600);
        QCOMPARE(u.percentile_95, 0.0);
        QVERIFY(u.within_limit());
    }

    void frequency_shares_data()
    {
        QTest::addColumn<double>("nominal");
        QTest::addColumn<double>("within_1");
        QTest::addColumn<double>("within_4_6");
        // 59.5 within 1 %; 60.7 within +4 %; 62.4 on +4 %; 56.0 beyond -6 % (56.4).
        QTest::newRow("60 Hz site") << 60.0 << 0.25 << 0.75;
        // Against 50 Hz none is within +4 % (52 Hz).
        QTest::newRow("same readings at 50 Hz") << 50.0 << 0.0 << 0.0;
    }

    void frequency_shares()
    {
        QFETCH(double, nominal);
        QFETCH(double, within_1);
        QFETCH(double, within_4_6);
        const std::array<float, 5> readings{59.5f, 60.7f, 62.4f, 56.0f, unknown};
        const log_data data = make_log(monday, 5, 5, [&](std::size_t i, double, auto& v) { v[25] = readings[i]; });
        const frequency_figures f = frequency_figures_of(data, nominal);
        QCOMPARE(f.readings, std::size_t(4));
        QCOMPARE(f.least, double(56.0f));
        QCOMPARE(f.greatest, double(62.4f));
        QCOMPARE(f.share_within_1, within_1);
        QCOMPARE(f.share_within_4_6, within_4_6);
    }

    // A range chosen in the window: its lines alone, the clock set back kept as a segment.
    void lines_between_two_times()
    {
        log_data data = make_log(monday, 60, 10);
        data.times[6] = monday; // the clock went back before line 6
        data.times[7] = monday + 60;
        const log_data part = log_lines_between(data, monday + 60, monday + 300);
        QCOMPARE(part.size(), std::size_t(6)); // lines 1..5 and 7: 0, 6, 8 and 9 are outside
        QCOMPARE(part.segment_starts, (std::vector<std::size_t>{0, 5}));
        QCOMPARE(part.times.front(), monday + 60);
    }

    void table_for_machine_use()
    {
        const log_data data = make_log(monday, 3600, 3, [](std::size_t i, double, auto& v) {
            v[energy_column(0, total_phase)] = 1000.5f + float(i);
        });
        const QString text = QString::fromUtf8(figure_table_csv({{QStringLiteral("a, b.csv"), report_figures_of(data, {})}}));
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.front(), QStringLiteral("file, figure, phase, value, unit"));
        QVERIFY(lines.contains(QStringLiteral("\"a, b.csv\", energy_real, total, 2, KWh")));
        QVERIFY(lines.contains(QStringLiteral("\"a, b.csv\", period_start, , 2027-01-04 00:00:00, ")));
        QVERIFY(lines.contains(QStringLiteral("\"a, b.csv\", frequency_within_1pct, , 100, %")));
        QCOMPARE(lines.back(), QString()); // ends with CR LF
    }
};

QTEST_GUILESS_MAIN(test_report_figures)
#include "test_report_figures.moc"
