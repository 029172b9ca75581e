// SPDX-License-Identifier: GPL-3.0-or-later
// The window on site: status bar, traffic view, Device box, accessible names.
#include "app/window_fixture.h"

#include "base/twips.h"
#include "comm/link_status_text.h"
#include "display/log_screens.h"
#include "display/meter_clock_screen.h"
#include "display/languages_screen.h"
#include "display/traffic_view.h"
#include "display/trend_screen.h"
#include "display/values_table_screen.h"
#include "display/comm_settings_screen.h"

#include <QAccessible>
#include <QAbstractSlider>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QTextBlock>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>

#include <utility>

// Runs the main window on a fixture with a settable clock, recorded message boxes and scripted
// save dialogs, and checks what a user or a screen reader would find there. Each test body builds
// its own window_fixture, so no window, log or stored setting passes from one test to the next.
// Tests feed the window by calls such as show_link_status() or record_traffic(), then read the
// widgets back through ui(w). What is drawn on a timer is awaited with the QTRY macros, since
// those timers run in real time even where the fixture's clock stands still. Layout and paint
// tests first wait for the window to be exposed, because sizes and paint events mean little before
// that.
class test_window_site : public QObject {
    Q_OBJECT
private slots:
    void link_status_shows_and_ages_while_shown();
    void status_bar_reads_as_it_shows();
    void port_failure_names_device_and_cause();
    void scan_and_discovery_results();
    void traffic_view_beside_the_screens();
    void traffic_view_opens_at_the_left_and_follows();
    void traffic_saved_as_shown();
    void traffic_hidden_is_only_stored();
    void chosen_port_is_stored_for_the_port_number();
    void every_input_has_its_own_name();
    // Qt Test pairs a slot ending in _data with the slot of the same name and runs that one once
    // per row. Renaming one of the two without the other breaks the pair.
    void value_cells_say_what_they_show_data();
    void value_cells_say_what_they_show();
    void a_new_value_repaints_its_cell_alone();
    void window_follows_the_resize_rule_to_its_minimum_data();
    void window_follows_the_resize_rule_to_its_minimum();
};

namespace {

// An identify request stamped n milliseconds after noon, so a test can tell events apart by the
// time at the start of their line.
traffic_event sent_identify(int n)
{
    traffic_event e;
    e.bus_address = 5;
    // Built as local time, which is also how the view prints it: n = 2 reads 12:00:00.002 in
    // whatever time zone the test runs.
    e.when_ms = QDateTime(QDate(2026, 12, 21), QTime(12, 0, 0).addMSecs(n)).toMSecsSinceEpoch();
    e.peer = QStringLiteral("/dev/ttyUSB0");
    e.bytes = QByteArray::fromHex("002E03EAE7");
    return e;
}

// The name as assistive technology would be given it; empty when the widget has no accessible
// interface.
QString accessible_name(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// The name of the first widget that is tied to this one as its label. It is empty both without an
// accessible interface and without a label, so a caller sees either case as unnamed.
QString labelled_by(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    if (!face)
        return {};
    const auto labels = face->relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
}

// Titles of the group boxes around the widget, nearest first, found by walking the parents up to
// the top.
QStringList frame_captions_above(QWidget* widget)
{
    QStringList captions;
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto* frame = qobject_cast<QGroupBox*>(up))
            captions << frame->title();
    }
    return captions;
}

} // namespace

