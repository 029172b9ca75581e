// SPDX-License-Identifier: GPL-3.0-or-later
// The trend graph: what one drawing tick draws, the "Auto" fit, the texts,
// and the surface that keeps its picture.
#include "display/trend_fit.h"
#include "display/trend_plot.h"
#include "display/trend_plot_painter.h"
#include "display/trend_screen.h"
#include "display/trend_texts.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTest>

#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <vector>

using sample_list = std::vector<trend_sample>;
using curve_counts = std::array<int, 6>; // solid red, green, blue; dotted red, green, blue

// These types travel through the test tables as QVariant and need registering first.
// std::array<int, 6> goes in by its alias because the comma in it would split the macro's
// argument.
Q_DECLARE_METATYPE(trend_scales)
Q_DECLARE_METATYPE(trend_plot_options)
Q_DECLARE_METATYPE(sample_list)
Q_DECLARE_METATYPE(curve_counts)
Q_DECLARE_METATYPE(std::optional<trend_fit>)

namespace {

// Oldest first, as they enter the ring.
trend_ring ring_of(const sample_list& samples)
{
    trend_ring ring;
    // Starts from a cleared ring, so ages that the list doesn't reach count as missing: a list of
    // ten samples gives nine segments per curve.
    graph_data_clear(ring);
    for (const auto& s : samples)
        graph_data_add(ring, s);
    return ring;
}

sample_list repeated(int count, const trend_sample& s)
{
    return sample_list(static_cast<std::size_t>(count), s);
}

// Positions 1 to 3 are the voltages of L1 to L3, 4 to 6 their currents. Position 0 is 0 in the
// samples of these tests.
const trend_sample mains{0, 230, 231, 229, 10, 11, 12};

// Turns each text and its position into one string such as "52V@-9,18", so a failed comparison
// shows what moved.
QStringList texts_of(const trend_plot& plot)
{
    QStringList out;
    for (const auto& t : plot.texts)
        out << QStringLiteral("%1@%2,%3").arg(t.text).arg(t.at.x()).arg(t.at.y());
    return out;
}

std::vector<trend_line> axis_lines()
{
    const QColor black(Qt::black);
    // The y axis runs on to -2 and so serves as the tick at x = 0 as well, which is why the x
    // ticks below begin at 20. Order matters: the tests compare the list as a whole, 13 lines in
    // all.
    std::vector<trend_line> lines{{{0, 100}, {0, -2}, black}};
    for (double y : {0, 20, 40, 60, 80, 100})
        lines.push_back({{0, y}, {-2, y}, black});
    lines.push_back({{0, 0}, {100, 0}, black});
    for (double x : {20, 40, 60, 80, 100})
        lines.push_back({{x, 0}, {x, -2}, black});
    return lines;
}

curve_counts count_curves(const trend_plot& plot)
{
    // Keyed by opaque colours. The black axis lines match none of them and are skipped below.
    const std::map<QRgb, int> phase{{0xFFFF0000, 0}, {0xFF00FF00, 1}, {0xFF0000FF, 2}};
    curve_counts counts{};
    for (const auto& line : plot.lines) {
        const auto found = phase.find(line.colour.rgba());
        if (found == phase.end())
            continue;
        const bool dotted = line.style == Qt::DotLine;
        // Solid curves use places 0 to 2 and dotted ones 3 to 5, so a dotted green line counts at
        // 1 + 3 = 4.
        ++counts[static_cast<std::size_t>(found->second + (dotted ? 3 : 0))];
    }
    return counts;
}

// The first three boxes belong to the voltages of L1 to L3, the last three to their currents. All
// are ticked unless a test says otherwise.
trend_plot_options options(bool voltage, bool current, std::array<bool, 6> phases = {1, 1, 1, 1, 1, 1})
{
    return {voltage, current, phases};
}

// Bottom and top of the voltage range, then bottom and top of the current range.
trend_scales scales(float vb, float vt, float cb, float ct)
{
    return {vb, vt, cb, ct, 2};
}

// A step of 20 units along the x axis is 40 s, so one unit is 2 s. A label starts 2 units left of
// its tick; the time of day takes the place at 0.
const QStringList time_and_seconds{QStringLiteral("12:00:00@-1,-3"), QStringLiteral("-40(Sec)@18,-3"),
                                   QStringLiteral("-80(Sec)@38,-3"), QStringLiteral("-120(Sec)@58,-3"),
                                   QStringLiteral("-160(Sec)@78,-3"), QStringLiteral("-200(Sec)@98,-3")};

} // namespace

