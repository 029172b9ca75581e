// SPDX-License-Identifier: GPL-3.0-or-later
// What a plot of a log is made of: least and greatest values of a stretch,
// the decimation to pixel columns with its gaps, axis steps and marks for
// ranges from seconds to months, zooming and panning within the logs.
#include "logs/axis_ticks.h"
#include "logs/log_decimation.h"
#include "logs/min_max_pyramid.h"
#include "logs/view_range.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const float nan_value = std::numeric_limits<float>::quiet_NaN();

// A log of n lines every `step` seconds from 0, column 0 holding f(i).
template <typename F>
log_data make_log(std::size_t n, double step, F f)
{
    log_data data;
    for (std::size_t i = 0; i < n; ++i) {
        data.times.push_back(double(i) * step);
        data.values[0].push_back(f(i));
    }
    // Only column 0 is filled; the other columns stay empty. The gaps are marked from the times
    // and segment starts as they stand here, so a test that shifts times or sets other segment
    // starts afterwards has to call mark_log_gaps again before it draws.
    data.segment_starts = {0};
    mark_log_gaps(data);
    return data;
}

// No polyline joins two points on either side of the time hole [from, to].
bool crosses(const std::vector<value_polyline>& lines, double from_x, double to_x)
{
    // Both bounds are in pixels, like the points. Callers move them one second into the hole, so
    // that a line joining the very points at its edges is caught: for points at 14995 s and 17000
    // s they ask about 14996 and 16999.
    for (const auto& line : lines)
        for (std::size_t k = 1; k < line.size(); ++k)
            if (line[k - 1].x() <= from_x && line[k].x() >= to_x)
                return true;
    return false;
}

} // namespace

// Qt Test runs a slot ending in _data first and then the slot of the same name once for each row
// it added. The random generators have fixed seeds, so a failing range or step comes back on the
// next run.
class test_log_plotting : public QObject {
    Q_OBJECT
private slots:
    void pyramid_agrees_with_a_plain_search();
    void pyramid_grown_with_its_column_agrees_with_one_made_anew();
    void usual_spacing_is_the_median_step_data();
    void usual_spacing_is_the_median_step();
    void dense_columns_keep_every_peak();
    void sparse_ranges_draw_every_line();
    void no_line_across_a_gap_data();
    void no_line_across_a_gap();
    void segments_are_drawn_apart();
    void value_steps_data();
    void value_steps();
    void value_marks_read_in_the_locale();
    void time_steps_data();
    void time_steps();
    void zoom_and_pan_stay_inside();
    void nearest_line_over_segments();
};

void test_log_plotting::pyramid_agrees_with_a_plain_search()
{
    QRandomGenerator random(7);
    std::vector<float> values(70000);
    for (auto& v : values)
        v = random.bounded(1000) < 50 ? nan_value : float(random.bounded(100000)) / 10.0f - 5000.0f;
    std::fill(values.begin() + 300, values.begin() + 5000, nan_value); // a long stretch of nothing
    const min_max_pyramid pyramid(values);
    for (int round = 0; round < 400; ++round) {
        // The end b is exclusive, so it may equal the size while a may not. After the swap a == b
        // can still happen: a range of no lines, for which the pyramid has to answer with an empty
        // span.
        std::size_t a = random.bounded(quint32(values.size()));
        std::size_t b = random.bounded(quint32(values.size() + 1));
        if (round < 4)
            a = 300 + round, b = 4990 + round; // inside the stretch: nothing
        if (a > b)
            std::swap(a, b);
        // Starting from +infinity and -infinity leaves low > high when the search meets nothing
        // but NaN, and that is how the empty case is told below. A NaN has to be skipped by hand,
        // since no comparison with it holds.
        float low = std::numeric_limits<float>::infinity(), high = -low;
        for (std::size_t i = a; i < b; ++i)
            if (!std::isnan(values[i]))
                low = std::min(low, values[i]), high = std::max(high, values[i]);
        const value_span got = pyramid.span(a, b);
        if (low > high) {
            QVERIFY2(got.empty(), qPrintable(QStringLiteral("%1..%2").arg(a).arg(b)));
        } else {
            QCOMPARE(got.low, low);
            QCOMPARE(got.high, high);
        }
    }
}

