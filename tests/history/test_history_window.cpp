// SPDX-License-Identifier: GPL-3.0-or-later
// The History window on fakes, as users meet it: many files and files that
// are no log, the keyboard and what a screen reader is told, the read-out.
#include "logs/csv_log.h"
#include "logs/csv_log_file.h"
#include "fakes/fake_platform.h"
#include "history/history_captions.h"
#include "history/history_window.h"
#include "logs/log_quantities.h"
#include "logs/log_reader.h"
#include "logs/min_max_pyramid.h"

#include <QApplication>

#include <QAccessible>
#include <QDateTime>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTest>

#include <functional>

namespace {

// Value i of line k.
using log_values = std::function<float(int k, std::size_t i)>;

// v1 = 230 + line % 4, the others 1.
float usual_values(int k, std::size_t i)
{
    return i == 0 ? 230.0f + float(k % 4) : 1.0f;
}

// A log of n lines interval s apart from 21/12/2026 10:00:00 plus `from` seconds.
bool write_log(const QString& path, int n, int interval = 5, int from = 0, const log_values& value = usual_values)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(csv_log_header().toLatin1() + "\r\n");
    parameter_catalogue catalogue = init_parameter_catalogue();
    const QDateTime start = QDateTime(QDate(2026, 12, 21), QTime(10, 0)).addSecs(from);
    for (int k = 0; k < n; ++k) {
        for (std::size_t i = 0; i < catalogue.size(); ++i) {
            catalogue[i].current_value = value(k, i) / catalogue[i].scale;
            catalogue[i].updated_at = 0;
        }
        out.write(csv_data_line(catalogue, 0, start.addSecs(qint64(interval) * k), {}).toLatin1() + "\r\n");
    }
    return out.error() == QFile::NoError;
}

bool write_bytes(const QString& path, const QByteArray& bytes, qint64 zeros_after = 0)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.resize(bytes.size() + zeros_after);
}

} // namespace

class test_history_window : public QObject {
    Q_OBJECT
private slots:
    void at_most_64_logs_are_held();
    void a_log_added_leaves_the_others_as_they_are();
    void files_that_are_no_log_cannot_hurt_the_window();
    void keys_move_a_cursor_data();
    void keys_move_a_cursor();
    void a_screen_reader_reads_the_plot_and_the_values();
    void menus_and_the_tree_for_assistive_technology();
    void read_out_after_a_zoom_and_where_a_log_has_no_line();
    void statistics_of_the_range_shown();
    void follows_a_log_as_the_logger_writes_it();
    void only_the_quantities_shown_are_held();
    void time_presets();
    void a_long_log_is_shown_while_the_rest_is_read();
    void a_quantity_ticked_later_is_read_alone();

private:
    // Two logs: a 5 s one from 10:00:00 for 50 lines, a 60 s one from
    // 10:00:30 for 10 lines; the window shown with the plot focused.
    struct two_logs {
        QTemporaryDir folder;
        recording_messages messages;
        history_window window{{&messages, nullptr, {}, {}}};
        bool open()
        {
            const QString fast = folder.filePath(QStringLiteral("fast.csv"));
            const QString slow = folder.filePath(QStringLiteral("slow.csv"));
            if (!write_log(fast, 50) || !write_log(slow, 10, 60, 30))
                return false;
            window.setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom)); // dates as 21/12/2026
            window.resize(900, 500);
            window.show();
            window.open_files({fast, slow});
            window.wait_for_reading();
            window.graph()->setFocus();
            return window.logs().size() == 2;
        }
        // Seconds after 10:00:00 of the first log's first line.
        double at(double seconds) const { return window.graph()->all().from + seconds; }
        double since_start(double t) const { return t - window.graph()->all().from; }
    };
};

