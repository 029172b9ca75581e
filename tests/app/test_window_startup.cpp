// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's start-up, shut-down, design state and re-layout.
#include "app/window_fixture.h"

#include "base/twips.h"
#include "fakes/file_size_limit.h"
#include "fakes/named_pipe.h"
#include "display/log_screens.h"
#include "display/meter_clock_screen.h"
#include "display/trend_screen.h"
#include "display/values_table_screen.h"
#include "display/languages_screen.h"
#include "display/window_translation.h"
#include "display/comm_settings_screen.h"
#include "meters/meter_list.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <map>

// Drives the main window from outside: a test prepares a settings file as text, writes it through
// the fixture, starts the window, then compares the screens, timers and menus with what the fake
// serial port, UDP socket, clock and message box recorded. The file and the fake's address must be
// in place before start(), because start-up is what reads them. The design-state and menu tests
// call create() instead, to see the controls before start-up changes them. Functions ending in
// _data supply the rows for the function of the same name, and a new fixture is built for each
// row.
class test_window_startup : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void first_run_opens_the_communication_screen();
    void list_without_meters_reopens_port_one();
    void first_screen_data();
    void first_screen();
    void log_timer_period_data();
    void log_timer_period();
    void closing_writes_the_file_back_unchanged();
    void a_stored_lenient_address_is_kept_named_and_never_asked();
    void unread_list_is_kept_data();
    void unread_list_is_kept();
    void unopenable_file_is_reported_once();
    void a_huge_description_is_kept_but_not_laid_out_whole();
    void settings_that_are_no_plain_file_data();
    void settings_that_are_no_plain_file();
    void failed_save_keeps_the_file_and_says_why_data();
    void failed_save_keeps_the_file_and_says_why();

    void design_state_of_controls();
    void menus_data();
    void menus();
    void small_sizes_move_nothing_data();
    void small_sizes_move_nothing();
    void relayout_at_6000_by_6000();
    void a_frame_smaller_than_what_it_holds_scrolls();

private:
    // Owns everything one test touches. Rebuilding it per row keeps a settings file, a recorded
    // port call or a message from leaking into the next row, where exact counts such as "one
    // message" would otherwise be wrong.
    std::unique_ptr<window_fixture> f_;
};

void test_window_startup::init()
{
    f_ = std::make_unique<window_fixture>();
    // A failed check inside init() makes Qt Test skip the test function, so no test runs without
    // its temporary folder.
    QVERIFY(f_->root.isValid());
}

void test_window_startup::cleanup()
{
    // Qt Test calls cleanup() even after a failed check, so the fixture is dropped then too, and
    // references obtained from start() or create() must not be kept past the test function.
    f_.reset();
}

void test_window_startup::first_run_opens_the_communication_screen()
{
    f_->udp.set_local_address(QStringLiteral("127.0.0.9"));
    auto& w = f_->start();

    // Screens are told apart by number: 3 goes with comm_screen here, while first_screen expects 2
    // for the trend and 0 for the table.
    QCOMPARE(w.current_screen(), 3);
    QVERIFY(!ui(w).comm_screen->isHidden());
    QCOMPARE(ui(w).comm_screen->Text_local_ip->text(), QStringLiteral("127.0.0.9"));
    QCOMPARE(w.comm().local_ip_text, QStringLiteral("127.0.0.9"));
    QCOMPARE(ui(w).comm_screen->Combo_comm_number->currentText(), QStringLiteral("1"));
    QCOMPARE(ui(w).comm_screen->Text_line_settings->text(), QStringLiteral("4800,e,8,1"));
    // Row 0 is a placeholder and not a meter, which is why other tests add one to the record
    // count, or take one off the size of meters().
    QCOMPARE(f_->list_rows(), QStringList{"(none)"});
    QCOMPARE(w.current_meter().IDP, QStringLiteral("(none)"));
    QCOMPARE(w.com_mode(), 0);
    // Without a meter or a file there is nothing to poll or log. Compare first_screen, where the
    // log timer runs even when the placeholder is selected, because a file was read.
    QVERIFY(!ui(w).Timer_serial->isActive());
    QVERIFY(!ui(w).Timer_ethernet->isActive());
    QVERIFY(!ui(w).Timer_update_log->isActive());
    QVERIFY(ui(w).comm_screen->ProgressBar_set_scan->isHidden());

    // Opened on port 1 with the default line settings, nothing written.
    const QStringList calls = f_->serial.calls();
    // The three calls are compared as one unbroken run, since the order counts: line settings and
    // port number have to be set before the port is opened. A missing first call fails with the
    // whole call list printed.
    const qsizetype at = calls.indexOf(QStringLiteral("set_line_settings 4800,e,8,1"));
    QVERIFY2(at >= 0, qPrintable(calls.join(QLatin1String(" / "))));
    QCOMPARE(calls.mid(at, 3), (QStringList{"set_line_settings 4800,e,8,1", "set_port_number 1", "open"}));
    QVERIFY(f_->serial.is_open());
    QVERIFY(f_->serial.written().empty());
    QVERIFY(f_->messages.texts.isEmpty());
    // No file, nothing to keep.
    QVERIFY(!QFile::exists(f_->settings_path() + QStringLiteral(".bak")));
}