// The tests up to time_of_day() check computed lines, texts and numbers. The last ones draw on a
// real surface and count pixels.
class test_trend_display : public QObject {
    Q_OBJECT
private slots:
    void empty_ring_draws_axes_and_texts_data();
    void empty_ring_draws_axes_and_texts();
    void curves_data();
    void curves();
    void segment_positions();
    void auto_fit_data();
    void auto_fit();
    void sample_value_data();
    void sample_value();
    void read_out_data();
    void read_out();
    void time_of_day_data();
    void time_of_day();
    void surface_keeps_and_refits_its_picture();
    void a_text_at_the_right_edge_is_drawn_whole_data();
    void a_text_at_the_right_edge_is_drawn_whole();
};

void test_trend_display::empty_ring_draws_axes_and_texts_data()
{
    QTest::addColumn<trend_scales>("ranges");
    QTest::addColumn<trend_plot_options>("shown");
    QTest::addColumn<QStringList>("scale_texts");

    // Six labels divide the range into five equal steps: 260 V gives steps of 52 V. A voltage
    // label sits 2 units below its tick.
    QTest::newRow("defaults, voltage") << trend_scales{} << options(true, false)
                                       << QStringList{"0V@-9,-2",   "52V@-9,18",  "104V@-9,38",
                                                      "156V@-9,58", "208V@-9,78", "260V@-9,98"};
    // With both shown, the labels alternate at each tick, voltage first. The current's label is 4
    // units above the tick, clear of the voltage's 2 below it.
    QTest::newRow("defaults, both") << trend_scales{} << options(true, true)
                                    << QStringList{"0V@-9,-2",   "0A@-9,4",    "52V@-9,18",  "40A@-9,24",
                                                   "104V@-9,38", "80A@-9,44",  "156V@-9,58", "120A@-9,64",
                                                   "208V@-9,78", "160A@-9,84", "260V@-9,98", "200A@-9,104"};
    QTest::newRow("neither") << trend_scales{} << options(false, false) << QStringList{};
    // -49.4 and -47.6 round to the nearer whole number.
    QTest::newRow("current, negative offset") << scales(0, 260, -50, -47) << options(false, true)
                                              << QStringList{"-50A@-9,4",  "-49A@-9,24", "-49A@-9,44",
                                                             "-48A@-9,64", "-48A@-9,84", "-47A@-9,104"};
    // The labels start from the bottom of the range, not from 0: 100 V plus steps of 60 V.
    QTest::newRow("voltage, moved") << scales(100, 400, 0, 200) << options(true, false)
                                    << QStringList{"100V@-9,-2", "160V@-9,18", "220V@-9,38",
                                                   "280V@-9,58", "340V@-9,78", "400V@-9,98"};
}

void test_trend_display::empty_ring_draws_axes_and_texts()
{
    QFETCH(trend_scales, ranges);
    QFETCH(trend_plot_options, shown);
    QFETCH(QStringList, scale_texts);

    trend_ring ring;
    // The ring must be cleared before it is drawn, here to have no samples at all.
    graph_data_clear(ring);
    const trend_plot plot = build_trend_plot(ring, ranges, shown, QStringLiteral("12:00:00"), QLocale::c());
    // Exact equality shows that a ring without samples adds no curve segment to the axes.
    QCOMPARE(plot.lines, axis_lines());
    // The scale labels come before the time labels, and the comparison depends on that order.
    QCOMPARE(texts_of(plot), scale_texts + time_and_seconds);
}