void test_history_window::at_most_64_logs_are_held()
{
    QTemporaryDir folder;
    QStringList files;
    for (int k = 0; k < history_most_logs + 2; ++k) {
        files << folder.filePath(QStringLiteral("%1-Zarvik-S1.csv").arg(k + 1));
        QVERIFY(write_log(files.back(), 3));
    }
    recording_messages messages;
    history_window window({&messages, nullptr, {}, {}});
    // The first one twice: read again, counted once.
    window.open_files(files + QStringList{files.front()});
    window.wait_for_reading();
    QCOMPARE(int(window.logs().size()), history_most_logs);
    QCOMPARE(messages.told_without_waiting,
             QStringList{QStringLiteral("Only 64 logs can be shown at once: 2 were not opened.")});

    // A log held is read again; one more is refused.
    messages.texts.clear();
    messages.told_without_waiting.clear();
    window.open_files({files.front(), files.back()});
    window.wait_for_reading();
    QCOMPARE(int(window.logs().size()), history_most_logs);
    QCOMPARE(messages.told_without_waiting,
             QStringList{QStringLiteral("Only 64 logs can be shown at once: 1 were not opened.")});
}

void test_history_window::a_log_added_leaves_the_others_as_they_are()
{
    QTemporaryDir folder;
    const QStringList files{folder.filePath(QStringLiteral("a.csv")), folder.filePath(QStringLiteral("b.csv")),
                            folder.filePath(QStringLiteral("c.csv"))};
    for (const QString& file : files)
        QVERIFY(write_log(file, 50));
    recording_messages messages;
    history_window window({&messages, nullptr, {}, {}});
    window.open_files(files.first(2));
    window.wait_for_reading();
    const std::vector<history_series> before = window.graph()->series();
    QCOMPARE(before.size(), std::size_t(6));
    window.open_files({files[2]});
    window.wait_for_reading();
    const std::vector<history_series>& after = window.graph()->series();
    QCOMPARE(after.size(), std::size_t(9));
    for (std::size_t k = 0; k < before.size(); ++k) {
        QCOMPARE(after[k].column.pyramid, before[k].column.pyramid);
        QCOMPARE(after[k].colour, before[k].colour);
        QCOMPARE(after[k].label, before[k].label);
    }
    QCOMPARE(after[6].label, QStringLiteral("c: v1 (Volt)"));
    QVERIFY(after[6].colour != after[0].colour);
}

void test_history_window::files_that_are_no_log_cannot_hurt_the_window()
{
    QTemporaryDir folder;
    // A megabyte of glued "date,time" pairs, NULs with no line end, a picture.
    const QString pairs = folder.filePath(QStringLiteral("pairs.csv"));
    QVERIFY(write_bytes(pairs, QByteArray("21/12/2026,10:00:05").repeated(50000) + "\r\n"));
    const QString zeros = folder.filePath(QStringLiteral("zeros.csv"));
    QVERIFY(write_bytes(zeros, {}, 256 << 20));
    const QString picture = folder.filePath(QStringLiteral("picture.png"));
    QVERIFY(write_bytes(picture, QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(1 << 20, '\xAB')));
    const QString log = folder.filePath(QStringLiteral("5-Zarvik-S1.csv"));
    QVERIFY(write_log(log, 10));

    recording_messages messages;
    history_window window({&messages, nullptr, {}, {}});
    QStringList files{pairs, zeros, picture, folder.path(), log};
#ifdef Q_OS_LINUX
    files << QStringLiteral("/dev/zero");
#endif
    window.open_files(files);
    window.wait_for_reading();
    QCOMPARE(window.logs().size(), std::size_t(1));
    QCOMPARE(window.logs()[0]->data.size(), std::size_t(10));
    QCOMPARE(messages.texts.size(), files.size() - 1);
    for (const QString& file : {pairs, zeros, picture})
        QVERIFY(messages.texts.contains(QStringLiteral("No lines of a log in %1").arg(QDir::toNativeSeparators(file))));
}