void test_window_startup::list_without_meters_reopens_port_one()
{
    // The file opened port 3; with no meters the defaults put port 1 in force,
    // and the port in use must follow what the box shows.
    auto text = f_->file();
    // Both go together: with no records left, an active number above 0 would point past the end of
    // the list, which is a different case, tested in first_screen.
    text.records.clear();
    text.active = 0;
    QByteArray bytes = text.bytes();
    // Edits the finished bytes, so it depends on the exact spelling in the sample file. If that
    // text changed, nothing would be replaced and the check for "set_port_number 3" below would
    // fail.
    bytes.replace("comm number, 1", "comm number, 3");
    f_->write_settings_file(bytes);
    auto& w = f_->start();

    QCOMPARE(w.current_screen(), 3);
    QCOMPARE(ui(w).comm_screen->Combo_comm_number->currentText(), QStringLiteral("1"));
    const QStringList calls = f_->serial.calls();
    // Shows that port 3 was in force first. Without this the test would also pass if the file's
    // port were never applied, and there would be no switch back to test.
    QVERIFY2(calls.contains(QStringLiteral("set_port_number 3")), qPrintable(calls.join(QLatin1String(" / "))));
    // Searches from the end because the same line settings may already have been sent for port 3.
    // Only the last run of calls tells which port is left open.
    QCOMPARE(calls.mid(calls.lastIndexOf(QStringLiteral("set_line_settings 4800,e,8,1")), 3),
             (QStringList{"set_line_settings 4800,e,8,1", "set_port_number 1", "open"}));
    QVERIFY(f_->serial.is_open());
}

void test_window_startup::first_screen_data()
{
    // "active" counts from 1 into the records, with 0 meaning the placeholder; "records" is how
    // many of the four sample records stay in the file. The columns after these two are the
    // expected results.
    QTest::addColumn<QString>("trend");
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("screen");
    QTest::addColumn<QString>("meter");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("serial_on");
    QTest::addColumn<bool>("ethernet_on");
    QTest::addColumn<int>("com_mode");
    QTest::addColumn<QString>("type_text");

    QTest::newRow("trend True polls the active meter")
        << "True" << 2 << 4 << 2 << "7-Zarvik-S2A" << 2 << true << false << 2 << "Zarvik-S2A";
    QTest::newRow("trend False opens the table")
        << "False" << 1 << 4 << 0 << "5-Zarvik-S1" << 1 << true << false << 2 << "Zarvik-S1";
    // com_mode is 0 here just as it is when nothing is polled, so only the timer columns tell a
    // LAN meter from an idle window.
    QTest::newRow("LAN meter polled over the LAN")
        << "False" << 4 << 4 << 0 << "127.0.0.20-Zarvik-N4" << 4 << false << true << 0 << "Zarvik-N4";
    QTest::newRow("active 0: placeholder, nothing polled")
        << "False" << 0 << 4 << 0 << "(none)" << 0 << false << false << 0 << "Zarvik-S1";
    // The screen follows the trend flag alone: it opens on the trend although no meter is selected
    // and no poll timer runs.
    QTest::newRow("active 0 with trend True")
        << "True" << 0 << 4 << 2 << "(none)" << 0 << false << false << 0 << "Zarvik-S1";
    // Line 13 names three meters but two are there.
    QTest::newRow("active past the loaded meters")
        << "False" << 3 << 2 << 0 << "(none)" << 0 << false << false << 0 << "Zarvik-S1";
}

void test_window_startup::first_screen()
{
    QFETCH(QString, trend);
    QFETCH(int, active);
    QFETCH(int, records);
    QFETCH(int, screen);
    QFETCH(QString, meter);
    QFETCH(int, row);
    QFETCH(bool, serial_on);
    QFETCH(bool, ethernet_on);
    QFETCH(int, com_mode);
    QFETCH(QString, type_text);

    settings_file_text file = f_->file();
    file.trend = trend;
    file.active = active;
    // A shortened list needs its own counts line, naming one meter more than there are. For the
    // row with 2 records and active 3 it claims 3 meters with number 3 selected, while mid(0, 2)
    // keeps two, so the selection falls back to the placeholder.
    if (records < 4) {
        file.counts = QStringLiteral(" %1             %2 ").arg(records + 1).arg(active);
        file.records = file.records.mid(0, records);
    }
    f_->write_settings_file(file.bytes());
    auto& w = f_->start();

    QCOMPARE(w.current_screen(), screen);
    QCOMPARE(w.current_meter().Desc, meter);
    QCOMPARE(f_->selected_row(), row);
    // One row more than the records, for "(none)": 4 records give 5 rows, and the short list of 2
    // gives 3.
    QCOMPARE(ui(w).List_zarviks->count(), records + 1);
    QCOMPARE(ui(w).Timer_serial->isActive(), serial_on);
    QCOMPARE(ui(w).Timer_ethernet->isActive(), ethernet_on);
    QCOMPARE(w.com_mode(), com_mode);
    // Expected in all rows, also where nothing is polled: logging is not tied to a selected meter.
    QVERIFY(ui(w).Timer_update_log->isActive());
    QCOMPARE(ui(w).comm_screen->Combo_comunication_type->currentText(), type_text);
    QCOMPARE(ui(w).comm_screen->Text_comunication_desc->text(), meter);
    QCOMPARE(ui(w).trend_view->isHidden(), screen != 2);
    QVERIFY(ui(w).comm_screen->isHidden());
    QCOMPARE(w.comm().local_ip_text, QStringLiteral("127.0.0.1"));
    QVERIFY(f_->serial.written().empty()); // requests go out on ticks, not at start
}