void test_window_site::link_status_shows_and_ages_while_shown()
{
    window_fixture f;
    auto& w = f.start();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The age is the fixture's clock less the time of the last reply: 100.0 - 98.0 gives the "2 s
    // ago" expected below.
    f.monotonic.set(100.0);
    link_status status{QStringLiteral("/dev/ttyUSB0"), link_activity::polling, 98.0, 7, 1, {}, {}};
    w.show_link_status(status);
    QCOMPARE(ui(w).Label_status_link->text(),
             QStringLiteral("/dev/ttyUSB0 \u00b7 polling \u00b7 last reply 2 s ago \u00b7 7 answered, 1 unanswered"));
    // The timer ticks in real time, the clock it reads is the fixture's. A tick therefore redraws
    // the same age until the test advances the clock.
    QVERIFY(ui(w).Timer_status_age->isActive());
    QCOMPARE(ui(w).Timer_status_age->interval(), 1000);

    // The clock moves on; the next tick of the age timer shows it.
    f.monotonic.advance(3.0);
    // 103.0 - 98.0 = 5 s. The limit of 2500 ms leaves room for two ticks of the one-second timer.
    QTRY_VERIFY_WITH_TIMEOUT(ui(w).Label_status_link->text().contains(QStringLiteral("last reply 5 s ago")), 2500);

    // New counts wait for that tick; a change of what the link does is shown at once.
    link_status counted = status;
    counted.answered = 8;
    // The clock stands at 103.0 now, so this reply is 0 s old.
    counted.last_reply_at = 103.0;
    w.show_link_status(counted);
    // Read straight after the call, before the event loop can run a tick: the old count must still
    // be there.
    QVERIFY(ui(w).Label_status_link->text().contains(QStringLiteral("7 answered")));
    QTRY_VERIFY_WITH_TIMEOUT(ui(w).Label_status_link->text().contains(QStringLiteral("last reply 0 s ago \u00b7 8 answered")),
                             2500);
    counted.activity = link_activity::scanning;
    w.show_link_status(counted);
    QVERIFY(ui(w).Label_status_link->text().contains(QStringLiteral("scanning")));

    // Nothing to age: no timer. Hidden: no timer.
    w.show_link_status({QStringLiteral("127.0.0.2"), link_activity::idle, -1, 0, 0, {}, {}});
    QVERIFY(!ui(w).Timer_status_age->isActive());
    w.show_link_status(status);
    QVERIFY(ui(w).Timer_status_age->isActive());
    // The status with a reply in it is kept while the window is hidden, which is why showing it
    // again starts the timer without a new status.
    w.hide();
    QVERIFY(!ui(w).Timer_status_age->isActive());
    w.show();
    QVERIFY(ui(w).Timer_status_age->isActive());
}

void test_window_site::status_bar_reads_as_it_shows()
{
    window_fixture f;
    auto& w = f.start();
    w.show();
    w.show_link_status({QStringLiteral("/dev/ttyUSB0"), link_activity::polling, -1, 0, 0, {}, {}});
    w.show_result(QStringLiteral("Scan finished: 3 meters answered, 0 new"));
    // Assistive technology reads a label by its name: the text shown, with
    // what it is about as the description.
    const std::pair<QLabel*, const char*> labels[] = {{ui(w).Label_status_link, "Link"},
                                                      {ui(w).Label_status_result, "Last result"}};
    for (const auto& [label, about] : labels) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(label);
        QVERIFY(face);
        QVERIFY(!label->text().isEmpty());
        QCOMPARE(face->text(QAccessible::Name), label->text());
        QCOMPARE(face->text(QAccessible::Description), QString::fromLatin1(about));
    }
    // The last two values are the address being asked and the answers so far. The name must follow
    // the new text with nothing else called.
    w.show_link_status({QStringLiteral("/dev/ttyUSB0"), link_activity::scanning, -1, 0, 0, {}, {}, 12, 1});
    QCOMPARE(accessible_name(ui(w).Label_status_link), QStringLiteral("/dev/ttyUSB0 \u00b7 scanning address 12 of 93 \u00b7 1 answered"));
}