void test_history_window::keys_move_a_cursor_data()
{
    QTest::addColumn<QList<int>>("keys"); // key codes, Shift added with the flag below
    QTest::addColumn<bool>("shift");
    QTest::addColumn<double>("cursor"); // seconds after 10:00:00, NaN: none
    QTest::addColumn<double>("view_span");
    const double all = 9 * 60 + 30; // 10:00:00 to 10:09:30
    const double none = std::nan("");
    // The first step from no cursor is the first line in view; then every
    // time either log has a line: 0, 5, ..., 30 (both), 35, ...
    QTest::newRow("Right") << QList<int>{Qt::Key_Right} << false << 0.0 << all;
    QTest::newRow("Right 3 times") << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right} << false << 10.0 << all;
    // After the fast log ends (10:04:05) only the slow one has lines.
    QTest::newRow("End, Left") << QList<int>{Qt::Key_End, Qt::Key_Left} << false << 8 * 60 + 30.0 << all;
    QTest::newRow("End, Left 2") << QList<int>{Qt::Key_End, Qt::Key_Left, Qt::Key_Left} << false << 7 * 60 + 30.0
                                 << all;
    QTest::newRow("Home, Left stays") << QList<int>{Qt::Key_Home, Qt::Key_Left} << false << 0.0 << all;
    QTest::newRow("Shift+Right pans, no cursor") << QList<int>{Qt::Key_Right} << true << none << all;
    QTest::newRow("Escape after a zoom") << QList<int>{Qt::Key_Plus, Qt::Key_Plus, Qt::Key_Escape} << false << none
                                         << all;
}