void test_trend_display::curves_data()
{
    QTest::addColumn<sample_list>("samples");
    QTest::addColumn<trend_plot_options>("shown");
    QTest::addColumn<curve_counts>("expected");

    // A full ring joins its neighbouring samples by one segment fewer than it has samples, hence
    // the 99 per curve.
    const sample_list full = repeated(trend_length, mains);
    // Age 0 is the newest sample, which is the last in the list. In a list of 100, age 5 is
    // element 94.
    auto with = [&](std::size_t age, std::size_t channel, float value) {
        sample_list s = full;
        s[s.size() - 1 - age][channel] = value;
        return s;
    };

    QTest::newRow("voltages") << full << options(true, false) << curve_counts{99, 99, 99, 0, 0, 0};
    QTest::newRow("voltages and currents") << full << options(true, true) << curve_counts{99, 99, 99, 99, 99, 99};
    QTest::newRow("currents only") << full << options(false, true) << curve_counts{0, 0, 0, 99, 99, 99};
    QTest::newRow("voltage L2 box off") << full << options(true, true, {1, 0, 1, 1, 1, 1})
                                        << curve_counts{99, 0, 99, 99, 99, 99};
    QTest::newRow("current L3 box off") << full << options(true, true, {1, 1, 1, 1, 1, 0})
                                        << curve_counts{99, 99, 99, 99, 99, 0};
    // The boxes of a quantity count only while the quantity itself is shown: here the currents are
    // off as a whole, and their boxes make no difference.
    QTest::newRow("current boxes do not matter unchecked") << full << options(true, false, {1, 1, 1, 0, 0, 0})
                                                           << curve_counts{99, 99, 99, 0, 0, 0};
    // A gap inside the curve takes away the segments on both sides of it, 99 - 2 = 97. The other
    // curves are not affected.
    QTest::newRow("L2 voltage missing at age 5") << with(5, 2, trend_no_data) << options(true, true)
                                                 << curve_counts{99, 97, 99, 99, 99, 99};
    // At either end of the ring a missing sample touches one segment, so 98 remain.
    QTest::newRow("L1 current missing, newest") << with(0, 4, trend_no_data) << options(true, true)
                                                << curve_counts{99, 99, 99, 98, 99, 99};
    QTest::newRow("L3 voltage missing, oldest") << with(99, 3, trend_no_data) << options(true, true)
                                                << curve_counts{99, 99, 98, 99, 99, 99};
    // The test for a gap is equality with the marker, so a value just above it is drawn like any
    // other.
    QTest::newRow("only exactly 9999 is missing") << with(5, 1, 9999.5f) << options(true, false)
                                                  << curve_counts{99, 99, 99, 0, 0, 0};
    QTest::newRow("ten samples since clearing") << repeated(10, mains) << options(true, true)
                                                << curve_counts{9, 9, 9, 9, 9, 9};
    // One sample has no neighbour to be joined to, so nothing is drawn.
    QTest::newRow("one sample") << repeated(1, mains) << options(true, true) << curve_counts{};
}

void test_trend_display::curves()
{
    QFETCH(sample_list, samples);
    QFETCH(trend_plot_options, shown);
    QFETCH(curve_counts, expected);

    const trend_plot plot = build_trend_plot(ring_of(samples), trend_scales{}, shown, QString(), QLocale::c());
    QCOMPARE(count_curves(plot), expected);
    // count_curves passes over unknown colours. Comparing the total makes sure that nothing but
    // the axes and the counted curves was drawn.
    QCOMPARE(plot.lines.size(), axis_lines().size() + static_cast<std::size_t>(std::accumulate(
                                                          expected.begin(), expected.end(), 0)));
}

