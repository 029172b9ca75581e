// SPDX-License-Identifier: GPL-3.0-or-later
// The trend screen in the window: drawing on the sampling tick, the check
// boxes, "Pause", the sliders, "Auto", "Defaults" and the pointer read-out.
#include "app/window_fixture.h"

#include "display/trend_screen.h"
#include "display/values_table_screen.h"

#include <QAbstractButton>
#include <QLocale>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <limits>
#include <map>

using voltages_and_currents = std::array<float, 6>;
using sample_list = std::vector<voltages_and_currents>;
using curve_counts = std::array<int, 6>; // solid red, green, blue; dotted red, green, blue
using range_values = std::array<float, 4>; // voltage bottom, top; current bottom, top
using slider_values = std::array<int, 4>;  // voltage scale, offset; current scale, offset

// The macro specialises a template, so it stands at global scope, and each alias must name a
// different type: a second alias for std::array<int, 6> could not be declared as well. The
// declarations let addColumn and QFETCH carry these types through the data tables.
Q_DECLARE_METATYPE(sample_list)
Q_DECLARE_METATYPE(curve_counts)
Q_DECLARE_METATYPE(range_values)
Q_DECLARE_METATYPE(slider_values)

namespace {

// Tells the curves apart by pen colour and line style. Lines in any other colour are skipped, so
// the counts hold pieces of the six curves and nothing else in the picture. Every piece between
// two neighbouring samples counts as one line.
curve_counts count_curves(const trend_plot& plot)
{
    // The keys are QRgb values with the alpha byte first, so a translucent red would not match. A
    // dotted line adds 3 to the index: dotted green is 1 + 3 = 4.
    const std::map<QRgb, int> phase{{0xFFFF0000, 0}, {0xFF00FF00, 1}, {0xFF0000FF, 2}};
    curve_counts counts{};
    for (const auto& line : plot.lines) {
        const auto found = phase.find(line.colour.rgba());
        if (found != phase.end())
            ++counts[static_cast<std::size_t>(found->second + (line.style == Qt::DotLine ? 3 : 0))];
    }
    return counts;
}

// Position and unit must both match. A text ending in the same letter at another x is ignored, so
// the answer depends on the column of texts at x = -9 alone.
bool has_text_ending(const trend_plot& plot, QChar unit)
{
    return std::any_of(plot.texts.begin(), plot.texts.end(), [&](const trend_text& t) {
        return t.at.x() == -9 && t.text.endsWith(unit);
    });
}

// The first five rows already hold the extremes, 229 and 232 for the voltages and 4 and 9 for the
// currents. The five-sample and six-sample cases of the "Auto" test therefore differ in the number
// of samples, not in the spans.
const sample_list six_complete{{230, 231, 229, 5, 6, 7}, {232, 230, 230, 4, 9, 5}, {230, 231, 231, 6, 6, 6},
                               {231, 231, 231, 5, 5, 5}, {230, 230, 230, 6, 7, 8}, {229, 232, 230, 8, 4, 9}};

} // namespace

// Each test starts the window through start_on_trend(), acts on the real widgets and reads back
// what the window, the plot or the tool tip holds. A slot ending in _data fills the table for the
// slot of the same name, and Qt Test runs that slot once for each row.
class test_window_trend : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void drawing_follows_screen_and_pause_data();
    void drawing_follows_screen_and_pause();
    void releasing_pause_shows_the_newest_samples();
    void check_boxes_reach_the_drawing_data();
    void check_boxes_reach_the_drawing();
    void scroll_rules_data();
    void scroll_rules();
    void defaults_restore_the_ranges();
    void auto_fits_the_sliders_data();
    void auto_fits_the_sliders();
    void read_out_data();
    void read_out();
    void values_that_are_no_number_are_gaps();

private:
    // On the trend screen, polling serial meter 7.
    Form_main_window& start_on_trend();
    // Values for the six trend quantities, then one tick, then 2 s pass.
    void sample(const voltages_and_currents& values);
    // Shows what the window draws with, while sliders() shows where the widgets stand. In the
    // expected values the two are tied by bottom = offset and top = offset + scale: a scale of 100
    // at offset -40 gives -40 to 60.
    range_values ranges() const;
    // Each pair is scale first, then offset, whereas ranges() gives bottom first, then top. Keep
    // the two orders apart when adding rows.
    slider_values sliders() const;
    std::unique_ptr<window_fixture> f_;
};

void test_window_trend::initTestCase()
{
    // Fixes the default locale before any window exists, so text formatted through it has a point
    // as decimal sign on every machine.
    QLocale::setDefault(QLocale::c());
}