void test_history_window::keys_move_a_cursor()
{
    QFETCH(QList<int>, keys);
    QFETCH(bool, shift);
    QFETCH(double, cursor);
    QFETCH(double, view_span);
    two_logs f;
    QVERIFY(f.open());
    history_graph* graph = f.window.graph();
    QCOMPARE(graph->focusPolicy(), Qt::StrongFocus);
    for (int key : keys)
        QTest::keyClick(graph, Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
    if (std::isnan(cursor))
        QVERIFY(std::isnan(graph->cursor()));
    else
        QCOMPARE(f.since_start(graph->cursor()), cursor);
    QCOMPARE(graph->view().time.span(), view_span);
}

void test_history_window::a_screen_reader_reads_the_plot_and_the_values()
{
    two_logs f;
    QVERIFY(f.open());
    history_graph* graph = f.window.graph();
    QAccessibleInterface* plot = QAccessible::queryAccessibleInterface(graph);
    QVERIFY(plot);
    QCOMPARE(plot->text(QAccessible::Name), QStringLiteral("Plot of the logs"));
    QVERIFY(plot->state().focusable);
    // The logs, the range, each curve's least and greatest value in view.
    const QString all = plot->text(QAccessible::Description);
    QVERIFY2(all.startsWith(QStringLiteral("fast, slow: ")) && all.contains(QStringLiteral("10:00:00 to ")) &&
                 all.contains(QStringLiteral("10:09:30")) &&
                 all.contains(QStringLiteral("fast: v1 (Volt): 230 to 233")) &&
                 all.contains(QStringLiteral("slow: v2 (Volt): 1 to 1")),
             qPrintable(all));

    // Zoomed into the first 20 s by keys: line 0 to 4 of the fast log, and no line of the slow one.
    for (int k = 0; k < 6; ++k)
        QTest::keyClick(graph, Qt::Key_Plus);
    history_view first = graph->view();
    first.time = {f.at(0), f.at(12)};
    graph->set_view(first);
    const QString zoomed = plot->text(QAccessible::Description);
    QVERIFY2(zoomed.contains(QStringLiteral("fast: v1 (Volt): 230 to 232")) &&
                 zoomed.contains(QStringLiteral("slow: v1 (Volt): no values in view")),
             qPrintable(zoomed));

    // The keys move the cursor, and the read-out, next in the Tab chain,
    // says what it shows: the time and the values.
    QTest::keyClick(graph, Qt::Key_Right);
    QTest::keyClick(graph, Qt::Key_Right);
    QCOMPARE(f.since_start(graph->cursor()), 5.0);
    QLabel* read_out = f.window.Label_history_read_out;
    QCOMPARE(graph->nextInFocusChain(), read_out);
    QCOMPARE(read_out->focusPolicy(), Qt::StrongFocus);
    QAccessibleInterface* label = QAccessible::queryAccessibleInterface(read_out);
    QVERIFY(label && label->state().focusable);
    const QString spoken = label->text(QAccessible::Name);
    QCOMPARE(spoken, f.window.read_out());
    QVERIFY2(spoken.startsWith(QStringLiteral("fast 21/12/2026 10:00:05: v1 (Volt) = 231; v2 (Volt) = 1")),
             qPrintable(spoken));
    // 25 s before the slow log's first line, within two of its intervals.
    QVERIFY2(spoken.contains(QStringLiteral("\nslow 21/12/2026 10:00:30: v1 (Volt) = 230")), qPrintable(spoken));
}

void test_history_window::menus_and_the_tree_for_assistive_technology()
{
    two_logs f;
    QVERIFY(f.open());
    history_window& w = f.window;
    // Every menu and entry has an Alt key of its own within its menu.
    for (QMenu* menu : {w.menu_history_file, w.menu_history_view}) {
        QVERIFY2(!QKeySequence::mnemonic(menu->title()).isEmpty(), qPrintable(menu->title()));
        QList<QKeySequence> keys;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            const QKeySequence key = QKeySequence::mnemonic(action->text());
            QVERIFY2(!key.isEmpty() && !keys.contains(key), qPrintable(action->text()));
            keys << key;
        }
    }
    QCOMPARE(QKeySequence::mnemonic(w.menu_history_file->title()), QKeySequence(Qt::ALT | Qt::Key_F));
    QCOMPARE(w.menuitem_history_export_picture->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    QCOMPARE(w.menuitem_history_export_csv->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    QCOMPARE(w.menuitem_history_all->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
    // F10 opens the menus.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_F10);
    QCOMPARE(w.menuBar()->activeAction(), w.menu_history_file->menuAction());
    QTest::keyClick(w.menuBar(), Qt::Key_Escape);

    // The tree has a name, no stray header, and says which quantities are shown.
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(w.Tree_history_quantities);
    QVERIFY(tree);
    QCOMPARE(tree->text(QAccessible::Name), QStringLiteral("Quantities"));
    QStringList checked, unchecked;
    QList<QAccessibleInterface*> pending{tree};
    while (!pending.isEmpty()) {
        QAccessibleInterface* node = pending.takeFirst();
        QVERIFY2(node->text(QAccessible::Name) != QStringLiteral("1"), "a header column named 1");
        for (int k = 0; k < node->childCount(); ++k)
            if (QAccessibleInterface* child = node->child(k))
                pending << child;
        if (!node->state().checkable)
            continue;
        (node->state().checked ? checked : unchecked) << node->text(QAccessible::Name);
    }
    QCOMPARE(checked, (QStringList{"v1 (Volt)", "v2 (Volt)", "v3 (Volt)"}));
    QVERIFY2(unchecked.contains(QStringLiteral("v12 (Volt)")), qPrintable(unchecked.join(u',')));
}

void test_history_window::read_out_after_a_zoom_and_where_a_log_has_no_line()
{
    two_logs f;
    QVERIFY(f.open());
    history_graph* graph = f.window.graph();
    graph->move_cursor_to(f.at(10));
    QVERIFY2(f.window.read_out().contains(QStringLiteral("10:00:10: v1 (Volt) = 232")), qPrintable(f.window.read_out()));
    // 10:00:10 is 20 s from the slow log's first line: within two of its 60 s.
    QVERIFY2(f.window.read_out().contains(QStringLiteral("slow 21/12/2026 10:00:30")), qPrintable(f.window.read_out()));

    // The pointer over the plot, then a zoom by keys: the values follow
    // where the pointer now is without a move.
    const QPointF middle = graph->plot().area.center();
    QMouseEvent move(QEvent::MouseMove, middle, graph->mapToGlobal(middle), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(graph, &move);
    const QString before = f.window.read_out();
    history_view part = graph->view();
    part.time = {f.at(0), f.at(60)};
    graph->set_view(part);
    QVERIFY2(f.window.read_out() != before, qPrintable(before));
    // Past the fast log's end by more than two of its lines: no line there.
    graph->move_cursor_to(f.at(9 * 60 + 20));
    QVERIFY2(f.window.read_out().startsWith(QStringLiteral("fast: no line here\nslow 21/12/2026 10:09:30")),
             qPrintable(f.window.read_out()));
}

void test_history_window::statistics_of_the_range_shown()
{
    QTemporaryDir folder;
    // v1 as usual; the total real energy 100, 101, ... reset to 0 at line 6.
    const QString log = folder.filePath(QStringLiteral("meter.csv"));
    QVERIFY(write_log(log, 10, 5, 0, [](int k, std::size_t i) {
        return i == 31 ? float(k < 6 ? 100 + k : k - 6) : usual_values(k, i);
    }));
    recording_messages messages;
    history_window window({&messages, nullptr, {}, {}});
    window.setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    window.resize(900, 500);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.open_files({log});
    window.wait_for_reading();
    window.show_quantity(31, true);
    window.wait_for_reading();

    QVERIFY(!window.Dock_history_statistics->isVisible());
    QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier);
    QVERIFY(window.Dock_history_statistics->isVisible());
    QVERIFY(window.menuitem_history_statistics->isChecked());
    QVERIFY(window.Text_history_statistics->isReadOnly()); // selected and copied as text
    // v1: 230 231 232 233 230 231 232 233 230 231, mean 231.3; energy 100..105
    // then 0..3, mean 621 / 10: 5 + 3 used, in two parts.
    const QString name = log_quantity_name(31);
    QCOMPARE(window.Text_history_statistics->toPlainText(),
             QStringLiteral("meter: 21/12/2026 10:00:00 to 21/12/2026 10:00:45\n"
                            "v1 (Volt): least 230 at 21/12/2026 10:00:00, greatest 233 at 21/12/2026 10:00:15, "
                            "mean 231.3\n"
                            "v2 (Volt): least 1 at 21/12/2026 10:00:00, greatest 1 at 21/12/2026 10:00:00, mean 1\n"
                            "v3 (Volt): least 1 at 21/12/2026 10:00:00, greatest 1 at 21/12/2026 10:00:00, mean 1\n") +
                 name +
                 QStringLiteral(": least 0 at 21/12/2026 10:00:30, greatest 105 at 21/12/2026 10:00:25, mean 62.1; "
                                "used 8 (the counter went back: 2 parts summed)"));

    // Zoomed to 10:00:05 .. 10:00:20: drawn anew with the view.
    history_view part = window.graph()->view();
    part.time = {window.graph()->all().from + 5, window.graph()->all().from + 20};
    window.graph()->set_view(part);
    const QStringList lines = window.Text_history_statistics->toPlainText().split(u'\n');
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[1], QStringLiteral("v1 (Volt): least 230 at 21/12/2026 10:00:20, greatest 233 at 21/12/2026 10:00:15, "
                                      "mean 231.5"));
    QCOMPARE(lines[4], name + QStringLiteral(": least 101 at 21/12/2026 10:00:05, greatest 104 at 21/12/2026 10:00:20, "
                                             "mean 102.5; used 3"));

    QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier);
    QVERIFY(!window.Dock_history_statistics->isVisible());
}

namespace {

// The logger's own appender writing line k, 5 s after line k - 1 from 10:00:00.
QString logger_line(int k)
{
    parameter_catalogue catalogue = init_parameter_catalogue();
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        catalogue[i].current_value = usual_values(k, i) / catalogue[i].scale;
        catalogue[i].updated_at = 0;
    }
    return csv_data_line(catalogue, 0, QDateTime(QDate(2026, 12, 21), QTime(10, 0)).addSecs(5 * k), {});
}

} // namespace

