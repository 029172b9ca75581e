// SPDX-License-Identifier: GPL-3.0-or-later
// The History window's drawing as data: one value axis per unit, axes fitted
// to the range or set by a zoom box, curves inside the plot area; and the
// window itself on fakes: reading files, the read-out, the exports.
#include "logs/csv_log.h"
#include "fakes/fake_platform.h"
#include "history/history_plot.h"
#include "history/history_window.h"
#include "logs/log_reader.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <cmath>

namespace {

log_data volts_and_amps(std::size_t n)
{
    log_data data;
    for (std::size_t i = 0; i < n; ++i) {
        data.times.push_back(double(i) * 5);
        for (std::size_t q = 0; q < parameter_count; ++q)
            data.values[q].push_back(q < 6 ? 228.0f + float(i % 5) : 10.0f + float(i % 3));
    }
    data.segment_starts = {0};
    mark_log_gaps(data);
    return data;
}

// Writes a log of n lines 5 s apart from 21/12/2026 10:00:00, v1 = 230 + line % 4.
void write_log(const QString& path, int n)
{
    // Closed, and so flushed, when it goes out of scope: a caller can open the log as soon as this
    // function returns.
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(csv_log_header().toLatin1() + "\r\n");
    parameter_catalogue catalogue = init_parameter_catalogue();
    const QDateTime start(QDate(2026, 12, 21), QTime(10, 0));
    for (int k = 0; k < n; ++k) {
        for (std::size_t i = 0; i < catalogue.size(); ++i) {
            catalogue[i].current_value = (i == 0 ? 230.0f + float(k % 4) : 1.0f) / catalogue[i].scale;
            catalogue[i].updated_at = 0;
        }
        out.write(csv_data_line(catalogue, 0, start.addSecs(5 * k), {}).toLatin1() + "\r\n");
    }
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills a table, and the slot of the same name without the ending then runs once for each row.
// There are no shared fields: a test builds its own logs, folder and window.
class test_history_plot : public QObject {
    Q_OBJECT
private slots:
    void one_axis_per_unit();
    void a_zoom_box_sets_the_axes();
    void legend_in_rows_data();
    void legend_in_rows();
    void window_reads_and_shows_logs();
    void window_exports_picture_and_range();
    void unreadable_file_is_told();
};

void test_history_plot::one_axis_per_unit()
{
    const log_data data = volts_and_amps(5000);
    // The series hold the addresses of the log and of these pyramids, so all of them must outlive
    // the call that builds the plot.
    const min_max_pyramid v1(data.values[0]), v2(data.values[1]), i1(data.values[6]);
    const std::vector<history_series> series{{{&data, 0, &v1}, QStringLiteral("Volt"), Qt::red, QStringLiteral("v1")},
                                             {{&data, 1, &v2}, QStringLiteral("Volt"), Qt::green, QStringLiteral("v2")},
                                             {{&data, 6, &i1}, QStringLiteral("Amp"), Qt::blue, QStringLiteral("i1")}};
    // The empty second part of the view fixes no axis, so both value ranges are fitted to the
    // data.
    const history_plot plot = build_history_plot(series, {{0, data.times.back()}, {}}, QSizeF(800, 400), QLocale::c());

    QCOMPARE(plot.axes.size(), std::size_t(2));
    QCOMPARE(plot.axes[0].unit, QStringLiteral("Volt"));
    QCOMPARE(plot.axes[1].unit, QStringLiteral("Amp"));
    // An axis takes a strip of history_axis_width at the left, so with two units the area begins
    // after two strips.
    QCOMPARE(plot.area.left(), 2 * history_axis_width);
    // Fitted with a little room: 228..232 V and 10..12 A.
    QVERIFY(plot.axes[0].range.low < 228 && plot.axes[0].range.low > 227);
    // Less than 1 V of room at either end: the fitted range is not widened to the next round
    // label.
    QVERIFY(plot.axes[0].range.high > 232 && plot.axes[0].range.high < 233);
    QVERIFY(plot.axes[1].range.low < 10 && plot.axes[1].range.high > 12);

    QCOMPARE(plot.curves.size(), std::size_t(3));
    // The hundredth of a pixel absorbs floating-point rounding for points that lie on the edge.
    const QRectF inside = plot.area.adjusted(-0.01, -0.01, 0.01, 0.01);
    for (const auto& curve : plot.curves)
        for (const QPointF& p : curve.points)
            QVERIFY2(inside.contains(p), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    // Decimated: the work follows the width, not the 5000 lines.
    QVERIFY(plot.curves[0].points.size() < 5000);

    QStringList texts;
    for (const auto& t : plot.texts)
        texts << t.text;
    QVERIFY(texts.contains(QStringLiteral("Volt")));
    QVERIFY(texts.contains(QStringLiteral("Amp")));
    // The decimals differ by axis: the volt axis, a little over 4 units high, is labelled in whole
    // numbers, the amp axis, a little over 2, with one decimal.
    QVERIFY(texts.contains(QStringLiteral("230")));
    QVERIFY(texts.contains(QStringLiteral("11.0")));
    QVERIFY(texts.contains(QStringLiteral("02:00"))); // 7 hours from midnight, 5 marks at most
}

void test_history_plot::a_zoom_box_sets_the_axes()
{
    const log_data data = volts_and_amps(100);
    const min_max_pyramid v1(data.values[0]);
    const std::vector<history_series> series{{{&data, 0, &v1}, QStringLiteral("Volt"), Qt::red, QStringLiteral("v1")}};
    history_view view{{100, 200}, {{QStringLiteral("Volt"), {229, 231}}}};
    const history_plot plot = build_history_plot(series, view, QSizeF(600, 300), QLocale::c());
    QCOMPARE(plot.axes[0].range, (value_range{229, 231}));
    // Screen y grows downwards, so the bottom edge is the low end of the range. The exact 229 also
    // shows that a range set by hand gets no extra room, unlike a fitted one.
    QCOMPARE(plot.value_at(plot.area.bottom(), plot.axes[0]), 229.0);
    QCOMPARE(plot.value_at(plot.area.top(), plot.axes[0]), 231.0);
    QCOMPARE(plot.time_at(plot.area.right(), view.time), 200.0);
    // Values outside the axis range run out of the area and are clipped by the painter.
    double lowest_y = 0;
    // The largest y is the lowest point on the screen. A value of 228 is 1 V under an axis 2 V
    // high, so it belongs half an area height below the bottom edge.
    for (const auto& curve : plot.curves)
        for (const QPointF& p : curve.points)
            lowest_y = std::max(lowest_y, p.y());
    QVERIFY(lowest_y > plot.area.bottom() - 1);
}

void test_history_plot::legend_in_rows_data()
{
    // Each name 10 characters: an entry is 18 + 4 + 70 + 14 = 106 pixels.
    QTest::addColumn<int>("series");
    QTest::addColumn<double>("width");
    QTest::addColumn<QStringList>("shown"); // the legend's names, row by row ("|" between rows)
    // Three entries need 3 * 106 = 318 of the 800 - 16 = 784 pixels.
    QTest::newRow("one row") << 3 << 800.0 << QStringList{"name 00000", "name 00001", "name 00002"};
    // 320 - 16 = 304 pixels for the rows: two entries a row.
    QTest::newRow("two rows") << 3 << 320.0 << QStringList{"name 00000", "name 00001", "|", "name 00002"};
    // Two entries take 212 of the 304 pixels and a third would need 318. Six entries fill three
    // rows exactly, so no count is shown; three rows are also the most the legend takes, as the
    // next two cases show.
    QTest::newRow("three rows full") << 6 << 320.0
                                     << QStringList{"name 00000", "name 00001", "|", "name 00002", "name 00003",
                                                    "|", "name 00004", "name 00005"};
    // The rest counted after the last row: "+3" takes 18 + 4 + 14 + 14 = 50 pixels.
    QTest::newRow("more than fits") << 9 << 320.0
                                    << QStringList{"name 00000", "name 00001", "|", "name 00002", "name 00003",
                                                   "|", "name 00004", "name 00005", "+3"};
    // 234 pixels: two entries a row, but no room for the count after them,
    // so the last row gives one up.
    QTest::newRow("the count takes a place") << 9 << 250.0
                                             << QStringList{"name 00000", "name 00001", "|", "name 00002",
                                                            "name 00003", "|", "name 00004", "+4"};
    // Without curves there is no legend row, and the plot area keeps its full height.
    QTest::newRow("no series") << 0 << 320.0 << QStringList{};
}

// Reads the finished legend back into a flat list of names with a bar where a new row starts, and
// compares that with the table. On the way it checks order, overlap, right edge and colours.
void test_history_plot::legend_in_rows()
{
    QFETCH(int, series);
    QFETCH(double, width);
    QFETCH(QStringList, shown);
    // All the series draw the same column and have no pyramid (nullptr); only their names and
    // colours matter here.
    const log_data data = volts_and_amps(20);
    const std::array<QColor, 3> colours{Qt::red, Qt::green, Qt::blue};
    std::vector<history_series> list;
    for (int k = 0; k < series; ++k)
        list.push_back({{&data, 0, nullptr}, QStringLiteral("Volt"), colours[std::size_t(k % 3)],
                        QStringLiteral("name %1").arg(k, 5, 10, QLatin1Char('0'))});
    // The last argument measures text. A fixed 7 pixels per character makes the layout independent
    // of the fonts installed, and the widths worked out in the table rest on it.
    const history_plot plot = build_history_plot(list, {{0, 95}, {}}, QSizeF(width, 300), QLocale::c(),
                                                 [](const QString& text) { return 7.0 * double(text.size()); });
    QStringList names;
    // Negative until the first entry is seen, so that the first row does not get a bar in front of
    // it.
    double row_y = -1;
    double right_end = 0;
    for (std::size_t k = 0; k < plot.legend.size(); ++k) {
        const plot_legend_entry& entry = plot.legend[k];
        if (row_y >= 0 && entry.name.at.y() != row_y) {
            names << QStringLiteral("|");
            QVERIFY(entry.name.at.y() > row_y);
        } else if (k > 0) {
            QVERIFY(entry.sample.from.x() >= right_end); // no overlap within a row
        }
        row_y = entry.name.at.y();
        names << entry.name.text;
        // Has to use the same 7 pixels per character as the measuring function passed above, or
        // the overlap and edge checks mean nothing.
        right_end = entry.name.at.x() + 7.0 * double(entry.name.text.size());
        QVERIFY(right_end <= width);
        // Above the plot area, in the colour of its curve.
        QVERIFY(entry.name.at.y() < plot.area.top());
        // The count stands for several curves, so it has no line sample: both ends are the same
        // point.
        if (entry.name.text.startsWith(QLatin1Char('+')))
            QCOMPARE(entry.sample.from, entry.sample.to);
        else
            QCOMPARE(entry.sample.colour, colours[k % 3]);
    }
    QCOMPARE(names, shown);
    // The plot area gives way to the rows.
    const int rows = int(shown.count(QStringLiteral("|"))) + (shown.isEmpty() ? 0 : 1);
    // Built from no series, so despite its name it has no legend row and gives the top edge to
    // measure from. A row moves the area down 16 pixels: the two-row case expects 32.
    const history_plot one_row = build_history_plot({}, {{0, 95}, {}}, QSizeF(width, 300), QLocale::c());
    QCOMPARE(plot.area.top(), one_row.area.top() + 16.0 * rows);
}

void test_history_plot::window_reads_and_shows_logs()
{
    QTemporaryDir folder;
    const QString first = folder.filePath(QStringLiteral("5-Zarvik-S1.csv"));
    const QString second = folder.filePath(QStringLiteral("7-Zarvik-S2A.csv"));
    // The first log runs from 10:00:00 to 10:59:55, the second only to 10:00:45, so a pointer
    // after that finds no second line near it and must fall back on the last one.
    write_log(first, 720);
    write_log(second, 10);
    recording_messages messages;
    history_window window({&messages, nullptr, {}, {}});
    window.resize(900, 500);
    window.show();
    window.open_files({first, second});
    // Files are read in the background; the logs, the series and the messages are checked only
    // after this wait.
    window.wait_for_reading();
    QCOMPARE(window.logs().size(), std::size_t(2));
    QCOMPARE(window.logs()[0]->data.size(), std::size_t(720));
    QVERIFY(messages.texts.isEmpty());
    // v1, v2, v3 of each log, on one axis.
    QCOMPARE(window.graph()->series().size(), std::size_t(6));
    QCOMPARE(window.graph()->plot().axes.size(), std::size_t(1));
    // With two logs each curve's name says whose it is.
    QStringList legend;
    for (const auto& entry : window.graph()->plot().legend)
        legend << entry.name.text;
    QVERIFY2(legend.contains(QStringLiteral("5-Zarvik-S1: v1 (Volt)")) &&
                 legend.contains(QStringLiteral("7-Zarvik-S2A: v3 (Volt)")),
             qPrintable(legend.join(QStringLiteral(" | "))));
    // Adds i1 for both logs: two more curves, and a second axis for the new unit.
    window.show_quantity(6, true);
    window.wait_for_reading(); // i1 was not kept: read now
    QCOMPARE(window.graph()->series().size(), std::size_t(8));
    QCOMPARE(window.graph()->plot().axes.size(), std::size_t(2));
    // The view covers the longer log: 720 lines make 719 steps of 5 s, 3595 s.
    QCOMPARE(window.graph()->view().time.span(), 719 * 5.0);

    // The read-out at the nearest line of each log: 10:00:50 is line 10 of
    // the first log (230 + 10 % 4) and the last line of the second.
    history_graph* graph = window.graph();
    const history_plot& plot = graph->plot();
    const double x = plot.area.left() + 50.4 / graph->view().time.span() * plot.area.width();
    QMouseEvent move(QEvent::MouseMove, QPointF(x, plot.area.center().y()), graph->mapToGlobal(QPointF(x, 10)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the read-out can be checked at once.
    QApplication::sendEvent(graph, &move);
    const QStringList lines = window.read_out().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith(QStringLiteral("5-Zarvik-S1 ")) && lines[0].contains(QStringLiteral("10:00:50")) &&
                 lines[0].contains(QStringLiteral("v1 (Volt) = 232")),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].contains(QStringLiteral("10:00:45")), qPrintable(lines[1]));

    // The wheel zooms around the pointer; Escape shows everything again.
    QWheelEvent wheel(QPointF(x, 100), graph->mapToGlobal(QPointF(x, 100)), {}, {0, 240}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // The 240 is two notches of a usual wheel, and together they must cut the span to under 70 %.
    QApplication::sendEvent(graph, &wheel);
    QVERIFY(graph->view().time.span() < 719 * 5.0 * 0.7);
    // The time under the pointer must stay where it was, to within a second. Times are absolute,
    // so the start of the whole range is subtracted before comparing with 50.4.
    QVERIFY(std::abs(graph->plot().time_at(x, graph->view().time) - 50.4 - graph->all().from) < 1);
    QTest::keyClick(graph, Qt::Key_Escape);
    QCOMPARE(graph->view().time.span(), 719 * 5.0);
}

void test_history_plot::window_exports_picture_and_range()
{
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("5-Zarvik-S1.csv"));
    write_log(log, 100);
    recording_messages messages;
    no_dialogs dialogs;
    history_window window({&messages, &dialogs, {}, {}});
    window.resize(700, 400);
    window.show();
    window.open_files({log});
    window.wait_for_reading();
    history_graph* graph = window.graph();
    history_view part = graph->view();
    part.time = {graph->all().from + 100, graph->all().from + 200};
    graph->set_view(part);

    const QString csv = folder.filePath(QStringLiteral("range.csv"));
    // The fake dialog gives this path as the user's choice, so it must be set before the action is
    // triggered. The name the window proposed is found in save_suggested afterwards.
    dialogs.save_answer = csv;
    window.menuitem_history_export_csv->trigger();
    QCOMPARE(dialogs.save_suggested, folder.filePath(QStringLiteral("5-Zarvik-S1-range.csv")));
    // Reading the export with the normal log reader shows that it is itself a valid log, with its
    // header written once.
    const log_read_result range = read_log_file(csv);
    QCOMPARE(range.data.size(), std::size_t(21)); // 10:01:40 to 10:03:20, both ends in
    QCOMPARE(range.data.counts.header_lines, std::size_t(1));
    QCOMPARE(range.data.values[0][0], 230.0f);

    const QString png = folder.filePath(QStringLiteral("history.png"));
    dialogs.save_answer = png;
    window.menuitem_history_export_picture->trigger();
    QCOMPARE(dialogs.save_suggested, folder.filePath(QStringLiteral("history.png")));
    const QImage picture(png);
    // The picture is in device pixels: on a screen with ratio 2 it is twice the widget's logical
    // size each way.
    QCOMPARE(picture.size(), graph->size() * graph->devicePixelRatioF());
    // Some red of the v1 curve is in it.
    bool red = false;
    for (int y = 0; y < picture.height() && !red; ++y)
        for (int x = 0; x < picture.width() && !red; ++x)
            red = picture.pixelColor(x, y) == QColor(0xFF, 0, 0);
    QVERIFY(red);
    QVERIFY(messages.texts.isEmpty());

    dialogs.save_answer = folder.filePath(QStringLiteral("no/such/folder/x.png"));
    // The folder does not exist, so the picture cannot be written. No message had come up to here,
    // so the single one belongs to this failure.
    window.menuitem_history_export_picture->trigger();
    QCOMPARE(messages.texts.size(), 1);
}

void test_history_plot::unreadable_file_is_told()
{
    QTemporaryDir folder;
    const QString junk = folder.filePath(QStringLiteral("notes.csv"));
    QFile out(junk);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("shopping, milk, eggs\r\n");
    // Closed by hand, because the window reads the file while out is still in scope and buffered
    // text might not be on disk.
    out.close();
    recording_messages messages;
    history_window window({&messages, nullptr, {}, {}});
    window.open_files({junk, folder.filePath(QStringLiteral("gone.csv"))});
    window.wait_for_reading();
    QVERIFY(window.logs().empty());
    // One message for the file that is not a log and one for the file that does not exist, in the
    // order given; a failure on the first does not stop the second.
    QCOMPARE(messages.texts.size(), 2);
    QVERIFY(messages.texts[0].contains(QStringLiteral("notes.csv")));
}

// Creates the application object that the windows need. The .moc include below is required because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(test_history_plot)
#include "test_history_plot.moc"