void test_log_plotting::pyramid_grown_with_its_column_agrees_with_one_made_anew()
{
    // Grown in steps that end inside, at and across blocks of every level,
    // the column moving as it grows, as a log read part after part does;
    // now and then cut back first (the newest lines shown ahead of their turn).
    QRandomGenerator random(11);
    std::vector<float> values;
    min_max_pyramid grown;
    int round_of_growth = 0;
    for (std::size_t step : {1, 14, 1, 16, 224, 3841, 1, 4096, 17, 65536, 300, 70000, 5, 40000}) {
        // The number of leading values the pyramid has already seen and that still hold. After a
        // cut it must be lowered to what is left, since new values take the place of the old ones:
        // in the third round 15 values are cut to 10, one is added, and extend is told 10 of 11.
        std::size_t unchanged = values.size();
        if (++round_of_growth % 3 == 0) {
            unchanged = values.size() - values.size() / 3;
            values.resize(unchanged);
        }
        for (std::size_t k = 0; k < step; ++k)
            values.push_back(random.bounded(1000) < 30 ? nan_value : float(random.bounded(100000)) / 10.0f);
        // This may move the column to other memory, so whatever the pyramid remembers of the
        // column's place from the last call would be stale. Extend is therefore given the column
        // itself each time.
        values.shrink_to_fit();
        grown.extend(values, unchanged);
        const min_max_pyramid anew(values);
        for (int round = 0; round < 200; ++round) {
            std::size_t a = random.bounded(quint32(values.size()));
            std::size_t b = random.bounded(quint32(values.size() + 1));
            if (a > b)
                std::swap(a, b);
            // The first round takes the whole column, so the newest and partly filled blocks are
            // looked at in every step of growth, which random ranges could miss.
            if (round == 0)
                a = 0, b = values.size();
            const value_span want = anew.span(a, b);
            const value_span got = grown.span(a, b);
            QCOMPARE(got.empty(), want.empty());
            if (!want.empty()) {
                QCOMPARE(got.low, want.low);
                QCOMPARE(got.high, want.high);
            }
        }
    }
    // Another column altogether: worked out whole.
    values.resize(1000);
    // The column is now far shorter than what the pyramid covered, and 0 says that none of it is
    // kept. With 5 everywhere, a block left over from the old values, which lie between 0 and
    // 9999.9, would show as another low or high.
    std::fill(values.begin(), values.end(), 5.0f);
    grown.extend(values, 0);
    QCOMPARE(grown.span(0, values.size()).low, 5.0f);
    QCOMPARE(grown.span(0, values.size()).high, 5.0f);
}

void test_log_plotting::usual_spacing_is_the_median_step_data()
{
    QTest::addColumn<int>("distinct");
    QTest::addColumn<int>("lines");
    QTest::newRow("one step") << 1 << 1000;
    QTest::newRow("a few steps") << 3 << 2001;
    QTest::newRow("steps told apart in a table") << 4000 << 20000;
    QTest::newRow("too many for a table") << 20000 << 30001;
    QTest::newRow("two lines") << 1 << 2;
    QTest::newRow("one line") << 1 << 1;
}