void test_history_window::follows_a_log_as_the_logger_writes_it()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("5-Zarvik-S1.csv"));
    auto logger = std::make_unique<csv_log_appender>(path, true);
    int written = 0;
    const auto write_lines = [&](int n) {
        for (int k = 0; k < n; ++k)
            if (!logger->append(csv_log_header(), logger_line(written++)).written)
                return false;
        return true;
    };
    QVERIFY(write_lines(10));
    recording_messages messages;
    history_window window({&messages, nullptr, {}, {}});
    window.resize(900, 500);
    window.show();
    window.open_files({path});
    window.wait_for_reading();
    history_graph* graph = window.graph();
    const auto lines = [&] { return window.logs().empty() ? 0 : int(window.logs()[0]->data.size()); };
    const auto since_start = [&](double t) { return t - graph->all().from; };
    QCOMPARE(lines(), 10);

    QCOMPARE(window.menuitem_history_follow->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    QVERIFY(window.menuitem_history_follow->isCheckable());
    window.menuitem_history_follow->trigger();
    QVERIFY(window.Timer_history_follow->isActive());
    QCOMPARE(window.Timer_history_follow->interval(), 2000);

    // Whole, the view goes on showing everything.
    QVERIFY(write_lines(5));
    window.Timer_history_follow_Timer();
    QCOMPARE(lines(), 15);
    QCOMPARE(since_start(graph->view().time.to), 70.0);
    QCOMPARE(graph->view().time.span(), 70.0);

    // At the end of a zoom, the view moves with the end, as wide as it was.
    window.show_last(20);
    QVERIFY(write_lines(2));
    window.Timer_history_follow_Timer();
    QCOMPARE(lines(), 17);
    QCOMPARE(since_start(graph->view().time.to), 80.0);
    QCOMPARE(graph->view().time.span(), 20.0);

    // A line half written when the log was read is read whole once it grows.
    {
        QFile raw(path);
        QVERIFY(raw.open(QIODevice::Append));
        const QByteArray half = logger_line(written++).toLatin1() + "\r\n";
        raw.write(half.left(50));
        raw.close();
        window.open_files({path});
        window.wait_for_reading();
        QCOMPARE(window.logs()[0]->data.counts.torn_lines, std::size_t(1));
        QVERIFY(raw.open(QIODevice::Append));
        raw.write(half.mid(50));
    }
    window.Timer_history_follow_Timer();
    window.wait_for_reading();
    QCOMPARE(lines(), 18);
    QCOMPARE(window.logs()[0]->data.counts.torn_lines, std::size_t(0));
    QCOMPARE(window.logs()[0]->data.counts.unreadable_lines, std::size_t(0));
    window.show_last(20);

    // Half a line waits for its end.
    const QByteArray next = logger_line(written++).toLatin1() + "\r\n";
    {
        QFile raw(path);
        QVERIFY(raw.open(QIODevice::Append));
        raw.write(next.left(40));
        raw.flush();
        window.Timer_history_follow_Timer();
        QCOMPARE(lines(), 18);
        raw.write(next.mid(40));
    }
    window.Timer_history_follow_Timer();
    QCOMPARE(lines(), 19);
    QCOMPARE(window.logs()[0]->data.counts.torn_lines, std::size_t(0));

    // Elsewhere in the log, the view stays where it is.
    history_view early = graph->view();
    early.time = {graph->all().from, graph->all().from + 30};
    graph->set_view(early);
    QVERIFY(write_lines(1));
    window.Timer_history_follow_Timer();
    QCOMPARE(lines(), 20);
    QCOMPARE(since_start(graph->view().time.to), 30.0);

    // logrotate moves the file away; the logger starts a new one at the path.
    QVERIFY(QFile::rename(path, path + QStringLiteral(".1")));
    window.Timer_history_follow_Timer();
    QCOMPARE(lines(), 20); // nothing there yet: what was read stays
    QVERIFY(write_lines(3));
    window.Timer_history_follow_Timer();
    window.wait_for_reading();
    QCOMPARE(lines(), 3);
    QCOMPARE(window.logs().size(), std::size_t(1));
    QVERIFY(write_lines(1));
    window.Timer_history_follow_Timer();
    QCOMPARE(lines(), 4);

    // Cut shorter (emptied by copytruncate): read again.
    logger.reset();
    QVERIFY(QFile::resize(path, 0));
    logger = std::make_unique<csv_log_appender>(path, true);
    QVERIFY(write_lines(2));
    window.Timer_history_follow_Timer();
    window.wait_for_reading();
    QCOMPARE(lines(), 2);
    QVERIFY(messages.texts.isEmpty());

    window.menuitem_history_follow->trigger();
    QVERIFY(!window.Timer_history_follow->isActive());
}