void test_window_site::port_failure_names_device_and_cause()
{
    window_fixture f;
    auto& w = f.start();
    w.show();
    // Counted before the failure, so that the check at the end sees just the boxes this test would
    // cause.
    const int messages = static_cast<int>(f.messages.texts.size());
    const link_status denied{QStringLiteral("/dev/ttyUSB0"), link_activity::polling, -1, 0, 0, port_failure::permission,
                             QStringLiteral("Permission denied")};
    w.show_link_status(denied);
    const QString text = ui(w).Label_status_link->text();
    QVERIFY(text.contains(QStringLiteral("/dev/ttyUSB0")));
    QVERIFY(text.contains(QStringLiteral("Permission denied")));
    QVERIFY(text.contains(QStringLiteral("dialout")));
    // The bar has room for the short text at the window's width, beside the
    // longest result; the whole advice is its tooltip and a line of the
    // traffic view, told once.
    w.show_result(scan_finished_text(93, 93));
    // The two labels' wanted widths together must stay below the window's width; 93 answered and
    // 93 new make the result text long.
    QVERIFY(ui(w).Label_status_link->sizeHint().width() < w.width() - ui(w).Label_status_result->sizeHint().width());
    const QString advice = port_failure_text(denied);
    QVERIFY(advice.contains(QStringLiteral("sudo adduser $USER dialout")));
    QCOMPARE(ui(w).Label_status_link->toolTip(), advice);
    // The same failure reported again must not add a second line, or a port polled over and over
    // would fill the log.
    w.show_link_status(denied);
    QCOMPARE(ui(w).traffic->log().size(), std::size_t(1));
    w.show_traffic_view();
    // The line was logged while the view was still closed; opening the view has to bring it up as
    // the last one.
    QVERIFY(ui(w).traffic->shown_lines().endsWith(advice));
    // Another cause is news, so it gets a line of its own and the log grows to two.
    w.show_link_status({QStringLiteral("/dev/ttyUSB0"), link_activity::polling, -1, 0, 0, port_failure::busy,
                        QStringLiteral("Permission error while locking the device")});
    QVERIFY(ui(w).Label_status_link->text().endsWith(QStringLiteral("in use by another program")));
    QCOMPARE(ui(w).traffic->log().size(), std::size_t(2));
    // A status without a failure takes the advice away again.
    w.show_link_status({QStringLiteral("/dev/ttyUSB0"), link_activity::polling, -1, 0, 0, {}, {}});
    QCOMPARE(ui(w).Label_status_link->toolTip(), QString());
    // A status is a message, not a caption: translating the window leaves it
    // out of the catalogue that "write language" would save.
    w.translate_captions();
    for (const auto& entry : w.translation().TransTable)
        QVERIFY2(!entry.msgid.contains(QStringLiteral("in use")), qPrintable(entry.msgid));
    QCOMPARE(f.messages.texts.size(), messages); // the status bar, not a message box
}

void test_window_site::scan_and_discovery_results()
{
    window_fixture f;
    auto& w = f.start();
    w.show_set_com();
    // Any value short of the maximum will do: it makes the jump to the end visible when the scan
    // finishes.
    ui(w).comm_screen->ProgressBar_set_scan->setValue(40);
    w.show_scan_finished(3, 0);
    QCOMPARE(ui(w).Label_status_result->text(), QStringLiteral("Scan finished: 3 meters answered, 0 new"));
    QCOMPARE(ui(w).comm_screen->ProgressBar_set_scan->value(), ui(w).comm_screen->ProgressBar_set_scan->maximum());
    w.show_lan_discovery_result(2, 1);
    QCOMPARE(ui(w).Label_status_result->text(), QStringLiteral("LAN discovery: 2 replies, 1 new"));
}