void test_window_startup::log_timer_period_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("period_ms");
    // "False" means minutes and "True" seconds. Five minutes are 300000 ms, but the timer is
    // expected at 30000 ms, so in minutes it ticks more often than the interval the user entered.
    QTest::newRow("minutes, 5") << "5" << "False" << 30000;
    // Fractions of a second are dropped, not rounded. 2.5 giving 2000 could still pass with
    // rounding to even; 59.9 giving 59000 instead of 60000 could not.
    QTest::newRow("seconds, 2.5") << "2.5" << "True" << 2000;
    QTest::newRow("seconds, 59.9") << "59.9" << "True" << 59000;
}

void test_window_startup::log_timer_period()
{
    QFETCH(QString, interval);
    QFETCH(QString, unit);
    QFETCH(int, period_ms);
    settings_file_text file = f_->file();
    file.interval = interval;
    file.unit = unit;
    f_->write_settings_file(file.bytes());
    auto& w = f_->start();
    QCOMPARE(ui(w).Timer_update_log->interval(), period_ms);
    QVERIFY(ui(w).Timer_update_log->isActive());
    // The box keeps the text as stored, so "2.5" stays "2.5" although the timer runs at 2 seconds.
    // Showing the shortened value would change the file at the next save.
    QCOMPARE(ui(w).log_settings->Text_log_time_interval->text(), interval);
}

void test_window_startup::a_stored_lenient_address_is_kept_named_and_never_asked()
{
    settings_file_text file = f_->file();
    file.records.append(QStringLiteral("127.0.18030,  4, Typo"));
    // Selects the appended record, the fifth, because only the current meter could be asked by the
    // ticks below.
    file.active = 5;
    const QByteArray original = file.bytes();
    f_->write_settings_file(original);
    auto& w = f_->start();
    // Named once on the status bar, with its record; still in the list.
    const QString said = w.findChild<QLabel*>(QStringLiteral("Label_status_result"))->text();
    // The message shows one space after the first comma where the file has two, so it does not
    // quote the raw line.
    QVERIFY2(said.contains(QLatin1String("\"127.0.18030, 4, Typo\"")), qPrintable(said));
    // The placeholder, the four sample meters and the appended record.
    QCOMPARE(f_->list_rows().size(), 6);
    QCOMPARE(w.current_meter().IDP, QStringLiteral("127.0.18030"));
    // Selected, it is never asked: no datagram goes anywhere.
    for (int k = 0; k < 5; ++k) {
        // Moves the fake clock and calls the tick handler directly, so 15 seconds pass without
        // waiting, and the check does not depend on whether the timer itself was started.
        f_->monotonic.advance(3.0f);
        w.Timer_ethernet_Timer();
    }
    QVERIFY(f_->udp.sent().empty());
    ui(w).menuitem_save_list->trigger();
    // The address is written back as it was read, neither corrected nor dropped.
    QCOMPARE(f_->read_file(f_->settings_path()), original);
}

void test_window_startup::closing_writes_the_file_back_unchanged()
{
    const QByteArray original = f_->file().bytes();
    f_->write_settings_file(original);
    auto& w = f_->start();
    QVERIFY(f_->messages.texts.isEmpty());

    // "Save settings" writes without ending anything.
    QVERIFY(QFile::remove(f_->settings_path()));
    // The file has just been deleted, so the bytes found afterwards must come from this save and
    // cannot be left over from the input.
    ui(w).menuitem_save_list->trigger();
    QCOMPARE(f_->read_file(f_->settings_path()), original);
    QVERIFY(ui(w).Timer_serial->isActive());

    // A spy records only signals sent after it is made, so it has to exist before close().
    QSignalSpy ended(&w, &Form_main_window::program_ended);
    // Deleted once more, so that closing has to write the file itself and cannot pass on the
    // result of the menu save.
    QVERIFY(QFile::remove(f_->settings_path()));
    w.close();
    QCOMPARE(f_->read_file(f_->settings_path()), original);
    QCOMPARE(ended.count(), 1);
    // A timer left running could still poll or log after the program has ended. The failure
    // message names the one that did.
    for (QTimer* timer : {ui(w).Timer_serial, ui(w).Timer_ethernet, ui(w).Timer_update_graph, ui(w).Timer_update_log,
                          ui(w).Timer_get_time})
        QVERIFY2(!timer->isActive(), qPrintable(timer->objectName()));
    // The copy is kept for files that could not be read in full; an ordinary start and save leaves
    // none.
    QVERIFY(!QFile::exists(f_->settings_path() + QStringLiteral(".bak")));
}