// Runs before each test function and again before each data row, so slider positions, check boxes
// and samples do not carry over from one row to the next.
void test_window_trend::init()
{
    f_ = std::make_unique<window_fixture>();
    QVERIFY(f_->root.isValid());
}

void test_window_trend::cleanup()
{
    f_.reset();
}

// Writes the settings before start(), so that the window opens on the trend screen without a
// screen change. The tests call this before sample(), ranges() and sliders(), which all go through
// f_->window.
Form_main_window& test_window_trend::start_on_trend()
{
    settings_file_text file = f_->file();
    file.trend = QStringLiteral("True");
    f_->write_settings_file(file.bytes());
    return f_->start();
}

void test_window_trend::sample(const voltages_and_currents& values)
{
    // The first three are voltages and the last three currents. The quantities 3 to 5 in between
    // are not part of the trend and stay unset.
    const int indices[] = {0, 1, 2, 6, 7, 8};
    for (std::size_t k = 0; k < 6; ++k)
        f_->window->form_set_parameter_screen_table(indices[k], values[k]);
    // The handler is called directly, so no test waits for a real timer. The clock moves only
    // after the tick, which puts consecutive samples 2 s apart and the first one at the starting
    // time.
    f_->window->Timer_update_graph_Timer();
    f_->monotonic.advance(2.0f);
}

range_values test_window_trend::ranges() const
{
    const auto& r = f_->window->ranges();
    return {r.voltage_bottom, r.voltage_top, r.current_bottom, r.current_top};
}

slider_values test_window_trend::sliders() const
{
    const auto& t = *ui(*f_->window).trend_view;
    return {t.Slider_voltage_scale->value(), t.Slider_voltage_offset->value(), t.Slider_corrent_scale->value(),
            t.Slider_current_offset->value()};
}

void test_window_trend::values_that_are_no_number_are_gaps()
{
    auto& w = start_on_trend();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    sample({nan, inf, -inf, 10, 11, 12});
    // Index 0 is the newest sample. Voltages sit in elements 1 to 3 and currents from element 4
    // on, so the 10 in element 4 shows that bad voltages leave the good currents of the same
    // sample untouched.
    const trend_sample newest = graph_data_get(w.trend(), 0);
    QCOMPARE(newest[1], trend_no_data);
    QCOMPARE(newest[2], trend_no_data);
    QCOMPARE(newest[3], trend_no_data);
    QCOMPARE(newest[4], 10.0f);
    // Quantity 0 was given the NaN, and the values table shows it as a placeholder too.
    QCOMPARE(ui(w).table->lblData[0]->text(), QStringLiteral("???"));
}

void test_window_trend::drawing_follows_screen_and_pause_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("trend") << "trend" << true;
    QTest::newRow("trend, paused") << "paused" << false;
    QTest::newRow("table") << "table" << false;
    QTest::newRow("communication settings") << "set_com" << false;
}

// The situation is set up before the first sample. An undrawn picture must therefore equal a
// default-constructed plot, not merely stay the same as an earlier drawing.
void test_window_trend::drawing_follows_screen_and_pause()
{
    QFETCH(QString, situation);
    QFETCH(bool, drawn);
    Form_main_window& w = start_on_trend();
    if (situation == QLatin1String("paused"))
        ui(w).trend_view->Check_graph_pause->setChecked(true);
    else if (situation == QLatin1String("table"))
        w.show_table();
    else if (situation == QLatin1String("set_com"))
        w.show_set_com();

    // The screen numbers are 0 for the table, 2 for the trend and 3 for the communication
    // settings. Pausing does not leave the trend screen, so that row expects 2 as well.
    QCOMPARE(w.current_screen(), situation == QLatin1String("table") ? 0 : situation == QLatin1String("set_com") ? 3 : 2);
    for (int i = 0; i < 3; ++i)
        sample({230.0f + float(i), 231, 229, 10, 11, 12});

    // Sampling goes on whatever is drawn.
    QCOMPARE(graph_data_get(w.trend(), 0)[1], 232.0f);
    // The index counts back from the newest: after 230, 231 and 232, index 0 holds 232 and index 2
    // holds 230.
    QCOMPARE(graph_data_get(w.trend(), 2)[1], 230.0f);
    const trend_plot& picture = ui(w).trend_view->Picture_graph->picture();
    if (!drawn) {
        QCOMPARE(picture, trend_plot{});
        return;
    }
    // Three samples are joined by two pieces per voltage curve. The currents have none, because
    // "Current" is off until its box is checked.
    QCOMPARE(count_curves(picture), (curve_counts{2, 2, 2, 0, 0, 0}));
    // The time of day comes from the local clock (14:05:31).
    QVERIFY(std::find(picture.texts.begin(), picture.texts.end(),
                      trend_text{{-1, -3}, QStringLiteral("14:05:31")}) != picture.texts.end());
}