void test_window_site::traffic_view_beside_the_screens()
{
    window_fixture f;
    auto& w = f.start();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.show_set_com();
    const int screen = w.current_screen();
    // Which timers run before the view opens. Opening it must neither stop the polling nor start
    // any of these.
    QList<bool> timers;
    const QList<QTimer*> all{ui(w).Timer_serial, ui(w).Timer_ethernet, ui(w).Timer_update_graph, ui(w).Timer_update_log,
                             ui(w).Timer_get_time};
    for (QTimer* timer : all)
        timers << timer->isActive();

    QCOMPARE(ui(w).menuitem_traffic->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F7));
    QCOMPARE(ui(w).menuitem_traffic->parent(), ui(w).menuitem_view);
    ui(w).menuitem_traffic->trigger();
    QVERIFY(ui(w).traffic->isVisible());
    // A top-level window that is not modal: the main window stays usable beside it.
    QVERIFY(ui(w).traffic->isWindow());
    QVERIFY(!ui(w).traffic->isModal());
    QCOMPARE(w.current_screen(), screen);
    for (int i = 0; i < all.size(); ++i)
        QCOMPARE(all[i]->isActive(), timers[i]);

    w.record_traffic(sent_identify(1));
    w.record_traffic(sent_identify(2));
    // Splitting an empty text still gives one entry, so a size of 2 can only mean two lines drawn.
    const auto shown_lines = [&] { return ui(w).traffic->Text_traffic->toPlainText().split(QLatin1Char('\n')); };
    // New lines are drawn together, once a second.
    QTRY_COMPARE_WITH_TIMEOUT(shown_lines().size(), 2, 3000);
    QStringList lines = shown_lines();
    QCOMPARE(lines.last(), QStringLiteral("12:00:00.002  TX  serial  /dev/ttyUSB0  00 2E 03 EA E7  identify, address 5"));

    // Paused, the list stands still and Copy takes what it shows; going on
    // shows what came meanwhile.
    ui(w).traffic->Command_traffic_pause->click();
    w.record_traffic(sent_identify(3));
    // Longer than the one-second redraw, so a line drawn in spite of the pause would have appeared
    // by now.
    QTest::qWait(1200);
    QCOMPARE(shown_lines().size(), 2);
    ui(w).traffic->Command_traffic_copy->click();
    if (QApplication::clipboard())
        QCOMPARE(QApplication::clipboard()->text(), lines.join(QLatin1Char('\n')));
    ui(w).traffic->Command_traffic_pause->click();
    // Read without waiting: going on draws the held-back line at once, not at the next redraw.
    lines = shown_lines();
    QCOMPARE(lines.size(), 3);
    ui(w).traffic->Command_traffic_clear->click();
    QCOMPARE(ui(w).traffic->Text_traffic->toPlainText(), QString());
    // Clear empties the stored log along with the text; otherwise the old lines could come back at
    // a later redraw.
    QCOMPARE(ui(w).traffic->log().size(), std::size_t(0));
}

void test_window_site::traffic_view_opens_at_the_left_and_follows()
{
    window_fixture f;
    auto& w = f.start();
    traffic_event wide = sent_identify(0);
    // 40 bytes as pairs of hex digits with blanks between take 119 characters, before the time and
    // the port are added.
    wide.bytes = QByteArray(40, '\x55'); // a line wider than the view
    // More events than the 2000 lines the view keeps, each 1 ms after the one before so that no
    // two stamps are alike.
    for (int i = 0; i < 2100; ++i) {
        wide.when_ms += 1;
        w.record_traffic(wide);
    }
    w.show_traffic_view();
    QVERIFY(QTest::qWaitForWindowExposed(ui(w).traffic));
    QScrollBar* down = ui(w).traffic->Text_traffic->verticalScrollBar();
    QScrollBar* across = ui(w).traffic->Text_traffic->horizontalScrollBar();
    // A precondition: if the text fitted, the position would be 0 whatever the view did, and the
    // next check would prove nothing. The same goes for the vertical bar below.
    QVERIFY(across->maximum() > 0);
    QCOMPARE(across->value(), 0); // time and direction in view
    QVERIFY(down->maximum() > 0);
    QCOMPARE(down->value(), down->maximum());
    // Takes the last block alone, which is cheaper to poll than the whole text of 2000 lines.
    const auto last_line = [&] { return ui(w).traffic->Text_traffic->document()->lastBlock().text(); };

    // New lines come into view at the bottom, again and again.
    for (int round = 0; round < 2; ++round) {
        wide.when_ms += 1000;
        w.record_traffic(wide);
        // Formatted as the view does it, in local time, so the start of a line tells which event
        // it is.
        const QString stamp = QDateTime::fromMSecsSinceEpoch(wide.when_ms).toString(QStringLiteral("hh:mm:ss.zzz"));
        QTRY_VERIFY_WITH_TIMEOUT(last_line().startsWith(stamp), 3000);
        QCOMPARE(down->value(), down->maximum());
        QCOMPARE(across->value(), 0);
    }

    // Scrolled up to read, the lines read stay in view while new ones come.
    down->setValue(down->maximum() - 100);
    // The line at the top left corner of the viewport, which is the first one a reader sees.
    const auto first_shown = [&] {
        return ui(w).traffic->Text_traffic->cursorForPosition(QPoint(0, 0)).block().text();
    };
    const QString reading = first_shown();
    wide.when_ms += 1000;
    w.record_traffic(wide);
    const QString stamp = QDateTime::fromMSecsSinceEpoch(wide.when_ms).toString(QStringLiteral("hh:mm:ss.zzz"));
    QTRY_VERIFY_WITH_TIMEOUT(last_line().startsWith(stamp), 3000);
    QVERIFY(down->value() < down->maximum());
    // The list is full, so the new line pushes out the oldest and the others move up by one. With
    // an unchanged scroll value the top line would now be the next one; the same text here means
    // the position was moved along with the lines.
    QCOMPARE(first_shown(), reading);
    // Still 2000 after the additions: the text is held to the same limit as the log.
    QCOMPARE(ui(w).traffic->Text_traffic->blockCount(), 2000);

    // Back at the bottom, it follows again.
    down->setValue(down->maximum());
    wide.when_ms += 1000;
    w.record_traffic(wide);
    const QString newest = QDateTime::fromMSecsSinceEpoch(wide.when_ms).toString(QStringLiteral("hh:mm:ss.zzz"));
    QTRY_VERIFY_WITH_TIMEOUT(last_line().startsWith(newest), 3000);
    // Following depends on where the bar stands when new lines come, so returning to the bottom is
    // enough to resume it.
    QCOMPARE(down->value(), down->maximum());
}