void test_history_window::only_the_quantities_shown_are_held()
{
    two_logs f;
    QVERIFY(f.open());
    history_window& w = f.window;
    const log_data& fast = w.logs()[0]->data;
    for (std::size_t q = 0; q < parameter_count; ++q)
        QCOMPARE(fast.holds(q), q < 3);

    // Zoomed in, then i1 ticked: the logs are read again with it, the view stays.
    history_view part = w.graph()->view();
    part.time = {f.at(10), f.at(100)};
    w.graph()->set_view(part);
    w.show_quantity(6, true);
    QCOMPARE(w.graph()->series().size(), std::size_t(6)); // not there yet
    QVERIFY(w.reading());
    w.wait_for_reading();
    QVERIFY(w.logs()[0]->data.holds(6) && w.logs()[1]->data.holds(6));
    QCOMPARE(w.graph()->series().size(), std::size_t(8));
    QCOMPARE(w.graph()->view().time, part.time);
    // Unticked, nothing is read; what is held stays until the next reading.
    w.show_quantity(6, false);
    QVERIFY(!w.reading());
    QCOMPARE(w.graph()->series().size(), std::size_t(6));

    // The range exported holds every column, as the file has them.
    const QString csv = f.folder.filePath(QStringLiteral("range.csv"));
    QVERIFY(w.export_range(csv));
    const log_read_result range = read_log_file(csv);
    QCOMPARE(range.data.size(), std::size_t(19)); // 10:00:10 to 10:01:40
    QVERIFY(range.data.holds(39));
    QCOMPARE(range.data.values[39].front(), 1.0f);
    QCOMPARE(range.data.counts.missing_values, std::size_t(0));
}