void test_trend_display::segment_positions()
{
    // Oldest first: age 2 has L1 230 V, age 1 520 V (off the top, drawn all the
    // same), age 0 130 V; L3 currents 12, 10, 15 A on a 5..25 A range.
    const sample_list samples{{0, 230, 1, 1, 1, 1, 12}, {0, 520, 1, 1, 1, 1, 10}, {0, 130, 1, 1, 1, 1, 15}};
    // x is the age, so the newest sample is at the left. y is the position within the range in
    // percent: 130 of 260 V gives 50, and 15 A on 5..25 A gives (15 - 5) * 100 / 20 = 50.
    const trend_plot plot =
        build_trend_plot(ring_of(samples), scales(0, 260, 5, 25), options(true, true), QString(), QLocale::c());
    // Finds a segment by its colour, style and start. If there is none, the points at (-1, -1)
    // match no expected value and the comparison fails.
    auto segment = [&](QRgb colour, Qt::PenStyle style, double x) {
        for (const auto& line : plot.lines)
            if (line.colour.rgba() == colour && line.style == style && line.from.x() == x)
                return std::make_pair(line.from, line.to);
        return std::make_pair(QPointF(-1, -1), QPointF(-1, -1));
    };
    using points = std::pair<QPointF, QPointF>;
    // 520 V gives 200, twice the height of the graph. The point is not cut to 100, so the line
    // keeps its true slope up to the edge.
    QCOMPARE(segment(0xFFFF0000, Qt::SolidLine, 0), points(QPointF(0, 50), QPointF(1, 200)));
    // The expected value is worked out in float and then widened, because the same sum in double
    // would differ in the last float digits.
    QCOMPARE(segment(0xFFFF0000, Qt::SolidLine, 1),
             points(QPointF(1, 200), QPointF(2, static_cast<double>(230.0f * 100.0f / 260.0f))));
    // 10 A on the 5..25 A range gives 25, and in the next segment 12 A gives 35.
    QCOMPARE(segment(0xFF0000FF, Qt::DotLine, 0), points(QPointF(0, 50), QPointF(1, 25)));
    QCOMPARE(segment(0xFF0000FF, Qt::DotLine, 1), points(QPointF(1, 25), QPointF(2, 35)));
}