void test_log_plotting::usual_spacing_is_the_median_step()
{
    QFETCH(int, distinct);
    QFETCH(int, lines);
    // Steps drawn from `distinct` values, some lines at the same time or back.
    QRandomGenerator random(quint32(distinct * 7 + lines));
    log_data data;
    double t = 1000;
    std::vector<double> steps;
    for (int k = 0; k < lines; ++k) {
        data.times.push_back(t);
        // About one step in 20 goes back 3 s and one in 30 of the rest stands still. The others
        // are multiples of a quarter second, 5.0, 5.25 and 5.5 for three distinct ones, which a
        // double holds exactly, so adding them up to times and subtracting again loses nothing.
        const double step = random.bounded(20) == 0 ? -3.0 : random.bounded(30) == 0 ? 0.0
                                                                                     : 5.0 + 0.25 * random.bounded(distinct);
        // Steps back or of zero have no part in the usual spacing, and the step drawn after the
        // last line leads to no line, so the log can't know it.
        if (k + 1 < lines && step > 0)
            steps.push_back(step);
        t += step;
    }
    data.segment_starts = {0};
    mark_log_gaps(data);
    double median = 0;
    if (!steps.empty()) {
        std::sort(steps.begin(), steps.end());
        // With an even number of steps this is the upper of the two middle ones: of four steps,
        // the one at index 2. typical_interval must pick the same one, and be 0 when no step goes
        // forward, as with a single line.
        median = steps[steps.size() / 2];
    }
    QCOMPARE(data.typical_interval, median);
}

void test_log_plotting::dense_columns_keep_every_peak()
{
    // 100 000 lines on 200 pixel columns: a single spike must survive.
    log_data data = make_log(100000, 5, [](std::size_t i) { return i == 61234 ? 500.0f : 230.0f + float(i % 7); });
    const min_max_pyramid pyramid(data.values[0]);
    const log_column_view view{&data, 0, &pyramid};
    const time_range all{0, data.times.back()};
    const auto lines = decimate_column(view, all, 200);
    QCOMPARE(lines.size(), std::size_t(1));
    QVERIFY2(lines[0].size() <= 200 * 4 + 2, qPrintable(QString::number(lines[0].size())));
    double highest = 0, lowest = 1e9;
    for (const QPointF& p : lines[0]) {
        QVERIFY(p.x() >= 0 && p.x() <= 200);
        highest = std::max(highest, p.y());
        lowest = std::min(lowest, p.y());
    }
    QCOMPARE(highest, 500.0);
    QCOMPARE(lowest, 230.0);
    const value_span span = column_span_in(view, all);
    QCOMPARE(span.high, 500.0f);
    QCOMPARE(span.low, 230.0f);
    // Zoomed away from the spike it is gone.
    QCOMPARE(column_span_in(view, {0, 60000 * 5}).high, 236.0f);
}

void test_log_plotting::sparse_ranges_draw_every_line()
{
    log_data data = make_log(1000, 10, [](std::size_t i) { return float(i); });
    const min_max_pyramid pyramid(data.values[0]);
    // Lines 100..120 inside [1000, 1200): 20 lines, plus one beyond each end.
    const auto lines = decimate_column({&data, 0, &pyramid}, {1000, 1200}, 400);
    QCOMPARE(lines.size(), std::size_t(1));
    QCOMPARE(lines[0].size(), std::size_t(22));
    QCOMPARE(lines[0].front(), QPointF(-20, 99));
    QCOMPARE(lines[0][1], QPointF(0, 100));
    QCOMPARE(lines[0].back(), QPointF(400, 120));
}

void test_log_plotting::no_line_across_a_gap_data()
{
    QTest::addColumn<int>("columns");
    QTest::newRow("every line drawn") << 20000;
    QTest::newRow("decimated to pixel columns") << 300;
}

void test_log_plotting::no_line_across_a_gap()
{
    QFETCH(int, columns);
    // Lines every 5 s; 2000 s of lines missing after line 3000; "???" in 5000..5100.
    log_data data = make_log(10000, 5, [](std::size_t i) { return i >= 5000 && i < 5100 ? nan_value : 230.0f; });
    for (std::size_t i = 3000; i < data.size(); ++i)
        data.times[i] += 2000;
    mark_log_gaps(data);
    const min_max_pyramid pyramid(data.values[0]);
    const time_range all{0, data.times.back()};
    const auto lines = decimate_column({&data, 0, &pyramid}, all, columns);
    const double per_second = columns / all.span();
    QCOMPARE(lines.size(), std::size_t(3));
    QVERIFY(!crosses(lines, (2999 * 5 + 1) * per_second, (3000 * 5 + 2000 - 1) * per_second));
    QVERIFY(!crosses(lines, (4999 * 5 + 2000 + 1) * per_second, (5100 * 5 + 2000 - 1) * per_second));
}