void test_window_site::traffic_saved_as_shown()
{
    window_fixture f;
    auto& w = f.start();
    w.record_traffic(sent_identify(1));
    w.record_traffic(sent_identify(2));
    w.show_traffic_view();
    QCOMPARE(ui(w).traffic->Command_traffic_save->text(), QStringLiteral("Save\u2026"));

    // Cancelled: nothing written.
    ui(w).traffic->Command_traffic_save->click();
    // The dialog was opened and offered a name even though its answer counts as a cancel;
    // save_answer has not been set yet.
    QVERIFY(f.dialogs.save_suggested.endsWith(QStringLiteral(".txt")));
    QVERIFY(QDir(f.user_data_folder).isEmpty());

    const QString path = f.root.filePath(QStringLiteral("traffic.txt"));
    f.dialogs.save_answer = path;
    ui(w).traffic->Command_traffic_pause->click();
    w.record_traffic(sent_identify(3)); // after the pause: not shown, not saved
    ui(w).traffic->Command_traffic_save->click();
    const QByteArray saved = f.read_file(path);
    // shown_lines() has no line end after its last line, but the file does, so one is added before
    // the line ends are turned into CR LF.
    QString expected = ui(w).traffic->shown_lines() + QLatin1Char('\n');
    QCOMPARE(saved, expected.replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toUtf8());
    // Two events, two line ends: the third event came after the pause and is missing from the file
    // too.
    QCOMPARE(saved.count("\r\n"), 2);
    QVERIFY(saved.startsWith("12:00:00.001  TX  serial"));
    QVERIFY(f.messages.texts.isEmpty());

    // A file that cannot be written is told, with the reason.
    f.dialogs.save_answer = f.root.filePath(QStringLiteral("no such folder/traffic.txt"));
    ui(w).traffic->Command_traffic_save->click();
    QCOMPARE(f.messages.texts.size(), 1);
    QVERIFY(f.messages.texts.first().contains(QStringLiteral("no such folder/traffic.txt")));
}

void test_window_site::traffic_hidden_is_only_stored()
{
    window_fixture f;
    auto& w = f.start();
    QVERIFY(!ui(w).traffic->isVisible());
    for (int i = 0; i < 2100; ++i)
        w.record_traffic(sent_identify(i));
    // The log drops its oldest events once it is full, so a hidden view cannot grow without limit.
    QCOMPARE(ui(w).traffic->log().size(), traffic_log::capacity);
    QVERIFY(ui(w).traffic->Text_traffic->toPlainText().isEmpty()); // no line made yet
    w.show_traffic_view();
    // The text is complete as soon as the view is shown; no redraw is awaited here.
    const QStringList lines = ui(w).traffic->Text_traffic->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2000);
    // Events 0 to 2099 were recorded and the last 2000 kept, so the first line is event 2100 -
    // 2000 = 100, at 12:00:00.100, and the last is event 2099, at 12:00:02.099.
    QVERIFY(lines.first().startsWith(QStringLiteral("12:00:00.100")));
    QVERIFY(lines.last().startsWith(QStringLiteral("12:00:02.099")));
}