void test_trend_display::auto_fit_data()
{
    QTest::addColumn<sample_list>("samples");
    QTest::addColumn<std::optional<trend_fit>>("expected");

    // Voltages 229..232 (span 3), currents 4..9 (span 5): current scale 17.5 -> 18,
    // offset 4 - 2 = 2; voltage scale 10.5 -> 10, offset 229 - 6.3 -> 223.
    const sample_list six{{0, 230, 231, 229, 5, 6, 7}, {0, 232, 230, 230, 4, 9, 5}, {0, 230, 231, 231, 6, 6, 6},
                          {0, 231, 231, 231, 5, 5, 5}, {0, 230, 230, 230, 6, 7, 8}, {0, 229, 232, 230, 8, 4, 9}};
    // Current scale and offset, then voltage scale and offset. The scale is 3.5 times the span,
    // while the offset lies 0.4 spans below the lowest current or 2.1 spans below the lowest
    // voltage. Halves go to the even number: 17.5 to 18, 10.5 to 10.
    const trend_fit six_fit{18, 2, 10, 223};
    // One missing current makes the whole sample incomplete. Its 500 V would change the fit
    // clearly if the voltages were still used.
    const trend_sample no_current{0, 500, 500, 500, 1, trend_no_data, 1};
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    QTest::newRow("empty ring") << sample_list{} << std::optional<trend_fit>{};
    // Six complete samples are needed; with five there is no fit.
    QTest::newRow("five complete") << sample_list(six.begin(), six.begin() + 5) << std::optional<trend_fit>{};
    // Seven samples in the ring, but five complete ones: incomplete samples don't count towards
    // the six.
    QTest::newRow("five complete and incomplete ones")
        << sample_list{six[0], no_current, six[1], six[2], no_current, six[3], six[4]} << std::optional<trend_fit>{};
    // However many samples there are, voltages alone give no fit.
    QTest::newRow("currents never received") << repeated(trend_length, {0, 230, 230, 230, trend_no_data,
                                                                        trend_no_data, trend_no_data})
                                             << std::optional<trend_fit>{};
    QTest::newRow("six complete") << six << std::optional<trend_fit>{six_fit};
    // The result must equal that of the six samples without the incomplete one between them.
    QTest::newRow("incomplete sample left out")
        << sample_list{six[0], six[1], no_current, six[2], six[3], six[4], six[5]} << std::optional<trend_fit>{six_fit};
    // Spans of 5: scales 17.5 -> 18; current offset 2.5 - 2 = 0.5 -> 0; voltage offset 230 - 10.5 -> 220.
    QTest::newRow("halves to even") << sample_list{{0, 230, 235, 232, 2.5f, 7.5f, 3}, {0, 231, 231, 231, 3, 3, 3},
                                                   {0, 231, 231, 231, 3, 3, 3},      {0, 231, 231, 231, 3, 3, 3},
                                                   {0, 231, 231, 231, 3, 3, 3},      {0, 231, 231, 231, 3, 3, 3}}
                                    << std::optional<trend_fit>{trend_fit{18, 0, 18, 220}};
    // Voltage span 100 and current span 0 lie outside the sliders' ranges:
    // left for the window to limit.
    // A meter that sends NaN or infinities: such samples count as incomplete.
    QTest::newRow("non-finite samples left out")
        << sample_list{six[0], {0, -inf, 230, 230, 5, 5, 5}, six[1], six[2], {0, 230, 230, 230, 5, nan, 5}, six[3],
                       six[4], {0, 230, 230, 230, 5, 5, inf}, six[5]}
        << std::optional<trend_fit>{six_fit};
    // The voltage span of 100 gives 3.5 * 100 = 350 and 100 - 210 = -110; a current span of 0
    // gives scale 0 and offset 5. The fit returns these as they are.
    QTest::newRow("beyond the sliders") << repeated(6, {0, 100, 150, 200, 5, 5, 5})
                                        << std::optional<trend_fit>{trend_fit{0, 5, 350, -110}};
}

void test_trend_display::auto_fit()
{
    QFETCH(sample_list, samples);
    QFETCH(std::optional<trend_fit>, expected);

    const auto fit = fit_trend_ranges(ring_of(samples));
    // If one side has a fit and the other has none, the test ends here, so below this point
    // `expected` holds a value whenever `fit` does.
    QCOMPARE(fit.has_value(), expected.has_value());
    // No fit was expected and none came. Reading the members of an empty optional would be
    // undefined.
    if (!fit)
        return;
    QCOMPARE(fit->current_scale, expected->current_scale);
    QCOMPARE(fit->current_offset, expected->current_offset);
    QCOMPARE(fit->voltage_scale, expected->voltage_scale);
    QCOMPARE(fit->voltage_offset, expected->voltage_offset);
}

void test_trend_display::sample_value_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<bool>("stale");
    QTest::addColumn<float>("expected");
    QTest::newRow("fresh") << 230.5f << false << 230.5f;
    // Staleness wins over a good number: an old reading becomes a gap instead of a flat line.
    QTest::newRow("stale") << 230.5f << true << trend_no_data;
    // Curves look for gaps by equality with the marker, which NaN can't meet, so it has to be
    // replaced before it enters the ring.
    QTest::newRow("NaN is a gap") << std::numeric_limits<float>::quiet_NaN() << false << trend_no_data;
    QTest::newRow("+inf is a gap") << std::numeric_limits<float>::infinity() << false << trend_no_data;
    QTest::newRow("-inf is a gap") << -std::numeric_limits<float>::infinity() << false << trend_no_data;
    // Large but finite, so it is kept; where it lands on the graph is left to the drawing.
    QTest::newRow("huge stays (drawn off the graph)") << 1e20f << false << 1e20f;
}