void test_window_startup::unread_list_is_kept_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("meters_loaded");

    // Splitting at '\n' leaves a '\r', if there is one, at the end of its part. Joining the parts
    // again with '\n' therefore restores the original line ends.
    const auto lines = [](const settings_file_text& text) { return text.bytes().split('\n'); };
    const auto upto = [](const QList<QByteArray>& parts, int count) {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out += parts.at(i) + '\n';
        return out;
    };

    settings_file_text text;
    // Qt Test calls the _data function before init(), so there is no fixture yet and its log
    // folder is unknown. The mark is replaced in unread_list_is_kept, and for the same reason the
    // text is built here without f_.
    text.log_directory = QStringLiteral("@LOGS@");
    QTest::newRow("truncated after line 6") << upto(lines(text), 6) << 7 << 0;

    settings_file_text bad_sug = text;
    bad_sug.records[1] = QStringLiteral("7,  x, 7-Zarvik-S2A");
    // Skipped, and the meters after it load.
    QTest::newRow("a record with a bad Sug") << bad_sug.bytes() << 16 << 3;

    settings_file_text short_list = text;
    short_list.counts = QStringLiteral(" 5             2 ");
    QTest::newRow("fewer records than named") << short_list.bytes() << 19 << 4;

    settings_file_text relative_folder = text;
    relative_folder.log_directory = QStringLiteral("zarvik-logs");
    QTest::newRow("log folder that is not a full path") << relative_folder.bytes() << 2 << 0;
}

void test_window_startup::unread_list_is_kept()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(int, meters_loaded);
    // Done before writing, so that "bytes" is exactly what is on disk when the copy is compared
    // with it. The row with the relative folder has no mark and passes through unchanged.
    bytes.replace("@LOGS@", QDir::toNativeSeparators(f_->log_folder).toUtf8());
    f_->write_settings_file(bytes);
    auto& w = f_->start();

    const QString backup = f_->settings_path() + QStringLiteral(".bak");
    QCOMPARE(f_->read_file(backup), bytes);
    QCOMPARE(f_->messages.texts.size(), 1);
    const QString message = f_->messages.texts.first();
    QVERIFY2(message.contains(QStringLiteral("line %1").arg(line)), qPrintable(message));
    QVERIFY2(message.contains(backup), qPrintable(message));
    // Entry 0 is the placeholder and is not counted as loaded.
    QCOMPARE(static_cast<int>(w.meters().size()) - 1, meters_loaded);

    // The next save replaces meters.txt; the copy stays as it was.
    w.close();
    // Closing writes the list as it was understood, which differs from the damaged input. This is
    // the point where the .bak copy becomes the only full record of what the user had.
    QVERIFY(f_->read_file(f_->settings_path()) != bytes);
    QCOMPARE(f_->read_file(backup), bytes);
    QCOMPARE(f_->messages.texts.size(), 1);
}

void test_window_startup::unopenable_file_is_reported_once()
{
    // A folder where meters.txt should be: it exists but cannot be read.
    QVERIFY(QDir().mkpath(f_->settings_path()));
    auto& w = f_->start();
    QCOMPARE(w.current_screen(), 3);
    QCOMPARE(f_->messages.texts.size(), 1);
    QVERIFY2(f_->messages.texts.first().contains(f_->settings_path()), qPrintable(f_->messages.texts.first()));
    w.close();
    // Closing must neither replace the folder with a file nor report the same trouble a second
    // time.
    QVERIFY(QFileInfo(f_->settings_path()).isDir());
    QCOMPARE(f_->messages.texts.size(), 1);
}

void test_window_startup::a_huge_description_is_kept_but_not_laid_out_whole()
{
    // 10 MB in one description: laying it out in the list box froze the start for seconds.
    const QString huge = QStringLiteral("5-") + QString(10'000'000, QLatin1Char('x'));
    settings_file_text text = f_->file();
    // Replaces the first record and selects it, so the long text reaches the clock screen's label
    // as well as the list box.
    text.records[0] = QStringLiteral("5,  0, ") + huge;
    text.active = 1;
    const QByteArray bytes = text.bytes();
    f_->write_settings_file(bytes);
    auto& w = f_->start();
    // Text is laid out and painted once the window is on screen, so the test waits for that; a
    // window that stays hidden would not put the long row to the test.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // The full text stays in the meter list, and only what is displayed is shortened. Saving works
    // from the full text, so the file compares equal after close().
    QCOMPARE(w.meters()[1].Desc, huge);
    const QString row = ui(w).List_zarviks->item(1)->text();
    QCOMPARE(row.size(), shown_description_limit);
    // The limit includes the ellipsis: the row is the first shown_description_limit - 1 characters
    // of the description followed by U+2026, which chopped(1) takes off before the comparison.
    QVERIFY(huge.startsWith(row.chopped(1)) && row.endsWith(QChar(0x2026)));
    // The label may hold up to 12 characters besides the description, but must not bypass the
    // limit.
    QVERIFY(ui(w).clock_screen->Label_current_zarvik_idp->text().size() <= shown_description_limit + 12);
    w.close();
    QCOMPARE(f_->read_file(f_->settings_path()), bytes);
}