void test_window_site::chosen_port_is_stored_for_the_port_number()
{
    window_fixture f;
    // Created without being loaded, so that the port lister is in place before Form_Load() runs.
    auto& w = f.create();
    const QString stable = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K-if00-port0");
    ui(w).comm_screen->set_port_lister([&] {
        return std::vector<serial_port_item>{
            {stable, QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FT232R USB UART"), {}, {}}};
    });
    w.Form_Load();
    w.show();
    w.show_set_com();
    QCOMPARE(ui(w).comm_screen->Text_comm_device->count(), 1);
    // Qt emits activated only when a user picks an entry, not when code changes the index, so the
    // test emits it itself.
    emit ui(w).comm_screen->Text_comm_device->activated(0);
    // The path by id is stored, not /dev/ttyUSB0: the short name can change when adapters are
    // plugged in again in another order.
    QCOMPARE(f.store->value(QStringLiteral("SerialPorts/1")).toString(), stable);
    QCOMPARE(ui(w).comm_screen->device_text(), stable);

    // A typed path still goes in as typed.
    ui(w).comm_screen->Text_comm_device->setEditText(QStringLiteral("/dev/pts/4"));
    // setEditText() alone does not count as finished input; this signal stands for Enter or
    // leaving the field. The new path then replaces the old one under the same key.
    emit ui(w).comm_screen->Text_comm_device->lineEdit()->editingFinished();
    QCOMPARE(f.store->value(QStringLiteral("SerialPorts/1")).toString(), QStringLiteral("/dev/pts/4"));
}

void test_window_site::every_input_has_its_own_name()
{
    window_fixture f;
    auto& w = f.start();
    w.show();
    QStringList unnamed;
    QStringList names;
    // Notes the control's name and lists the control as unnamed if that name is blank or merely
    // repeats the title of a frame around it, which would not tell it from its neighbours.
    const auto check = [&](QWidget* control) {
        QString name = accessible_name(control);
        // Qt names a combo box by its current text; the name a screen reader
        // gives it comes from the label it is labelled by.
        if (auto* combo = qobject_cast<QComboBox*>(control)) {
            name = labelled_by(combo);
            // It has no label of its own; on Linux, where it can only show "/", it is hidden.
            if (combo->objectName() == QStringLiteral("Drive_log_file"))
                return;
        }
        names << name;
        if (name.trimmed().isEmpty() || frame_captions_above(control).contains(name))
            unnamed << control->objectName() + QStringLiteral(" \"") + name + u'"';
    };
    // findChildren() goes through all levels and takes hidden widgets too, so screens that are not
    // showing are checked as well.
    for (QWidget* control : w.findChildren<QWidget*>()) {
        // The line edit inside an editable combo box belongs to the combo; a
        // scroll bar to the view it scrolls.
        if (qobject_cast<QComboBox*>(control->parentWidget()) || qobject_cast<QScrollBar*>(control))
            continue;
        // A scroll bar is also a QAbstractSlider; without the skip above, each one would be asked
        // for a name here.
        if (qobject_cast<QLineEdit*>(control) || qobject_cast<QComboBox*>(control)
            || qobject_cast<QAbstractSlider*>(control) || qobject_cast<QPlainTextEdit*>(control))
            check(control);
    }
    // Checked after the loop, so one run reports every control at fault and not just the first.
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    for (const char* expected : {"Local IP", "Comm", "Device", "Local day", "Local second", "Meter day",
                                 "Meter minute", "Meter second", "Time interval:", "Voltage scale"})
        QVERIFY2(names.contains(QString::fromLatin1(expected)), qPrintable(names.join(u'|')));
    // A combo box is tied to its label, which assistive technology reads as "labelled by".
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("Label_comm_device"))->buddy(), ui(w).comm_screen->Text_comm_device);
}