void test_trend_display::sample_value()
{
    QFETCH(float, value);
    QFETCH(bool, stale);
    QFETCH(float, expected);
    QCOMPARE(trend_value_of(value, stale), expected);
}

void test_trend_display::read_out_data()
{
    QTest::addColumn<trend_scales>("ranges");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");

    const QLocale c = QLocale::c();
    // 40.7 drops to the sample at 40, which is 80 s ago. Half the height is 130 V of 260 and 100 A
    // of 200.
    QTest::newRow("defaults") << trend_scales{} << 40.7 << 50.0 << c << "T: -80(Sec) ; 130.00(V) ; 100.00(Amp)";
    QTest::newRow("German separator") << trend_scales{} << 40.7 << 50.0 << QLocale(QLocale::German, QLocale::Germany)
                                      << "T: -80(Sec) ; 130,00(V) ; 100,00(Amp)";
    // x goes down to the next whole number, -3.2 to -4, which makes -8 s. The minus sign before
    // the seconds is fixed text, hence the two in a row.
    QTest::newRow("left and bottom margins")
        << trend_scales{} << -3.2 << -10.0 << c << "T: --8(Sec) ; -26.00(V) ; -20.00(Amp)";
    // The margins beyond 100 are read on the same scale: 110 percent of 260 V is 286 V.
    QTest::newRow("top right corner") << trend_scales{} << 110.0 << 110.0 << c
                                      << "T: -220(Sec) ; 286.00(V) ; 220.00(Amp)";
    // 201.875 and -9.375 are exact: halves go away from zero.
    QTest::newRow("moved ranges") << scales(200, 215, -10, -5) << 99.99 << 12.5 << c
                                  << "T: -198(Sec) ; 201.88(V) ; -9.38(Amp)";
    // -1 V + 0.999 V is -0.001 V, which rounds to zero and must not read "-0.00". The sign before
    // the seconds stays, as it is fixed text.
    QTest::newRow("no sign on a zero") << scales(-1, 99, 0, 200) << 0.0 << 0.999 << c
                                       << "T: -0(Sec) ; 0.00(V) ; 2.00(Amp)";
}

void test_trend_display::read_out()
{
    QFETCH(trend_scales, ranges);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    QCOMPARE(trend_read_out_text(ranges, x, y, locale), expected);
}

void test_trend_display::time_of_day_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("C") << QLocale::c() << "14:05:09";
    // The locale decides between 24 hours and 12 hours with a day half, and whether the hour is
    // padded.
    QTest::newRow("US") << QLocale(QLocale::English, QLocale::UnitedStates) << "2:05:09 PM";
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "14:05:09";
}

void test_trend_display::time_of_day()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    QCOMPARE(time_of_day_text(QTime(14, 5, 9), locale), expected);
}

namespace {

// Counts exact matches of the colour, both edges of the area included. Blended pixels don't count,
// and the area has to lie within the image.
int pixels_of(const QImage& image, QRgb colour, QRect area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixel(x, y) == colour ? 1 : 0;
    return n;
}

} // namespace