void test_history_window::time_presets()
{
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("week.csv"));
    // Ten days of lines, one every ten minutes.
    QVERIFY(write_log(log, 10 * 24 * 6, 600));
    recording_messages messages;
    history_window window({&messages, nullptr, {}, {}});
    window.open_files({log});
    window.wait_for_reading();
    history_graph* graph = window.graph();
    const double end = graph->all().to;
    for (const auto& [action, span] : {std::pair{window.menuitem_history_last_hour, 3600.0},
                                       std::pair{window.menuitem_history_last_day, 86400.0},
                                       std::pair{window.menuitem_history_last_week, 7 * 86400.0}}) {
        action->trigger();
        QCOMPARE(graph->view().time.to, end);
        QCOMPARE(graph->view().time.span(), span);
    }
    window.menuitem_history_all_of_it->trigger();
    QCOMPARE(graph->view().time, graph->all());
}

void test_history_window::a_long_log_is_shown_while_the_rest_is_read()
{
    if (QThread::idealThreadCount() < 2)
        QSKIP("On one core a log is read in one part.");
    QTemporaryDir folder;
    const QString small = folder.filePath(QStringLiteral("small.csv"));
    QVERIFY(write_log(small, 10));
    // Long enough to be read in parts side by side; v1 changes every line.
    const QString big = folder.filePath(QStringLiteral("big.csv"));
    const int lines = 200000;
    QVERIFY(write_log(big, lines, 5, 3600, [](int k, std::size_t i) { return i == 0 ? float(k % 1000) : 1.0f; }));
    QVERIFY2(QFileInfo(big).size() >= 32 << 20, qPrintable(QString::number(QFileInfo(big).size())));
    const log_data whole = read_log_file(big).data;
    QCOMPARE(whole.size(), std::size_t(lines));

    for (const bool cancel : {false, true}) {
        recording_messages messages;
        history_window window({&messages, nullptr, {}, {}});
        window.open_files({small});
        window.wait_for_reading();
        // What the window shows the first time it draws the long log.
        std::size_t first_lines = 0;
        std::size_t first_series = 0;
        bool reading_then = false;
        connect(window.graph(), &history_graph::drawing_changed, &window, [&] {
            if (first_lines > 0 || window.logs().size() < 2)
                return;
            first_lines = window.logs()[1]->data.size();
            first_series = window.graph()->series().size();
            reading_then = window.reading();
            if (cancel)
                window.findChild<QProgressDialog*>(QStringLiteral("Progress_history_reading"))->cancel();
        });
        // The statistics panel open: worked out once the log is whole.
        window.menuitem_history_statistics->setChecked(!cancel);
        window.open_files({big});
        window.wait_for_reading();
        QVERIFY(reading_then);
        QVERIFY2(first_lines > 0 && first_lines < std::size_t(lines), qPrintable(QString::number(first_lines)));
        QCOMPARE(first_series, std::size_t(6));
        QVERIFY(messages.texts.isEmpty());
        if (cancel) {
            // Nothing of it stays; the other log is as it was.
            QCOMPARE(window.logs().size(), std::size_t(1));
            QCOMPARE(window.logs()[0]->data.name, QStringLiteral("small"));
            QCOMPARE(window.graph()->series().size(), std::size_t(3));
            QCOMPARE(window.graph()->all().to, window.logs()[0]->data.last_time());
            continue;
        }
        // Whole, as one reading of it.
        QCOMPARE(window.logs().size(), std::size_t(2));
        const log_data& shown = window.logs()[1]->data;
        QCOMPARE(shown.counts, whole.counts);
        QCOMPARE(shown.typical_interval, whole.typical_interval);
        QCOMPARE(shown.times, whole.times);
        QCOMPARE(shown.gap_before, whole.gap_before);
        QCOMPARE(shown.segment_starts, whole.segment_starts);
        for (std::size_t q = 0; q < 3; ++q)
            QCOMPARE(shown.values[q], whole.values[q]);
        QCOMPARE(window.graph()->all().to, whole.last_time());
        QCOMPARE(window.Text_history_statistics->toPlainText(), window.statistics_text());
        QVERIFY(window.statistics_text().contains(QStringLiteral("big: ")));
        // Its curves span every line: the pyramids grew with them.
        const history_series& v1 = window.graph()->series()[3];
        QCOMPARE(v1.column.data, &shown);
        const value_span span = v1.column.pyramid->span(0, shown.size());
        QCOMPARE(span.low, 0.0f);
        QCOMPARE(span.high, 999.0f);
        QCOMPARE(v1.column.pyramid->span(shown.size() - 1, shown.size()).low, float((lines - 1) % 1000));
    }
}