void test_window_site::value_cells_say_what_they_show_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<float>("raw");
    QTest::addColumn<QString>("shown");
    // Two decimals, rounded: 230.456 shows as 230.46.
    QTest::newRow("phase voltage") << 0 << "Voltage L1 (Volt)" << 230.456f << "230.46";
    QTest::newRow("line voltage") << 5 << "Voltage V13 (Volt)" << 400.0f << "400.00";
    // At least two digits stand before the point, hence 05.50.
    QTest::newRow("current") << 7 << "Current L2 (Amp)" << 5.5f << "05.50";
    // Power and energy are shown in thousands: 12340 / 1000 = 12.34.
    QTest::newRow("total power") << 12 << "Active Power Total (KW)" << 12340.0f << "12.34";
    // The sign comes on top of the two digits: -0.5 becomes -00.50. Without a unit the name ends
    // with no brackets.
    QTest::newRow("no unit") << 24 << "Power Factor Total" << -0.5f << "-00.50";
    QTest::newRow("frequency") << 27 << "Frequency L3 (Hz)" << 50.0f << "50.00";
    // Index 39 is the end of the 40 cells; an index off by one in the names or values shows up
    // here.
    QTest::newRow("last cell") << 39 << "Apparent Energy Total (KVAh)" << 1000.0f << "01.00";
}

void test_window_site::value_cells_say_what_they_show()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(float, raw);
    QFETCH(QString, shown);
    window_fixture f;
    auto& w = f.start();
    w.show_table();
    QLabel* cell = ui(w).table->lblData[static_cast<std::size_t>(index)];
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(cell);
    QVERIFY(face);
    QCOMPARE(face->text(QAccessible::Name), name);
    QAccessibleTextInterface* text = face->textInterface();
    QVERIFY(text);
    QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("???"));

    w.form_set_parameter_screen_table(index, raw);
    // The name says what the cell measures and must not change with the value, which has a role of
    // its own.
    QCOMPARE(face->text(QAccessible::Name), name);
    QCOMPARE(face->text(QAccessible::Value), shown);
    QCOMPARE(text->characterCount(), shown.size());
    QCOMPARE(text->text(0, static_cast<int>(shown.size())), shown);
}

namespace {

// Counts the paint events of the widget it is installed on.
class paint_counter final : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on. Returning true would swallow it and the widget would not be
        // drawn.
        return false;
    }
};

} // namespace

void test_window_site::a_new_value_repaints_its_cell_alone()
{
    window_fixture f;
    auto& w = f.start();
    w.show_table();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Fills the 40 cells and keeps a picture to compare with later. The events are processed
    // first, so that no repaint from this filling is left over to be counted below.
    const QImage laid_on_grid = [&] {
        for (int i = 0; i < 40; ++i)
            w.form_set_parameter_screen_table(i, static_cast<float>(i) * 37.1f - 50.0f);
        QCoreApplication::processEvents();
        return ui(w).table->grab().toImage();
    }();

    paint_counter grid, frame, cell, other_cell;
    ui(w).table->Picture_table->installEventFilter(&grid);
    ui(w).table->installEventFilter(&frame);
    ui(w).table->lblData[9]->installEventFilter(&cell);
    ui(w).table->lblData[10]->installEventFilter(&other_cell);
    w.form_set_parameter_screen_table(9, 4321.0f);
    QTRY_COMPARE(cell.paints, 1);
    // Gives stray repaints of the neighbours a chance to arrive before they are checked to be
    // none.
    QCoreApplication::processEvents();
    QCOMPARE(grid.paints, 0);
    QCOMPARE(frame.paints, 0);
    QCOMPARE(other_cell.paints, 0);

    // The cells fill exactly the grid's colour beneath them: the table looks
    // as it does with cells that let the grid show through.
    w.form_set_parameter_screen_table(9, 9.0f * 37.1f - 50.0f);
    QCoreApplication::processEvents();
    // grab() makes the widgets paint, so it has to come after the counts are checked. Cell 9 has
    // its first value back, 9 * 37.1 - 50 = 283.9, or the pictures could not match.
    const QImage opaque = ui(w).table->grab().toImage();
    QCOMPARE(opaque, laid_on_grid);
    for (QLabel* title : ui(w).table->findChildren<QLabel*>())
        title->setAutoFillBackground(false);
    // With the fill switched off the grid shows through the labels; an equal picture means the
    // fill has the grid's colour.
    QCOMPARE(ui(w).table->grab().toImage(), opaque);
}