void test_trend_display::surface_keeps_and_refits_its_picture()
{
    QWidget parent;
    // Declared after its parent, so it is destroyed first and detaches itself. The other way
    // round, the parent would delete an object that lives on the stack.
    trend_graph graph(&parent);
    graph.setGeometry(0, 0, 120, 120); // one pixel per unit: user (x, y) at pixel (x + 10, 110 - y)
    // Left edge, width, top and height in user units. The negative height makes y grow upwards.
    graph.set_user_coordinates(-10, 120, 110, -120);
    const QRgb red = 0xFFFF0000;
    const QRgb blue = 0xFF0000FF;

    trend_plot plot;
    plot.lines.push_back({{0, 50}, {100, 50}, QColor(red), Qt::SolidLine});
    plot.lines.push_back({{0, 20}, {100, 20}, QColor(blue), Qt::DotLine});
    plot.texts.push_back({{-9, 98}, QStringLiteral("260V")});
    graph.draw(plot);

    // grab() renders the widget without showing it. The conversion gives pixels with full alpha,
    // so they compare equal to colours such as 0xFFFF0000.
    QImage image = graph.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // y = 50 is pixel row 110 - 50 = 60, and x from 0 to 100 covers columns 10 to 110, which is
    // 101 pixels with both ends.
    QCOMPARE(pixels_of(image, red, QRect(10, 60, 101, 1)), 101);
    const int dots = pixels_of(image, blue, QRect(10, 90, 101, 1));
    // The exact dot pattern is left to the style. The bounds tell dots from both a solid line of
    // 101 pixels and an empty row.
    QVERIFY2(dots > 20 && dots < 90, qPrintable(QString::number(dots)));
    // The text hangs below its point, not above it.
    QVERIFY(pixels_of(image, 0xFF000000, QRect(1, 12, 30, 14)) > 0);
    // The text's point is pixel (1, 12). Rows 0 to 10 above it must hold no black.
    QCOMPARE(pixels_of(image, 0xFF000000, QRect(1, 0, 30, 11)), 0);

    // A new size shows the same picture fitted to it.
    graph.resize(240, 240);
    image = graph.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(graph.picture(), plot);
    // Now two pixels per unit: the line is in row (110 - 50) * 2 = 120, from column 20 to 220.
    QCOMPARE(pixels_of(image, red, QRect(20, 120, 201, 1)), 201);

    // A new picture replaces the old one instead of being painted over it, so an empty one wipes
    // the surface.
    graph.draw(trend_plot{});
    image = graph.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(pixels_of(image, red, image.rect()), 0);
}

void test_trend_display::a_text_at_the_right_edge_is_drawn_whole_data()
{
    QTest::addColumn<qreal>("left");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<qreal>("expected");
    QTest::newRow("fits where it stands") << 10.0 << 50.0 << 10.0;
    // 70 + 50 is exactly the width of 120, which still fits and is not moved.
    QTest::newRow("ends at the edge") << 70.0 << 50.0 << 70.0;
    // 108 + 55 would end at 163, so the text starts at 120 - 55 = 65.
    QTest::newRow("would be cut: moved in") << 108.0 << 55.0 << 65.0;
    // Moving it in fully would put the start at 120 - 150 = -30. It stops at 0, so the beginning
    // stays readable and the end is cut.
    QTest::newRow("wider than the surface: from the left edge") << 5.0 << 150.0 << 0.0;
}

void test_trend_display::a_text_at_the_right_edge_is_drawn_whole()
{
    QFETCH(qreal, left);
    QFETCH(qreal, width);
    QFETCH(qreal, expected);
    QCOMPARE(trend_text_left(left, width, 120), expected);

    // Drawn: the last time label at x = 98 of a 120-unit surface.
    QWidget parent;
    trend_graph graph(&parent);
    graph.setGeometry(0, 0, 120, 120);
    graph.set_user_coordinates(-10, 120, 110, -120);
    trend_plot plot;
    // x = 98 is pixel 108, which leaves 12 pixels to the right edge, too few for this label.
    plot.texts.push_back({{98, 50}, QStringLiteral("-200(Sec)")});
    graph.draw(plot);
    const QImage image = graph.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Measured with the surface's own font and rounded up, since the width differs from one
    // machine to another.
    const int text_width = static_cast<int>(std::ceil(QFontMetricsF(graph.font()).horizontalAdvance(plot.texts[0].text)));
    // The area ends just left of pixel 108, where the label would start if it weren't moved. Black
    // pixels there show that it was shifted to the left.
    QVERIFY(pixels_of(image, 0xFF000000, QRect(120 - text_width, 60, text_width - 12, 16)) > 0);
}

// Creates the full application object, which the QWidget tests can't do without.
QTEST_MAIN(test_trend_display)
#include "test_trend_display.moc"