void test_window_startup::settings_that_are_no_plain_file_data()
{
    // The pipe row is added only on systems that keep named pipes in the file system; elsewhere
    // the size row runs alone.
    QTest::addColumn<QString>("kind");
    // A pipe would block every start, waiting for a writer.
    if (named_pipes_in_files)
        QTest::newRow("a named pipe") << "fifo";
    // Sparse: long, without taking the space.
    QTest::newRow("larger than 64 MB") << "huge";
}

void test_window_startup::settings_that_are_no_plain_file()
{
    QFETCH(QString, kind);
    const QString path = f_->settings_path();
    if (kind == QLatin1String("fifo")) {
        QVERIFY(make_named_pipe(path));
    } else {
        QFile huge(path);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that has to be refused. resize() sets the
        // length without writing the content.
        QVERIFY(huge.resize(max_settings_file_bytes + 1));
    }
    auto& w = f_->start();
    QCOMPARE(w.current_screen(), 3);
    QCOMPARE(f_->messages.texts.size(), 1);
    QVERIFY2(f_->messages.texts.first().contains(path), qPrintable(f_->messages.texts.first()));
    const QString backup = path + QStringLiteral(".bak");
    // The two kinds end differently: a large file holds data worth keeping and is renamed to .bak,
    // while a pipe has no stored content, so no backup is expected.
    if (kind == QLatin1String("huge")) {
        // Kept, moved aside rather than copied.
        QCOMPARE(QFileInfo(backup).size(), max_settings_file_bytes + 1);
        QVERIFY(!QFileInfo::exists(path));
    } else {
        QVERIFY(!QFileInfo::exists(backup));
    }
}

void test_window_startup::failed_save_keeps_the_file_and_says_why_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Save settings") << "save";
    QTest::newRow("Exit") << "exit";
    QTest::newRow("closing the window") << "close";
}

void test_window_startup::failed_save_keeps_the_file_and_says_why()
{
    // QSKIP returns from the function. The code after it is still compiled on such systems, so
    // file_size_limit must exist there too.
    if constexpr (!file_size_limit::available)
        QSKIP("this system cannot limit a file's size, which makes the disk full here");
    QFETCH(QString, how);
    const QByteArray original = f_->file().bytes();
    f_->write_settings_file(original);
    auto& w = f_->start();
    QSignalSpy ended(&w, &Form_main_window::program_ended);
    {
        // The disk fills up: the new file cannot reach the size of the old one.
        const file_size_limit full(original.size() - 10);
        QVERIFY(full.active());
        if (how == QLatin1String("save"))
            ui(w).menuitem_save_list->trigger();
        else if (how == QLatin1String("exit"))
            ui(w).menuitem_exit->trigger();
        else
            w.close();
    }
    QCOMPARE(f_->read_file(f_->settings_path()), original);
    QCOMPARE(f_->messages.texts.size(), 1);
    const QString message = f_->messages.texts.first();
    // The user needs both the path and the system's own reason, which is the standard text for the
    // error "file too large".
    QVERIFY2(message.contains(f_->settings_path()) && message.contains(QStringLiteral("File too large")),
             qPrintable(message));
    // The program still ends when asked to.
    QCOMPARE(ended.count(), how == QLatin1String("save") ? 0 : 1);
}