void test_window_site::window_follows_the_resize_rule_to_its_minimum_data()
{
    // The client's size in pixels (15 twips each); 400 px is the rule's
    // minimum of 6000 twips.
    QTest::addColumn<QSize>("client");
    QTest::addColumn<bool>("scrolls_across");
    QTest::addColumn<bool>("scrolls_down");
    QTest::newRow("design size") << QSize(808, 554) << false << false;
    QTest::newRow("narrower than the screens' controls") << QSize(600, 450) << false << false;
    // 400 * 15 = 6000 twips, exactly the minimum, which must still do without scroll bars.
    QTest::newRow("the minimum") << QSize(400, 400) << false << false;
    // 20 px too narrow, while the height leaves ample room for the bar along the bottom, so that
    // bar does not force the other one to appear.
    QTest::newRow("below the minimum in width") << QSize(380, 500) << true << false;
    QTest::newRow("below the minimum in height") << QSize(600, 380) << false << true;
    QTest::newRow("below the minimum in both") << QSize(300, 300) << true << true;
}

void test_window_site::window_follows_the_resize_rule_to_its_minimum()
{
    QFETCH(QSize, client);
    QFETCH(bool, scrolls_across);
    QFETCH(bool, scrolls_down);
    window_fixture f;
    auto& w = f.start();
    QVERIFY(w.screen());
    const QSize room = w.screen()->availableGeometry().size();
    // As it opens, before any resize, the window must fit the part of the screen that is free for
    // windows.
    QVERIFY(w.width() <= room.width());
    QVERIFY(w.height() <= room.height());

    w.show();
    w.show_set_com();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // What the window needs besides the scroller, such as menu and status bar. Adding it to the
    // wanted client size gives the window size to ask for; it is measured after exposure, when the
    // layout is settled.
    const QSize around = w.size() - ui(w).client_scroller->size();
    w.resize(client + around);
    QTRY_COMPARE(ui(w).client_scroller->size(), client);
    QTRY_COMPARE(ui(w).client_scroller->horizontalScrollBar()->isVisible(), scrolls_across);
    QTRY_COMPARE(ui(w).client_scroller->verticalScrollBar()->isVisible(), scrolls_down);

    // The frames take the rule's sizes even where their controls are cut;
    // below the minimum the client keeps it and nothing moves further.
    if (!scrolls_across && !scrolls_down)
        QCOMPARE(ui(w).client->size(), client);
    // Where the window is smaller, the client keeps 400 px in that direction and the scroller
    // shows a part of it.
    QVERIFY(ui(w).client->width() >= 400 && ui(w).client->height() >= 400);
    const int h = pixels_to_twips(ui(w).client->height());
    // The frames begin at 3480 twips, so taking 3585 off the width leaves 105 twips free at the
    // right. At the design width of 808 px: 12120 - 3585 = 8535. At the minimum: 6000 - 3585 =
    // 2415.
    const int c = pixels_to_twips(ui(w).client->width()) - 3585;
    // The content frames all take the same rectangle, so one expected geometry serves for each.
    for (QGroupBox* frame : ui(w).content_frames())
        QCOMPARE(frame->geometry(), twips_rect(3480, 0, c, h - 145));
    // The list's frame shares the height rule: at 400 px, 6000 - 145 = 5855 twips.
    QCOMPARE(ui(w).Frame_list->height(), twips_to_pixels(h - 145));
}

// Supplies main() with a QApplication and runs the private slots. The .moc include after it is
// needed because the class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(test_window_site)
#include "test_window_site.moc"