void test_history_window::a_quantity_ticked_later_is_read_alone()
{
    QTemporaryDir folder;
    const auto values = [](int k, std::size_t i) { return float(i * 10) + float(k % 7) / 4.0f; };
    const QString kept = folder.filePath(QStringLiteral("kept.csv"));
    const QString rewritten = folder.filePath(QStringLiteral("rewritten.csv"));
    QVERIFY(write_log(kept, 300, 5, 0, values));
    QVERIFY(write_log(rewritten, 200, 5, 0, values));
    recording_messages messages;
    history_window window({&messages, nullptr, {}, {}});
    window.open_files({kept, rewritten});
    window.wait_for_reading();
    QCOMPARE(window.logs().size(), std::size_t(2));
    const float* v1_before = window.logs()[0]->data.values[0].data();
    const min_max_pyramid* v1_pyramid = window.graph()->series()[0].column.pyramid;

    // The second file written anew with other lines before i1 is ticked.
    QVERIFY(write_log(rewritten, 250, 10, 7, values));
    window.show_quantity(6, true);
    window.wait_for_reading();
    QVERIFY(messages.texts.isEmpty());
    const log_data& first = window.logs()[0]->data;
    const log_data& second = window.logs()[1]->data;
    const log_data kept_whole = read_log_file(kept).data;
    const log_data rewritten_whole = read_log_file(rewritten).data;
    // The first log gets i1 alone, the lines and curves it held kept as they were.
    QVERIFY(first.holds(6));
    QCOMPARE(first.values[6], kept_whole.values[6]);
    QCOMPARE(first.values[0].data(), v1_before);
    QCOMPARE(window.graph()->series()[0].column.pyramid, v1_pyramid);
    QVERIFY(!first.holds(7));
    // The second one has other lines now: read whole, with every quantity shown.
    QCOMPARE(second.times, rewritten_whole.times);
    QVERIFY(second.holds(0) && second.holds(6));
    QCOMPARE(second.values[0], rewritten_whole.values[0]);
    QCOMPARE(second.values[6], rewritten_whole.values[6]);
    QCOMPARE(window.graph()->series().size(), std::size_t(8));
}

QTEST_MAIN(test_history_window)
#include "test_history_window.moc"