void test_window_trend::releasing_pause_shows_the_newest_samples()
{
    Form_main_window& w = start_on_trend();
    sample({230, 230, 230, 1, 1, 1});
    // This has to be a copy. With a reference to the live picture, the comparison after the pause
    // could end up comparing the picture with itself.
    const trend_plot before = ui(w).trend_view->Picture_graph->picture();

    ui(w).trend_view->Check_graph_pause->setChecked(true);
    for (int i = 0; i < 4; ++i)
        sample({230, 230, 230, 1, 1, 1});
    QCOMPARE(ui(w).trend_view->Picture_graph->picture(), before);

    ui(w).trend_view->Check_graph_pause->setChecked(false);
    sample({230, 230, 230, 1, 1, 1});
    // One sample before the pause, four during it and one after make six, joined by five pieces
    // per voltage. A count of 1 would mean that the paused samples had been lost.
    QCOMPARE(count_curves(ui(w).trend_view->Picture_graph->picture()), (curve_counts{5, 5, 5, 0, 0, 0}));
}

// The curve counts are for two samples, hence one piece for each visible curve. Switching off a
// single phase removes its curve but keeps the texts of that unit; switching off "Voltage" removes
// both.
void test_window_trend::check_boxes_reach_the_drawing_data()
{
    QTest::addColumn<QStringList>("toggled");
    QTest::addColumn<curve_counts>("curves");
    QTest::addColumn<bool>("voltage_texts");
    QTest::addColumn<bool>("current_texts");

    // Current curves are hidden at the start, so the rows that switch off one current phase have
    // to switch this box on first. Otherwise they would pass without testing anything.
    const QString current = QStringLiteral("Check_graph_show_current");
    QTest::newRow("as designed") << QStringList{} << curve_counts{1, 1, 1, 0, 0, 0} << true << false;
    QTest::newRow("Current on") << QStringList{current} << curve_counts{1, 1, 1, 1, 1, 1} << true << true;
    QTest::newRow("Voltage off") << QStringList{"Check_graph_show_voltage"} << curve_counts{} << false << false;
    QTest::newRow("voltage L1 off") << QStringList{"Check_graph_show_iv(0)"} << curve_counts{0, 1, 1, 0, 0, 0}
                                    << true << false;
    QTest::newRow("voltage L2 off") << QStringList{"Check_graph_show_iv(1)"} << curve_counts{1, 0, 1, 0, 0, 0}
                                    << true << false;
    QTest::newRow("voltage L3 off") << QStringList{"Check_graph_show_iv(2)"} << curve_counts{1, 1, 0, 0, 0, 0}
                                    << true << false;
    QTest::newRow("current L1 off") << QStringList{current, "Check_graph_show_iv(3)"}
                                    << curve_counts{1, 1, 1, 0, 1, 1} << true << true;
    QTest::newRow("current L2 off") << QStringList{current, "Check_graph_show_iv(4)"}
                                    << curve_counts{1, 1, 1, 1, 0, 1} << true << true;
    QTest::newRow("current L3 off") << QStringList{current, "Check_graph_show_iv(5)"}
                                    << curve_counts{1, 1, 1, 1, 1, 0} << true << true;
}

void test_window_trend::check_boxes_reach_the_drawing()
{
    QFETCH(QStringList, toggled);
    QFETCH(curve_counts, curves);
    QFETCH(bool, voltage_texts);
    QFETCH(bool, current_texts);
    Form_main_window& w = start_on_trend();
    // One sample is taken before the boxes change and one after. With "Current on" a current piece
    // still joins the two, so the currents are stored even while they are hidden. The second tick
    // is also what redraws the picture with the new boxes.
    sample({230, 231, 229, 10, 11, 12});
    for (const auto& name : toggled) {
        auto* box = ui(w).trend_view->findChild<QAbstractButton*>(name);
        // The boxes are looked up by object name. A renamed widget fails here with its name
        // instead of crashing on a null pointer.
        QVERIFY2(box, qPrintable(name));
        box->toggle();
    }
    sample({230, 231, 229, 10, 11, 12});

    const trend_plot& picture = ui(w).trend_view->Picture_graph->picture();
    QCOMPARE(count_curves(picture), curves);
    QCOMPARE(has_text_ending(picture, QLatin1Char('V')), voltage_texts);
    QCOMPARE(has_text_ending(picture, QLatin1Char('A')), current_texts);
}