void test_log_plotting::segments_are_drawn_apart()
{
    // The clock went back an hour: the second segment lies over the first.
    log_data data = make_log(4000, 5, [](std::size_t i) { return float(i < 2000 ? 1 : 2); });
    for (std::size_t i = 2000; i < data.size(); ++i)
        data.times[i] -= 3600;
    // The second segment starts at 10000 - 3600 = 6400 s while the first runs to 9995 s, so the
    // times as a whole are not sorted. A search by time works within one segment at a time.
    data.segment_starts = {0, 2000};
    mark_log_gaps(data);
    const min_max_pyramid pyramid(data.values[0]);
    QCOMPARE(data.first_time(), 0.0);
    QCOMPARE(data.last_time(), 3999 * 5.0 - 3600);
    for (int columns : {100, 100000}) {
        const auto lines = decimate_column({&data, 0, &pyramid}, {0, data.last_time()}, columns);
        QCOMPARE(lines.size(), std::size_t(2));
        for (const auto& line : lines)
            for (const QPointF& p : line)
                QCOMPARE(p.y(), line.front().y()); // never a line from one segment to the other
    }
}

void test_log_plotting::value_steps_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<int>("max_ticks");
    QTest::addColumn<double>("step");
    QTest::addColumn<QStringList>("texts");
    // The step is the span divided by max_ticks, rounded up to 1, 2 or 5 times a power of ten: 7.6
    // / 5 = 1.52 gives 2. The limit is on steps, not marks, so ten over five steps has six marks.
    QTest::newRow("mains voltage") << 226.3 << 233.9 << 5 << 2.0 << QStringList{"228", "230", "232"};
    QTest::newRow("exactly five steps") << 0.0 << 10.0 << 5 << 2.0 << QStringList{"0", "2", "4", "6", "8", "10"};
    QTest::newRow("power factor") << 0.81 << 0.99 << 4 << 0.05
                                  << QStringList{"0.85", "0.90", "0.95"};
    QTest::newRow("across zero") << -3.2 << 4.1 << 3 << 5.0 << QStringList{"0"};
    // Marks take as many decimals as the step needs, hence "50.00". The last one lies right on the
    // end of the range and must not be lost to rounding, as 0.02 has no exact double.
    QTest::newRow("frequency") << 49.95 << 50.06 << 6 << 0.02
                               << QStringList{"49.96", "49.98", "50.00", "50.02", "50.04", "50.06"};
    QTest::newRow("energy counter") << 123400.0 << 987600.0 << 5 << 200000.0
                                    << QStringList{"200000", "400000", "600000", "800000"};
    QTest::newRow("tiny") << 0.0 << 0.0007 << 7 << 0.0001
                          << QStringList{"0.0000", "0.0001", "0.0002", "0.0003", "0.0004", "0.0005", "0.0006", "0.0007"};
}

void test_log_plotting::value_steps()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(int, max_ticks);
    QFETCH(double, step);
    QFETCH(QStringList, texts);
    QCOMPARE(value_step(high - low, max_ticks), step);
    QStringList got;
    for (const auto& tick : value_ticks(low, high, max_ticks, QLocale::c()))
        got << tick.text;
    QCOMPARE(got, texts);
}

void test_log_plotting::value_marks_read_in_the_locale()
{
    const auto ticks = value_ticks(0.81, 0.99, 4, QLocale(QLocale::German));
    QCOMPARE(ticks.front().text, QStringLiteral("0,85"));
    QCOMPARE(ticks.front().at, 0.85);
}