void test_window_startup::design_state_of_controls()
{
    // create() stops short of start-up, which would fill in addresses, choose a screen and reset
    // timers.
    auto& w = f_->create();
    QCOMPARE(w.windowTitle(), QStringLiteral("ZarvikReader"));

    // Object names and captions are matched letter for letter. A renamed object is not found and
    // fails with its name, which protects code that looks controls up by name.
    const std::map<QString, QString> captions{
        {"Frame_list", "List"},
        {"Frame_table", "Table"},
        {"Frame_log", "Log"},
        {"Frame_trend", "Trend"},
        {"Frame_set_comunication", "Comnunication"},
        {"Frame_set_time", "Time"},
        {"Frame_set_log", "Log file settings"},
        {"Frame_set_trend", "Trend settings"},
        {"Frame_set_languages", "Languages"},
        {"Frame_set_com_zarvik", "Zarvik"},
        {"Frame_set_com_List", "Zarvik - List"},
    };
    for (const auto& [name, caption] : captions) {
        auto* frame = w.findChild<QGroupBox*>(name);
        QVERIFY2(frame, qPrintable(name));
        QCOMPARE(frame->title(), caption);
        // isHidden() reads the widget's own flag. isVisible() would be false for every frame here,
        // because the window itself is never shown.
        QCOMPARE(frame->isHidden(), name != QLatin1String("Frame_table") && name != QLatin1String("Frame_list")
                                        && name != QLatin1String("Frame_set_com_zarvik")
                                        && name != QLatin1String("Frame_set_com_List"));
    }
    const std::map<QString, QString> buttons{
        {"Command_set_comunication", "Settings / Table"},
        {"Command_comunication_apply", "Apply"},
        {"Command_comunication_remove", "Remove"},
        {"Command_comunication_clear", "Clean list"},
        {"Command_comm_defaults", "Defaults"},
        {"Command_autoscan_lan", "Auto scan LAN"},
        {"Command_autoscan_serial", "Auto scan Serial"},
        {"Command_autoscan_stop", "Stop scan"},
        {"Command_graph_auto", "Auto"},
        {"Command_graph_reset", "Defaults"},
    };
    for (const auto& [name, caption] : buttons) {
        auto* button = w.findChild<QPushButton*>(name);
        QVERIFY2(button, qPrintable(name));
        QCOMPARE(button->text(), caption);
    }

    // The cells are numbered from 0, so the names run from lblData(0) to lblData(39).
    for (int i = 0; i < 40; ++i) {
        auto* cell = w.findChild<QLabel*>(QStringLiteral("lblData(%1)").arg(i));
        QVERIFY2(cell, qPrintable(QString::number(i)));
        QCOMPARE(cell->text(), QStringLiteral("???"));
    }

    // Combo items count from 0: item 3 is the last of four types, and item 6, port "7", is the
    // last of seven ports.
    const auto* c = ui(w).comm_screen;
    QCOMPARE(c->Text_comunication_phisical->text(), QStringLiteral("(none)"));
    QCOMPARE(c->Combo_comunication_type->currentText(), QStringLiteral("Zarvik-S1"));
    QCOMPARE(c->Combo_comunication_type->count(), 4);
    QCOMPARE(c->Combo_comunication_type->itemText(3), QStringLiteral("Zarvik-N4"));
    QVERIFY(c->Text_comunication_desc->text().isEmpty());
    QCOMPARE(c->Combo_comm_number->currentText(), QStringLiteral("1"));
    QCOMPARE(c->Combo_comm_number->count(), 7);
    QCOMPARE(c->Combo_comm_number->itemText(6), QStringLiteral("7"));
    QVERIFY(c->Text_line_settings->text().isEmpty());
    QVERIFY(c->Text_local_ip->text().isEmpty());
    QCOMPARE(c->ProgressBar_set_scan->minimum(), 0);
    QCOMPARE(c->ProgressBar_set_scan->maximum(), 100);

    struct slider_design {
        const char* name;
        int minimum, maximum, value;
    };
    for (const auto& s : {slider_design{"Slider_voltage_scale", 2, 300, 260},
                          slider_design{"Slider_voltage_offset", -300, 300, 0},
                          slider_design{"Slider_corrent_scale", 2, 300, 200},
                          slider_design{"Slider_current_offset", -260, 260, 0}}) {
        auto* slider = w.findChild<QSlider*>(QString::fromLatin1(s.name));
        QVERIFY2(slider, s.name);
        QCOMPARE(slider->minimum(), s.minimum);
        QCOMPARE(slider->maximum(), s.maximum);
        QCOMPARE(slider->value(), s.value);
    }
    QVERIFY(ui(w).trend_view->Check_graph_show_voltage->isChecked());
    QVERIFY(!ui(w).trend_view->Check_graph_show_current->isChecked());
    for (auto* box : ui(w).trend_view->Check_graph_show_iv)
        QVERIFY(box->isChecked());
    QCOMPARE(ui(w).log_settings->Text_log_time_interval->text(), QStringLiteral("12"));
    QVERIFY(ui(w).log_settings->Option_sec_min[0]->isChecked());

    struct timer_design {
        QTimer* timer;
        const char* name;
        int interval;
        bool enabled;
    };
    // The graph and log timers are already running at this stage. Start-up changes that:
    // first_run_opens_the_communication_screen expects the log timer stopped, and log_timer_period
    // gives it another interval.
    for (const auto& t : {timer_design{ui(w).Timer_serial, "Timer_serial", 1, false},
                          timer_design{ui(w).Timer_ethernet, "Timer_ethernet", 500, false},
                          timer_design{ui(w).Timer_update_graph, "Timer_update_graph", 2000, true},
                          timer_design{ui(w).Timer_update_log, "Timer_update_log", 2000, true},
                          timer_design{ui(w).Timer_get_time, "Timer_get_time", 1000, false}}) {
        QCOMPARE(t.timer->objectName(), QString::fromLatin1(t.name));
        QCOMPARE(t.timer->interval(), t.interval);
        QCOMPARE(t.timer->isActive(), t.enabled);
    }
}