void test_window_trend::scroll_rules_data()
{
    // Steps: "name=value", "name+page" (large step up), "name-step" (small step down).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<range_values>("expected");

    // The offset is the bottom and the scale is added for the top: 50 + 260 = 310. The current
    // range must stay at its defaults, 0 to 200.
    QTest::newRow("voltage offset") << QStringList{"Slider_voltage_offset=50"} << range_values{50, 310, 0, 200};
    QTest::newRow("voltage scale over a moved offset")
        << QStringList{"Slider_voltage_offset=-40", "Slider_voltage_scale=100"} << range_values{-40, 60, 0, 200};
    QTest::newRow("current scale") << QStringList{"Slider_corrent_scale=30"} << range_values{0, 260, 0, 30};
    QTest::newRow("current offset then scale")
        << QStringList{"Slider_current_offset=-260", "Slider_corrent_scale=2"} << range_values{0, 260, -260, -258};
    // The page step of this slider is 5, which moves the range from 0..200 to 5..205. In the next
    // row a single step of 1 takes the scale from 260 to 259.
    QTest::newRow("large step") << QStringList{"Slider_current_offset+page"} << range_values{0, 260, 5, 205};
    QTest::newRow("small step") << QStringList{"Slider_voltage_scale-step"} << range_values{0, 259, 0, 200};
}

void test_window_trend::scroll_rules()
{
    QFETCH(QStringList, steps);
    QFETCH(range_values, expected);
    Form_main_window& w = start_on_trend();
    for (const auto& step : steps) {
        // Takes the text before the first separator. In "Slider_current_offset=-260" that is the
        // equals sign, so the minus of the number does no harm. The last hyphen in the brackets is
        // a literal one.
        const auto name = step.section(QRegularExpression(QStringLiteral("[=+-]")), 0, 0);
        auto* slider = ui(w).trend_view->findChild<QSlider*>(name);
        QVERIFY2(slider, qPrintable(name));
        // The actions use the step sizes set on the slider itself, so these rows check the form's
        // settings along with the handlers.
        if (step.endsWith(QLatin1String("+page")))
            slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
        else if (step.endsWith(QLatin1String("-step")))
            slider->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else
            slider->setValue(step.section(QLatin1Char('='), 1).toInt());
    }
    QCOMPARE(ranges(), expected);
}

void test_window_trend::defaults_restore_the_ranges()
{
    Form_main_window& w = start_on_trend();
    auto& t = *ui(w).trend_view;
    // All four values differ from the defaults. QSlider emits valueChanged only on a real change,
    // so a slider already at its default would be missing from the recorded order.
    t.Slider_voltage_scale->setValue(100);
    t.Slider_voltage_offset->setValue(10);
    t.Slider_corrent_scale->setValue(50);
    t.Slider_current_offset->setValue(5);
    QStringList order;
    // Connected after the sliders were moved, so the list holds only what the "Defaults" button
    // causes.
    for (QSlider* s : {t.Slider_voltage_scale, t.Slider_voltage_offset, t.Slider_corrent_scale, t.Slider_current_offset})
        connect(s, &QSlider::valueChanged, this, [&order, s] { order << s->objectName(); });

    t.Command_graph_reset->click();
    QCOMPARE(sliders(), (slider_values{260, 0, 200, 0}));
    QCOMPARE(ranges(), (range_values{0, 260, 0, 200}));
    // The order is part of the expected behaviour: current before voltage, and within each pair
    // the scale before the offset.
    QCOMPARE(order, (QStringList{"Slider_corrent_scale", "Slider_current_offset", "Slider_voltage_scale",
                                 "Slider_voltage_offset"}));
}