void test_log_plotting::time_steps_data()
{
    QTest::addColumn<double>("span");
    QTest::addColumn<double>("step");
    QTest::addColumn<QString>("first_time");
    QTest::addColumn<QString>("first_date");
    const double minute = 60, hour = 3600, day = 86400;
    // From 21 Dec 2026 09:59:59 plus the span, with 8 steps at most. Day steps
    // fall on multiples of the step counted from 1 Jan 1970.
    QTest::newRow("40 s") << 40.0 << 5.0 << "10:00:00" << "21 Dec 2026";
    // The smallest step that needs no more than 8 is taken: 180 / 8 = 22.5 s goes up to 30 s, and
    // 10 min / 8 = 75 s to 2 min. Seconds are written just for steps below a minute.
    QTest::newRow("3 min") << 3 * minute << 30.0 << "10:00:00" << "21 Dec 2026";
    QTest::newRow("10 min") << 10 * minute << 2 * minute << "10:00" << "21 Dec 2026";
    QTest::newRow("2 h") << 2 * hour << 15 * minute << "10:00" << "21 Dec 2026";
    QTest::newRow("1 day") << day << 3 * hour << "12:00" << "21 Dec 2026";
    QTest::newRow("1 week") << 7 * day << day << "22 Dec 2026" << "";
    // Marks of whole days carry the date in `time` and leave `date` empty. 21 Dec 2026 is day
    // 20808 since 1970; the next multiple of 5 is 20810, 23 Dec, and the next of 50 is 20850, 1
    // Feb.
    QTest::newRow("30 days") << 30 * day << 5 * day << "23 Dec 2026" << "";
    QTest::newRow("a year") << 365 * day << 50 * day << "1 Feb 2027" << "";
}

void test_log_plotting::time_steps()
{
    QFETCH(double, span);
    QFETCH(double, step);
    QFETCH(QString, first_time);
    QFETCH(QString, first_date);
    const double from = 1797847199; // 21 Dec 2026 09:59:59 as wall-clock seconds
    const time_ticks ticks = make_time_ticks(from, from + span, 8, QLocale::c());
    QCOMPARE(ticks.step, step);
    QVERIFY(!ticks.ticks.empty() && ticks.ticks.size() <= 9);
    QCOMPARE(ticks.ticks.front().time, first_time);
    QCOMPARE(ticks.ticks.front().date, first_date);
    for (std::size_t k = 1; k < ticks.ticks.size(); ++k)
        QCOMPARE(ticks.ticks[k].at - ticks.ticks[k - 1].at, step);
    QVERIFY(ticks.ticks.back().at <= from + span);
}

void test_log_plotting::zoom_and_pan_stay_inside()
{
    const time_range all{1000, 2000};
    // The time under the pointer stays where it is.
    QCOMPARE(zoom_range({1000, 2000}, 0.5, 1200, all, 10), (time_range{1100, 1600}));
    // Four times wider around 1200 would be 800 to 2800, which is cut to the whole log. In the
    // next case the range is already at the least span of 10 and stays as it is.
    QCOMPARE(zoom_range({1100, 1600}, 4, 1200, all, 10), all);
    QCOMPARE(zoom_range({1100, 1110}, 0.5, 1105, all, 10), (time_range{1100, 1110}));
    // Panning stops at the end of the log and keeps the width of 500, rather than cutting the
    // range short.
    QCOMPARE(pan_range({1100, 1600}, 1000, all), (time_range{1500, 2000}));
    QCOMPARE(pan_range({1100, 1600}, -1000, all), (time_range{1000, 1500}));
}

void test_log_plotting::nearest_line_over_segments()
{
    log_data data;
    data.times = {100, 110, 120, 50, 60};
    for (auto& column : data.values)
        column.assign(5, 1);
    data.segment_starts = {0, 3};
    mark_log_gaps(data);
    QCOMPARE(nearest_line(data, 104), std::optional<std::size_t>(0));
    // Index 4 lies in the second segment, whose times are all below those of the first, so a
    // binary search over the whole list would go wrong. For the same reason 1000 gives index 2,
    // the latest time, and not the last line.
    QCOMPARE(nearest_line(data, 58), std::optional<std::size_t>(4));
    QCOMPARE(nearest_line(data, 1000), std::optional<std::size_t>(2));
    QCOMPARE(nearest_line(log_data{}, 5), std::nullopt);
}

QTEST_GUILESS_MAIN(test_log_plotting)
#include "test_log_plotting.moc"