void test_window_startup::menus_data()
{
    // A caption of "-" stands for a separator. Entries with "shown" false must exist in their menu
    // but stay invisible, and their actions can still be triggered from code, as the save tests
    // do.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<bool>("shown");

    QTest::newRow("save list") << "menuitem_save_list" << "menuitem_file" << "Save settings" << "" << false;
    QTest::newRow("save trend") << "menuitme_save_trend" << "menuitem_file" << "Save trend" << "" << false;
    QTest::newRow("sep3") << "menuitem_sep3" << "menuitem_file" << "-" << "" << false;
    QTest::newRow("explore") << "menuitem_explore" << "menuitem_file" << "Explore" << "Ctrl+E" << true;
    QTest::newRow("sep0") << "menuitem_sep0" << "menuitem_file" << "-" << "" << true;
    QTest::newRow("exit") << "menuitem_exit" << "menuitem_file" << "Exit" << "Ctrl+Q" << true;
    QTest::newRow("table") << "menuitme_table" << "menuitem_view" << "Table" << "Ctrl+F1" << true;
    QTest::newRow("trend") << "menuitem_trend" << "menuitem_view" << "Trend" << "Ctrl+F2" << true;
    QTest::newRow("log") << "menuitem_set_log" << "menuitem_view" << "Log" << "Ctrl+F4" << true;
    QTest::newRow("sep1") << "menuitem_sep1" << "menuitem_view" << "-" << "" << true;
    QTest::newRow("settings") << "menuitem_settings" << "menuitem_view" << "Settings" << "" << true;
    QTest::newRow("comunication") << "menuitem_set_comunication" << "menuitem_settings" << "Comunication"
                                  << "Ctrl+F3" << true;
    QTest::newRow("set trend") << "menuitme_set_trend" << "menuitem_settings" << "Trend" << "" << false;
    QTest::newRow("time") << "menuitem_set_time" << "menuitem_settings" << "Time" << "Ctrl+F5" << true;
    QTest::newRow("language") << "menuitem_set_language" << "menuitem_settings" << "Language" << "Ctrl+F6"
                              << true;
    QTest::newRow("help") << "menuitem_help" << "menuitem_bar_help" << "Help" << "" << true;
    QTest::newRow("about") << "menuitem_about" << "menuitem_bar_help" << "About" << "" << true;
}

void test_window_startup::menus()
{
    QFETCH(QString, name);
    QFETCH(QString, menu);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    QFETCH(bool, shown);

    auto& w = f_->create();
    auto* parent = w.findChild<QMenu*>(menu);
    QVERIFY(parent);
    QAction* entry = nullptr;
    // Walks the menu's own actions instead of searching the whole window, so an entry that ended
    // up in another menu counts as missing.
    for (QAction* action : parent->actions()) {
        if (action->objectName() == name)
            entry = action;
    }
    QVERIFY2(entry, qPrintable(name));
    // A separator keeps its caption beside its (empty) text.
    const QString text = entry->isSeparator() ? entry->property(separator_caption_property).toString() : entry->text();
    QCOMPARE(text, caption);
    if (entry->isSeparator())
        QVERIFY(entry->text().isEmpty());
    // PortableText gives "Ctrl+E" on every platform, while the native form differs on macOS. An
    // entry without a shortcut gives an empty string.
    QCOMPARE(entry->shortcut().toString(QKeySequence::PortableText), shortcut);
    QCOMPARE(entry->isVisible(), shown);
    QCOMPARE(entry->isSeparator(), caption == QLatin1String("-"));
}

namespace {

// Maps each named widget below the window, at any depth, to its rectangle within its parent.
// Unnamed widgets are left out because they have no key, and if two share a name the last one
// found wins. The window's own rectangle is not included.
std::map<QString, QRect> named_geometries(const QWidget& window)
{
    std::map<QString, QRect> all;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->objectName().isEmpty())
            all[widget->objectName()] = widget->geometry();
    }
    return all;
}

} // namespace

void test_window_startup::small_sizes_move_nothing_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Sizes are in twips. One side just below 6000 is enough to stop the re-layout, even with the
    // other well above it, so each side is tested alone.
    QTest::newRow("width 5999") << 5999 << 8000;
    QTest::newRow("height 5999") << 8000 << 5999;
    QTest::newRow("minimized") << 0 << 0;
}

void test_window_startup::small_sizes_move_nothing()
{
    QFETCH(int, width);
    QFETCH(int, height);
    auto& w = f_->start();
    // Sets a known layout first. It differs from what 5999 by 8000 or 8000 by 5999 would give, so
    // a re-layout that wrongly went ahead would show up in the comparison.
    w.Form_Resize(9000, 7000);
    const auto before = named_geometries(w);
    w.Form_Resize(width, height);
    QVERIFY(named_geometries(w) == before);
}