// The expected numbers follow one pattern. The scale is 3.5 times the span between lowest and
// highest value; the offset lies 2.1 spans below the lowest voltage, or 0.4 spans below the lowest
// current. Halves go to the even number, 10.5 to 10 and 17.5 to 18, and the result is then held
// within the slider's limits.
void test_window_trend::auto_fits_the_sliders_data()
{
    QTest::addColumn<sample_list>("samples");
    QTest::addColumn<slider_values>("expected_sliders");
    QTest::addColumn<range_values>("expected_ranges");

    // Must match the positions that auto_fits_the_sliders() sets before it feeds the samples,
    // since the first row expects them back unchanged.
    const slider_values before{100, 10, 50, 5};
    QTest::newRow("five complete samples: nothing changes")
        << sample_list(six_complete.begin(), six_complete.begin() + 5) << before << range_values{10, 110, 5, 55};
    // Voltages 229..232, currents 4..9: current scale 17.5 -> 18, offset 4 - 2 = 2;
    // voltage scale 10.5 -> 10, offset 229 - 6.3 -> 223.
    QTest::newRow("six complete samples") << six_complete << slider_values{10, 223, 18, 2}
                                          << range_values{223, 233, 2, 20};
    // Voltage span 100 gives 350, equal currents give 0: both go to the
    // nearest end of their slider.
    QTest::newRow("spans beyond the sliders") << sample_list(6, {100, 150, 200, 5, 5, 5})
                                              << slider_values{300, -110, 2, 5} << range_values{-110, 190, 5, 7};
    // Voltages 0..150: scale 525 -> 300, offset -315 -> -300; currents 0..1:
    // scale 3.5 -> 4, offset -0.4 -> 0.
    QTest::newRow("offset beyond its slider") << sample_list(6, {0, 150, 75, 0, 1, 0.5f})
                                              << slider_values{300, -300, 4, 0} << range_values{-300, 0, 0, 4};
}

void test_window_trend::auto_fits_the_sliders()
{
    QFETCH(sample_list, samples);
    QFETCH(slider_values, expected_sliders);
    QFETCH(range_values, expected_ranges);
    Form_main_window& w = start_on_trend();
    auto& t = *ui(w).trend_view;
    t.Slider_voltage_scale->setValue(100);
    t.Slider_voltage_offset->setValue(10);
    t.Slider_corrent_scale->setValue(50);
    t.Slider_current_offset->setValue(5);
    for (const auto& values : samples)
        sample(values);

    // "Auto" works on the samples already stored, so all of them have to be in before the click.
    // The sliders and the ranges are then both compared, as the button has to move the two
    // together.
    t.Command_graph_auto->click();
    QCOMPARE(sliders(), expected_sliders);
    QCOMPARE(ranges(), expected_ranges);
}

// The vertical position is a percentage of each range: 50 gives 130 of 260 V and 100 of 200 A, and
// 105 gives 273 V and 210 A. Horizontally one unit is a 2 s step, rounded down: 40.7 becomes 40
// and reads 80 s, -4.5 becomes -5 and reads -10 behind the fixed minus sign.
void test_window_trend::read_out_data()
{
    QTest::addColumn<bool>("paused");
    QTest::addColumn<int>("voltage_offset");
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<QString>("expected");

    QTest::newRow("defaults") << false << 0 << QPointF(40.7, 50) << "T: -80(Sec) ; 130.00(V) ; 100.00(Amp)";
    QTest::newRow("paused") << true << 0 << QPointF(40.7, 50) << "T: -80(Sec) ; 130.00(V) ; 100.00(Amp)";
    QTest::newRow("moved voltage offset") << false << 100 << QPointF(40.7, 50)
                                          << "T: -80(Sec) ; 230.00(V) ; 100.00(Amp)";
    QTest::newRow("top left margin") << false << 0 << QPointF(-4.5, 105) << "T: --10(Sec) ; 273.00(V) ; 210.00(Amp)";
}

// No sample is taken, so the read-out depends on the pointer and the ranges alone and works
// without any curve, paused or not.
void test_window_trend::read_out()
{
    QFETCH(bool, paused);
    QFETCH(int, voltage_offset);
    QFETCH(QPointF, at);
    QFETCH(QString, expected);
    Form_main_window& w = start_on_trend();
    ui(w).trend_view->Check_graph_pause->setChecked(paused);
    ui(w).trend_view->Slider_voltage_offset->setValue(voltage_offset);

    trend_graph* graph = ui(w).trend_view->Picture_graph;
    // The rows give plot coordinates. Letting the graph convert them keeps the test independent of
    // the widget's size.
    const QPointF pixels = graph->to_pixels(at);
    QMouseEvent move(QEvent::MouseMove, pixels, graph->mapToGlobal(pixels), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // sendEvent delivers at once, so the event may live on the stack and the tool tip can be read
    // on the next line. It also bypasses the mouse-tracking setting, which this test does not
    // cover.
    QCoreApplication::sendEvent(graph, &move);
    QCOMPARE(graph->toolTip(), expected);
}

QTEST_MAIN(test_window_trend)
#include "test_window_trend.moc"