void test_window_startup::relayout_at_6000_by_6000()
{
    auto& w = f_->start();
    // Taken before the resize, because most controls change only some of their edges. The checks
    // below combine these old edges with the new ones, and so also prove that the others stayed
    // put.
    const QRect list_frame = ui(w).Frame_list->geometry();
    const QRect button = ui(w).Command_set_comunication->geometry();
    const QRect list = ui(w).List_zarviks->geometry();
    const QRect graph = ui(w).trend_view->Picture_graph->geometry();
    const QRect pause = ui(w).trend_view->Check_graph_pause->geometry();

    w.Form_Resize(6000, 6000);
    // The common height and width of the content area in twips: f = 5855 and c = 2415. Further
    // offsets are taken from these two before converting to pixels, so rounding happens once per
    // value.
    const int f = 6000 - 145;
    const int c = 6000 - 3585;
    const auto px = [](int twips) { return twips_to_pixels(twips); };

    QCOMPARE(ui(w).Frame_list->geometry(), QRect(list_frame.topLeft(), QSize(list_frame.width(), px(f))));
    // All content frames share one rectangle, since they take turns in the same place: x = 3480 /
    // 15 = 232 px and width = 2415 / 15 = 161 px.
    for (QGroupBox* frame : ui(w).content_frames())
        QCOMPARE(frame->geometry(), QRect(px(3480), 0, px(c), px(f)));
    QCOMPARE(ui(w).List_zarviks->geometry(), QRect(list.topLeft(), QSize(list.width(), px(6000 - 1210))));
    QCOMPARE(ui(w).Command_set_comunication->geometry(), QRect(QPoint(button.x(), px(6000 - 760)), button.size()));
    QCOMPARE(ui(w).trend_view->Picture_graph->geometry(), QRect(graph.topLeft(), QSize(px(c - 300), px(f - 1600))));
    // Controls below the graph move with the bottom edge and keep their size: 5855 - 450 = 5405
    // twips, which is 360 px.
    QCOMPARE(ui(w).trend_view->Check_graph_pause->geometry(), QRect(QPoint(pause.x(), px(f - 450)), pause.size()));
    QCOMPARE(ui(w).trend_view->Command_graph_auto->y(), px(f - 1280));
    QCOMPARE(ui(w).trend_view->Slider_voltage_scale->y(), px(f - 800));
    QCOMPARE(ui(w).log_pane->Text_log->size(), QSize(px(c - 240), px(f - 360)));
    // Pixels are twips / 15, rounded: 5855 -> 390, 4790 -> 319, 5240 -> 349.
    QCOMPARE(ui(w).Frame_list->height(), 390);
    QCOMPARE(ui(w).List_zarviks->height(), 319);
    QCOMPARE(ui(w).Command_set_comunication->y(), 349);
    // The height rounds up: 5855 - 1600 = 4255 twips are 283.67 px, giving 284. The width, 2415 -
    // 300 = 2115 twips, is exactly 141 px.
    QCOMPARE(ui(w).trend_view->Picture_graph->size(), QSize(141, 284));

    const auto* graph_view = ui(w).trend_view->Picture_graph;
    // The graph's own coordinates do not depend on its pixel size. Both axes run from -10 to 110,
    // and the negative height makes values grow upwards from the bottom edge.
    QCOMPARE(graph_view->user_left(), -10.0);
    QCOMPARE(graph_view->user_width(), 120.0);
    QCOMPARE(graph_view->user_top(), 110.0);
    QCOMPARE(graph_view->user_height(), -120.0);
}

QTEST_MAIN(test_window_startup)
void test_window_startup::a_frame_smaller_than_what_it_holds_scrolls()
{
    auto& w = f_->start();
    // Qt holds back resize events for hidden widgets, so the scroll ranges checked below are up to
    // date only when the window is shown.
    w.show();
    QGroupBox* frame = ui(w).table;
    QLabel* last = ui(w).table->lblData[39];
    // Direct children only, so a scroll area nested deeper inside the frame cannot be picked by
    // mistake.
    auto* scroll = frame->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(scroll);
    const auto px = [](int twips) { return twips_to_pixels(twips); };

    // At the design size what the frame holds stays where it was made, and nothing scrolls.
    w.Form_Resize(12120, 8310);
    // mapTo() gives the position as seen in the frame, scroll offset included, which the widget's
    // own pos() would not. The expected point is 120 / 15 = 8 and 270 / 15 = 18 px.
    const QPoint grid_at = ui(w).table->Picture_table->mapTo(frame, QPoint(0, 0));
    QCOMPARE(grid_at, QPoint(px(120), px(270)));
    QVERIFY(frame->rect().contains(QRect(last->mapTo(frame, QPoint(0, 0)), last->size())));
    QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
    QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);

    // As on a screen at 200 %: the window gets less room than the table needs
    // (above the size below which the whole client scrolls).
    w.Form_Resize(7000, 6500);
    // By the sizes in relayout_at_6000_by_6000 the frame is now 6500 - 145 = 6355 twips high,
    // about 424 px. These two checks make sure the table really does not fit, or the scrolling
    // below would prove nothing.
    QVERIFY(frame->height() < ui(w).table->Picture_table->height());
    QVERIFY(!frame->rect().contains(QRect(last->mapTo(frame, QPoint(0, 0)), last->size())));
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    // Scrolls just far enough, with no margin, to show that the last cell can be reached in full.
    scroll->ensureWidgetVisible(last, 0, 0);
    QVERIFY(frame->rect().contains(QRect(last->mapTo(frame, QPoint(0, 0)), last->size())));

    // Back at the design size: in place again, no scroll bar.
    w.Form_Resize(12120, 8310);
    // Takes back the scrolling done above, which would otherwise shift the position compared with
    // grid_at.
    scroll->verticalScrollBar()->setValue(0);
    QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
    QCOMPARE(ui(w).table->Picture_table->mapTo(frame, QPoint(0, 0)), grid_at);
}

#include "test_window_startup.moc"
