// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV value log in the window: the tick under the fake clocks, the file
// and its header, the interval and its unit, the log pane, and files that
// cannot be written.
#include "app/window_fixture.h"

#include "app/platform_qt.h"

#include "logs/csv_log.h"
#include "display/log_screens.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTimer>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTextBlock>

#include <functional>
#include <map>

namespace {

// The stamp the fake local clock gives until a test sets it. A tick does not move that clock, so
// tests that only tick expect this same text on line after line.
const QString start_time_text = QStringLiteral("20/12/2026, 14:05:31");

// A data line with no fresh value at all. The date and time already hold one comma, and 40 markers
// follow, so splitting the result at commas gives 42 fields.
QString all_stale_line(const QString& date_and_time = start_time_text)
{
    QString line = date_and_time;
    for (int i = 0; i < 40; ++i)
        line += QStringLiteral(" , ???");
    return line;
}

// The exact bytes of a log file: UTF-8 with CR LF after every line, the last one included.
// Comparing whole files this way also catches a repeated header or a missing line end.
QByteArray file_of(const QStringList& lines)
{
    QByteArray bytes;
    for (const auto& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

// The fields of a data line without their blanks: [0] the date, [1] the
// time, [2 + i] quantity i.
QStringList fields(const QByteArray& line)
{
    QStringList found = QString::fromUtf8(line).split(QLatin1Char(','));
    for (auto& field : found)
        field = field.trimmed();
    return found;
}

// The reply of a meter that answers every read-value request with 5.50.
QByteArray reply_to_read_value(const QByteArray& request)
{
    // Builds the frame in order, leaving a zero at offset 1 until the length is known. The request
    // must hold at least 7 bytes, because bytes 5 and 6 are echoed.
    QByteArray frame;
    frame.append(request[1]);
    frame.append('\0');
    frame.append(QByteArray::fromHex("fe04"));
    frame.append(request.mid(5, 2)); // the echoed code
    frame.append(QByteArray::fromHex("0005507e"));
    // Ten bytes stand here (1 + 1 + 2 + 2 + 4). The checksum makes eleven, and without the byte at
    // offset 0 that is ten again, so the current size is already the right length.
    frame[1] = static_cast<char>(frame.size()); // from offset 1 to the end, checksum included
    int sum = 0;
    for (const char b : frame)
        sum += static_cast<quint8>(b);
    // Makes all bytes of the frame, this one included, add up to 2 modulo 256. With a sum of 500
    // the byte is (2 - 500) & 0xFF = 14, and 514 = 2 * 256 + 2.
    frame.append(static_cast<char>((2 - sum) & 0xFF));
    return frame;
}

QStringList entries(const QString& folder)
{
    // Hidden entries have to be asked for: ".csv", the file of a meter without a description, is
    // hidden on Unix. Without the flag a check for an empty folder could pass with a file in it.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name with _data
// supplies rows. init() and cleanup() run around every row, so each gets its own window, folders
// and clocks. The helpers below are no slots and so are not run as tests.
class test_window_log : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void new_file_gets_the_header_once();
    void a_file_a_crash_left_is_mended_data();
    void a_file_a_crash_left_is_mended();
    void fresh_values_and_markers_data();
    void fresh_values_and_markers();
    void meters_of_one_description_share_a_file();
    void empty_description_writes_dot_csv();
    void descriptions_leaving_the_folder_are_refused_data();
    void descriptions_leaving_the_folder_are_refused();
    void write_failures_are_told_once_data();
    void write_failures_are_told_once();
    void a_missing_folder_box_does_not_hold_the_log();
    void screen_switches_leave_no_holes();
    void lines_follow_the_interval_data();
    void lines_follow_the_interval();
    void nothing_is_written_data();
    void nothing_is_written();
    void bad_interval_becomes_12_data();
    void bad_interval_becomes_12();
    void choosing_a_unit_puts_the_interval_in_force();
    void pane_keeps_the_last_lines();
    void a_stored_folder_that_is_missing_stays_the_log_folder();
    void removing_the_chosen_folder_does_not_move_the_log();
    void first_run_logs_beside_meters_txt();
    void the_screen_says_where_the_log_goes();
    void the_folder_chooser_is_built_when_first_shown();

private:
    // Starts the window on the given settings and turns writing on. Expects the fixture from
    // init(); a test that needs other settings changes a copy of f_->file() and passes it in.
    Form_main_window& start_logging(const settings_file_text& text);
    Form_main_window& start_logging() { return start_logging(f_->file()); }
    // As the window names it: in the system's form (backslashes on Windows).
    QString log_file(const QString& description) const
    {
        return QDir::toNativeSeparators(f_->log_folder + QLatin1Char('/') + description + QStringLiteral(".csv"));
    }
    // The lines without their ends, header included: a size of 2 means the header and one data
    // line. The empty piece that split() leaves after the final line end is dropped, so empty
    // content gives an empty list.
    QList<QByteArray> file_lines(const QString& description) const
    {
        QList<QByteArray> lines = f_->read_file(log_file(description)).split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        for (auto& line : lines)
            line.chop(line.endsWith('\r') ? 1 : 0);
        return lines;
    }
    // Calls the timer's handler directly, so no test waits for real seconds. Neither fake clock
    // moves; a test that needs time to pass sets or advances them itself.
    void tick(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            f_->window->Timer_update_log_Timer();
    }

    // Holds the window and all it works with; empty outside a running test, since init() fills it
    // and cleanup() clears it.
    std::unique_ptr<window_fixture> f_;
    // Constructed together with the test object, so it holds the default locale from before
    // initTestCase() changes it.
    QLocale saved_locale_;
};

void test_window_log::initTestCase()
{
    // Dates and times with "/" and ":" whatever this machine is set to.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void test_window_log::cleanupTestCase()
{
    QLocale::setDefault(saved_locale_);
}

void test_window_log::init()
{
    f_ = std::make_unique<window_fixture>();
    // When a check in init() fails, Qt Test leaves out the test function, so no test runs without
    // its temporary folder.
    QVERIFY(f_->root.isValid());
}

void test_window_log::cleanup()
{
    f_.reset();
}

Form_main_window& test_window_log::start_logging(const settings_file_text& text)
{
    // The settings must be on disk before the window starts, as it reads them then. The box is
    // ticked afterwards, so writing is on whatever the settings say.
    f_->write_settings_file(text.bytes());
    auto& w = f_->start();
    ui(w).log_settings->Check_save_log_to_file->setChecked(true);
    return w;
}

void test_window_log::new_file_gets_the_header_once()
{
    auto& w = start_logging();
    QCOMPARE(w.current_meter().Desc, QStringLiteral("7-Zarvik-S2A"));

    // Right after start-up nothing has arrived: all 40 fields are markers.
    tick();
    QCOMPARE(f_->read_file(log_file(QStringLiteral("7-Zarvik-S2A"))), file_of({csv_log_header(), all_stale_line()}));

    // 2 January comes out as 02/01/2027: the file puts the day first and pads with zeros, although
    // the locale set for these tests writes the month first. The second tick must also add no
    // second header.
    f_->local.set(QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5)));
    tick();
    QCOMPARE(f_->read_file(log_file(QStringLiteral("7-Zarvik-S2A"))),
             file_of({csv_log_header(), all_stale_line(), all_stale_line(QStringLiteral("02/01/2027, 03:04:05"))}));
    QCOMPARE(entries(f_->log_folder), QStringList{QStringLiteral("7-Zarvik-S2A.csv")});
    QVERIFY(f_->messages.texts.isEmpty());

    // The pane shows the lines as they went into the file.
    QCOMPARE(ui(w).log_pane->Text_log->toPlainText(),
             all_stale_line() + QLatin1Char('\n') + all_stale_line(QStringLiteral("02/01/2027, 03:04:05")));
}

void test_window_log::a_file_a_crash_left_is_mended_data()
{
    // "kept" is all that must stand before the new data line. The second row starts with "x"
    // instead of a header and gets none: only an empty file is given one, while a cut line just
    // receives its missing end.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("empty: the header first") << QByteArray() << (csv_log_header().toUtf8() + "\r\n");
    QTest::newRow("cut line: ended first")
        << QByteArray("x\r\n01/01/2027, 00:0") << QByteArray("x\r\n01/01/2027, 00:0\r\n");
}

void test_window_log::a_file_a_crash_left_is_mended()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, kept);
    QFile seed(log_file(QStringLiteral("7-Zarvik-S2A")));
    QVERIFY(seed.open(QIODevice::WriteOnly));
    QCOMPARE(seed.write(before), before.size());
    // Closing flushes the bytes to disk before the window opens the same file to append.
    seed.close();
    start_logging();
    tick();
    QCOMPARE(f_->read_file(log_file(QStringLiteral("7-Zarvik-S2A"))), kept + all_stale_line().toUtf8() + "\r\n");
    QVERIFY(f_->messages.texts.isEmpty());
}

void test_window_log::fresh_values_and_markers_data()
{
    // Seconds between the arrival of the values and the tick. The limit is inclusive: a value aged
    // exactly 10 s is still written, one aged 10.001 s becomes a marker.
    QTest::addColumn<float>("age");
    QTest::addColumn<bool>("change_meter");
    QTest::addColumn<QString>("voltage");
    QTest::addColumn<QString>("power");

    QTest::newRow("just arrived") << 0.0f << false << "230.5" << "-1.5";
    QTest::newRow("exactly 10 s") << 10.0f << false << "230.5" << "-1.5";
    QTest::newRow("a moment more") << 10.001f << false << "???" << "???";
    QTest::newRow("another meter selected") << 0.0f << true << "???" << "???";
}

void test_window_log::fresh_values_and_markers()
{
    QFETCH(float, age);
    QFETCH(bool, change_meter);
    QFETCH(QString, voltage);
    QFETCH(QString, power);
    auto& w = start_logging();
    // The values must arrive before the monotonic clock is advanced, since their age is counted
    // from arrival. Selecting another meter afterwards must drop them even at age 0, or one
    // meter's values would land in another's file.
    f_->window->form_set_parameter_screen_table(0, 230.5f);
    f_->window->form_set_parameter_screen_table(12, -1500.0f); // W, logged in kW
    f_->monotonic.advance(age);
    if (change_meter)
        ui(w).List_zarviks->setCurrentRow(1);

    tick();
    // Read after the possible change of meter, because the file is named after the meter selected
    // at the tick.
    const QString description = w.current_meter().Desc;
    const auto lines = file_lines(description);
    QCOMPARE(lines.size(), 2);
    const QStringList f = fields(lines[1]);
    QCOMPARE(f.size(), 42);
    QCOMPARE(f[2 + 0], voltage);
    QCOMPARE(f[2 + 12], power);
    // Only quantities 0 and 12 were given values, so a fresh line has 40 - 2 = 38 markers and a
    // stale one all 40. This shows that no other field picked up a value.
    QCOMPARE(f.count(QStringLiteral("???")), voltage == QLatin1String("???") ? 40 : 38);
}

void test_window_log::meters_of_one_description_share_a_file()
{
    auto text = f_->file();
    // Two meters that differ in address but not in description. The file name comes from the
    // description alone, so the second meter appends to the first one's file and must not write
    // the header again.
    text.records = QStringList{QStringLiteral("5,  0, Hall"), QStringLiteral("6,  0, Hall")};
    text.active = 1;
    auto& w = start_logging(text);
    tick();
    ui(w).List_zarviks->setCurrentRow(2);
    QCOMPARE(w.current_meter().IDP, QStringLiteral("6"));
    tick();

    QCOMPARE(f_->read_file(log_file(QStringLiteral("Hall"))),
             file_of({csv_log_header(), all_stale_line(), all_stale_line()}));
}

void test_window_log::empty_description_writes_dot_csv()
{
    auto& w = start_logging();
    w.form_meter_list_add(QStringLiteral("9"), QString(), 0);
    // The list adds new meters at its end, so the last row is the one just added; the IDP check
    // below confirms it.
    ui(w).List_zarviks->setCurrentRow(ui(w).List_zarviks->count() - 1);
    QCOMPARE(w.current_meter().IDP, QStringLiteral("9"));
    QCOMPARE(w.current_meter().Desc, QString());
    tick();

    QCOMPARE(f_->read_file(f_->log_folder + QStringLiteral("/.csv")), file_of({csv_log_header(), all_stale_line()}));
    QVERIFY(f_->messages.texts.isEmpty());
}

void test_window_log::descriptions_leaving_the_folder_are_refused_data()
{
    QTest::addColumn<QString>("description");

    // The backslash is refused on every system, also where it is an ordinary character in file
    // names. "." and ".." are refused as well, although with ".csv" added they would name files
    // inside the folder.
    QTest::newRow("slash") << "a/b";
    QTest::newRow("up and out") << "../outside";
    QTest::newRow("backslash") << "..\\outside";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("dot") << ".";
}

void test_window_log::descriptions_leaving_the_folder_are_refused()
{
    QFETCH(QString, description);
    auto text = f_->file();
    text.records = QStringList{QStringLiteral("5,  0, ") + description};
    text.active = 1;
    auto& w = start_logging(text);
    QCOMPARE(w.current_meter().Desc, description);
    // Taken after start-up, so that whatever starting the window creates is not mistaken for a
    // stray log file.
    const QStringList around = entries(f_->root.path());

    // Three ticks, one message: the refusal is told the first time and not repeated while the
    // description stays the same.
    tick(3);

    QCOMPARE(f_->messages.texts.size(), 1);
    QVERIFY2(f_->messages.texts[0].contains(QLatin1Char('"') + description + QLatin1Char('"')),
             qPrintable(f_->messages.texts[0]));
    QCOMPARE(entries(f_->log_folder), QStringList());
    QCOMPARE(entries(f_->root.path()), around);
    QCOMPARE(ui(w).log_pane->Text_log->toPlainText(), QString());
}

void test_window_log::write_failures_are_told_once_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("folder removed") << "removed" << "does not exist";
    QTest::newRow("disk full") << "full" << "No space left on device";
    QTest::newRow("a folder in the file's place") << "folder" << "";
    QTest::newRow("folder read-only") << "read-only" << "Permission denied";
}

void test_window_log::write_failures_are_told_once()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    start_logging();
    const QString path = log_file(QStringLiteral("7-Zarvik-S2A"));
    QFile folder_of_log(f_->log_folder);
    // Remembered before anything is broken, so that mend_it can give the folder back exactly the
    // permissions it had.
    const auto writable = folder_of_log.permissions();
    // Brings about the failure named by "kind". /dev/full can be opened but refuses every write,
    // which stands for a full disk; mkpath puts a folder where the file belongs; without the write
    // permission no new file can be created in the folder.
    const auto break_it = [&] {
        if (kind == QLatin1String("removed"))
            QDir(f_->log_folder).removeRecursively();
        else if (kind == QLatin1String("full"))
            QFile::link(QStringLiteral("/dev/full"), path);
        else if (kind == QLatin1String("folder"))
            QDir().mkpath(path);
        else
            folder_of_log.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    };
    // Undoes break_it kind by kind. For "full" only the link is removed, not the device it points
    // to.
    const auto mend_it = [&] {
        if (kind == QLatin1String("removed"))
            QDir().mkpath(f_->log_folder);
        else if (kind == QLatin1String("full"))
            QFile::remove(path);
        else if (kind == QLatin1String("folder"))
            QDir().rmdir(path);
        else
            folder_of_log.setPermissions(writable);
    };
    if (kind == QLatin1String("full") && !QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    break_it();
    // Permissions do not bind every user, root for one. If the probe file can be created, the
    // failure cannot be brought about, so the row is skipped. The folder is mended first because
    // QSKIP leaves the function at once.
    if (kind == QLatin1String("read-only")) {
        QFile probe(f_->log_folder + QStringLiteral("/probe"));
        const bool enforced = !probe.open(QIODevice::WriteOnly);
        probe.remove();
        if (!enforced) {
            mend_it();
            QSKIP("this user may write anywhere");
        }
    }

    tick(5);
    QCOMPARE(f_->messages.texts.size(), 1);
    // A box that waited for OK would stop the log timer until someone came.
    QCOMPARE(f_->messages.told_without_waiting, f_->messages.texts);
    const QString told = f_->messages.texts[0];
    // A missing folder is named as such; any other failure names the file.
    QVERIFY2(told.contains(kind == QLatin1String("removed") ? QDir::toNativeSeparators(f_->log_folder) : path),
             qPrintable(told));
    QVERIFY2(told.contains(reason), qPrintable(told));
    QCOMPARE(ui(*f_->window).log_pane->Text_log->toPlainText(), QString());

    // Written again: the next failure is told again.
    mend_it();
    tick();
    QCOMPARE(f_->messages.texts.size(), 1);
    // One header and one data line: the five ticks that failed are lost and not written later.
    QCOMPARE(f_->read_file(path), file_of({csv_log_header(), all_stale_line()}));
    // The file must go before the failure can be repeated. A link or a folder cannot take the name
    // of an existing file, and a read-only folder would still let an existing file be appended to.
    QFile::remove(path);
    break_it();
    tick(3);
    QCOMPARE(f_->messages.texts.size(), 2);
    QCOMPARE(f_->messages.texts[1], told);
    // Leaves the folder writable again, so that the temporary folder can be removed after the
    // test.
    mend_it();
}

void test_window_log::screen_switches_leave_no_holes()
{
    // Logging every 2 s; the selected meter at 5 answers every request, and
    // so does every other bus meter the site screen asks.
    auto text = f_->file();
    text.interval = QStringLiteral("2");
    text.active = 1;
    auto& w = start_logging(text);
    QCOMPARE(w.current_meter().IDP, QStringLiteral("5"));
    // Seconds after the start, and the screen to change to. The map is sorted by key, so one
    // iterator walks through the switches in order of time.
    const std::map<double, std::function<void()>> switches{
        {20.0, [&] { ui(w).menuitem_trend->trigger(); }},
        {40.0, [&] { ui(w).menuitme_table->trigger(); }},
        {60.0, [&] { w.findChild<QAction*>(QStringLiteral("menuitem_site"))->trigger(); }},
    };
    auto next_switch = switches.begin();
    const double started = f_->monotonic.seconds();
    double next_line = started + 2;
    // The number of requests already dealt with. A reply is fed only when this count has grown, so
    // each pass answers at most one request, the latest.
    std::size_t answered = f_->serial.written().size();
    while (f_->monotonic.seconds() < started + 80) {
        // The interval is read afresh on each pass, so the fake clock follows the serial timer if
        // its period changes. The reply fed below is there for the timer calls that follow.
        f_->monotonic.advance(ui(w).Timer_serial->interval() / 1000.0);
        w.Timer_serial_Timer();
        if (f_->serial.written().size() > answered) {
            answered = f_->serial.written().size();
            f_->serial.feed_input(reply_to_read_value(f_->serial.written().back()));
        }
        if (next_switch != switches.end() && f_->monotonic.seconds() >= started + next_switch->first) {
            next_switch->second();
            ++next_switch;
        }
        if (f_->monotonic.seconds() >= next_line) {
            tick();
            // Counted on from the planned time and not from the current one, so the steps of the
            // serial timer do not add up to a drift.
            next_line += 2;
        }
    }
    QCOMPARE(w.current_screen(), int(screen_site));
    const auto lines = file_lines(w.current_meter().Desc);
    // 80 s at one line every 2 s gives about 40 data lines and the header; 35 leaves room for
    // rounding but shows that logging went on through all three switches.
    QVERIFY(lines.size() > 35);
    // After the first round (8 s), every line has all 40 values.
    for (qsizetype i = 1 + 5; i < lines.size(); ++i)
        QVERIFY2(!lines[i].contains("???"), lines[i].constData());
}

void test_window_log::lines_follow_the_interval_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QString>("unit");
    // The timer's period in ms. In seconds it is the interval itself; in minutes the timer runs
    // every 30 s and a line is due after twice as many ticks as minutes, so 1.5 min means every
    // 3rd tick.
    QTest::addColumn<int>("period");
    QTest::addColumn<QList<int>>("lines_after_ticks"); // data lines after tick 1, 2, ...

    QTest::newRow("5 s: every tick") << "5" << "True" << 5000 << QList<int>{1, 2, 3};
    QTest::newRow("3 min: every 6th 30-second tick")
        << "3" << "False" << 30000 << QList<int>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2};
    QTest::newRow("1.5 min: every 3rd tick") << "1.5" << "False" << 30000 << QList<int>{0, 0, 1, 1, 1, 2, 2};
    QTest::newRow("1 min: every 2nd tick") << "1" << "False" << 30000 << QList<int>{0, 1, 1, 2};
}

void test_window_log::lines_follow_the_interval()
{
    QFETCH(QString, interval);
    QFETCH(QString, unit);
    QFETCH(int, period);
    QFETCH(QList<int>, lines_after_ticks);
    auto text = f_->file();
    text.interval = interval;
    text.unit = unit;
    auto& w = start_logging(text);
    QCOMPARE(ui(w).Timer_update_log->interval(), period);

    QList<int> counted;
    for (int i = 0; i < lines_after_ticks.size(); ++i) {
        tick();
        const auto lines = file_lines(QStringLiteral("7-Zarvik-S2A"));
        // The header does not count. The file comes into being with its first data line, so no
        // lines at all means that none is due yet.
        counted << (lines.isEmpty() ? 0 : static_cast<int>(lines.size()) - 1);
    }
    QCOMPARE(counted, lines_after_ticks);
    QCOMPARE(ui(w).log_settings->Text_log_time_interval->text(), interval);
}

void test_window_log::nothing_is_written_data()
{
    QTest::addColumn<bool>("save_to_file");
    QTest::addColumn<bool>("meter");

    QTest::newRow("writing off") << false << true;
    QTest::newRow("no meter selected") << true << false;
}

void test_window_log::nothing_is_written()
{
    QFETCH(bool, save_to_file);
    QFETCH(bool, meter);
    auto text = f_->file();
    // Zero stands for no selected meter; the records count from 1.
    if (!meter)
        text.active = 0;
    auto& w = start_logging(text);
    // start_logging() has ticked the box, so the row that wants writing off must clear it
    // afterwards.
    ui(w).log_settings->Check_save_log_to_file->setChecked(save_to_file);
    QCOMPARE(meter_is_selected(w.current_meter()), meter);
    // Gives the window a fresh value, so that an empty folder is not just the result of having
    // nothing to log.
    w.form_set_parameter_screen_table(0, 230.5f);

    tick(3);
    QCOMPARE(entries(f_->log_folder), QStringList());
    QCOMPARE(ui(w).log_pane->Text_log->toPlainText(), QString());
    QVERIFY(f_->messages.texts.isEmpty());
}

void test_window_log::bad_interval_becomes_12_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("seconds");
    // Whether the box turns yellow while typing, before any tick. 59.5 does not turn it yellow,
    // yet the tick replaces it with 12 like the others.
    QTest::addColumn<bool>("yellow");
    QTest::addColumn<int>("period");
    // In seconds the timer itself runs every 12 s, so the first tick writes. In minutes 12 min are
    // 24 ticks of 30 s.
    QTest::addColumn<int>("ticks_to_first_line");

    QTest::newRow("abc, seconds") << "abc" << true << true << 12000 << 1;
    QTest::newRow("abc, minutes") << "abc" << false << true << 30000 << 24;
    QTest::newRow("0.5, seconds") << "0.5" << true << true << 12000 << 1;
    QTest::newRow("75, minutes") << "75" << false << true << 30000 << 24;
    QTest::newRow("59.5 is taken when typed") << "59.5" << true << false << 12000 << 1;
}

void test_window_log::bad_interval_becomes_12()
{
    QFETCH(QString, typed);
    QFETCH(bool, seconds);
    QFETCH(bool, yellow);
    QFETCH(int, period);
    QFETCH(int, ticks_to_first_line);
    auto text = f_->file();
    text.unit = seconds ? QStringLiteral("True") : QStringLiteral("False");
    // A valid interval other than 12, so the 12 checked below can only come from the replacement.
    text.interval = QStringLiteral("7");
    auto& w = start_logging(text);
    QLineEdit* box = ui(w).log_settings->Text_log_time_interval;
    box->setText(typed);
    QCOMPARE(box->styleSheet().contains(QStringLiteral("#FFFF00")), yellow);

    int ticks = 0;
    // The limit of 100 ticks ends the loop even if no line is ever written; the count check after
    // it then fails.
    while (file_lines(QStringLiteral("7-Zarvik-S2A")).isEmpty() && ticks < 100) {
        tick();
        ++ticks;
        // Checked from the first tick on: the replacement happens at once, also in minutes, where
        // the first line is still 23 ticks away.
        QCOMPARE(box->text(), QStringLiteral("12"));
        QCOMPARE(box->styleSheet(), QString());
        QCOMPARE(ui(w).Timer_update_log->interval(), period);
    }
    QCOMPARE(ticks, ticks_to_first_line);
}

void test_window_log::choosing_a_unit_puts_the_interval_in_force()
{
    auto text = f_->file();
    text.interval = QStringLiteral("5");
    text.unit = QStringLiteral("True");
    auto& w = start_logging(text);
    QCOMPARE(ui(w).Timer_update_log->interval(), 5000);

    // Index 1 is minutes and index 0 seconds. The click alone must change the timer's period,
    // without a tick in between.
    ui(w).log_settings->Option_sec_min[1]->click();
    QCOMPARE(ui(w).Timer_update_log->interval(), 30000);
    // Minutes count half-minute ticks: 5 min is the tenth.
    tick(9);
    QVERIFY(file_lines(QStringLiteral("7-Zarvik-S2A")).isEmpty());
    tick();
    QCOMPARE(file_lines(QStringLiteral("7-Zarvik-S2A")).size(), 2);

    ui(w).log_settings->Option_sec_min[0]->click();
    QCOMPARE(ui(w).Timer_update_log->interval(), 5000);
    // A valid number takes effect as it is typed, fractions included: 7.5 s is 7500 ms.
    ui(w).log_settings->Text_log_time_interval->setText(QStringLiteral("7.5"));
    QCOMPARE(ui(w).Timer_update_log->interval(), 7500);
}

void test_window_log::pane_keeps_the_last_lines()
{
    auto& w = start_logging();
    const int limit = log_pane_screen::log_pane_line_limit;
    const QDateTime start = f_->local.now();
    // Five lines more than the pane holds, each one second later than the last, so that the text
    // of a line tells which one it is.
    for (int i = 0; i < limit + 5; ++i) {
        f_->local.set(start.addSecs(i));
        tick();
    }
    // The file keeps everything: limit + 5 data lines and the header.
    QCOMPARE(file_lines(QStringLiteral("7-Zarvik-S2A")).size(), limit + 6);

    const QPlainTextEdit* pane = ui(w).log_pane->Text_log;
    QCOMPARE(pane->blockCount(), limit);
    // The lines of seconds 0 to 4 have been pushed out, so the first one left is 14:05:31 + 5 s.
    QCOMPARE(pane->document()->firstBlock().text(), all_stale_line(QStringLiteral("20/12/2026, 14:05:36")));
    QCOMPARE(pane->document()->lastBlock().text(),
             QString::fromUtf8(file_lines(QStringLiteral("7-Zarvik-S2A")).last()));
}

void test_window_log::a_stored_folder_that_is_missing_stays_the_log_folder()
{
    // A USB stick not plugged in at start.
    settings_file_text text = f_->file();
    // Only a path; nothing creates the folder until mkpath below.
    const QString stick = f_->root.filePath(QStringLiteral("stick/logs"));
    text.log_directory = QDir::toNativeSeparators(stick);
    auto& w = start_logging(text);
    // The rest of meters.txt is read on: the list is there, nothing kept as .bak.
    QCOMPARE(w.meters().size(), std::size_t{5});
    QVERIFY(!QFile::exists(f_->settings_path() + QStringLiteral(".bak")));
    QCOMPARE(ui(w).log_settings->log_folder(), stick);
    // This message comes from the start, before any tick. The ticks below meet the same missing
    // folder and must not tell it a second time.
    QCOMPARE(f_->messages.texts.size(), 1);
    QVERIFY2(f_->messages.texts.first().contains(QDir::toNativeSeparators(stick)), qPrintable(f_->messages.texts.first()));

    // Told once, not again at every tick; written there once it is back.
    tick(3);
    QVERIFY2(f_->messages.texts.size() == 1, qPrintable(f_->messages.texts.join(QStringLiteral(" | "))));
    QVERIFY(QDir().mkpath(stick));
    tick();
    QCOMPARE(entries(stick), QStringList{QStringLiteral("7-Zarvik-S2A.csv")});
    // Closing writes the settings. The folder must come back out as it was stored, although it was
    // missing at the start.
    w.close();
    QVERIFY(f_->read_file(f_->settings_path()).contains("log file name, " + QDir::toNativeSeparators(stick).toUtf8() + "\r\n"));
}

void test_window_log::removing_the_chosen_folder_does_not_move_the_log()
{
    // Two neighbouring folders, with the log in b. When b goes, c is the row the view can fall
    // back to, and the log must not follow it there.
    const QString b = f_->log_folder + QStringLiteral("/b");
    const QString c = f_->log_folder + QStringLiteral("/c");
    QVERIFY(QDir().mkpath(b) && QDir().mkpath(c));
    settings_file_text text = f_->file();
    text.log_directory = b;
    auto& w = start_logging(text);
    w.show_set_log();
    w.show();
    folder_chooser* chooser = ui(w).log_settings->Dir_log_file;
    // The file system model reads folders in the background, so these checks wait. Both rows must
    // be loaded before b is removed, or there would be no neighbour to move to.
    QTRY_VERIFY(chooser->file_model() && chooser->currentIndex().isValid());
    QTRY_COMPARE(chooser->file_model()->filePath(chooser->currentIndex()), b);
    QTRY_COMPARE(chooser->file_model()->rowCount(chooser->currentIndex().parent()), 2);

    // The watcher drops the row; the view's current row moves to a neighbour.
    QVERIFY(QDir(b).removeRecursively());
    QTRY_COMPARE(chooser->file_model()->rowCount(chooser->file_model()->index(f_->log_folder)), 1);
    QCOMPARE(chooser->path(), b);
    QCOMPARE(ui(w).log_settings->Text_log_dir_path->text(), QDir::toNativeSeparators(b));
    // The log still aims at b, so the tick fails and names b, and nothing appears in c.
    tick();
    QCOMPARE(entries(c), QStringList{});
    QCOMPARE(f_->messages.texts.size(), 1);
    QVERIFY2(f_->messages.texts.first().contains(QDir::toNativeSeparators(b)), qPrintable(f_->messages.texts.first()));

    // A choice of the user's does move it.
    QVERIFY(chooser->set_path(c));
    QCOMPARE(ui(w).log_settings->log_folder(), c);
}

void test_window_log::first_run_logs_beside_meters_txt()
{
    // The installed program may be started from "/": its own folder is no place for logs.
    auto& w = f_->start();
    QCOMPARE(ui(w).log_settings->log_folder(), QDir::cleanPath(f_->data_folder));
    // Shown in the system's own form (C:\\Users\\... on Windows), kept in Qt's.
    QCOMPARE(ui(w).log_settings->Text_log_dir_path->text(), QDir::toNativeSeparators(QDir::cleanPath(f_->data_folder)));
}

void test_window_log::the_screen_says_where_the_log_goes()
{
    auto& w = start_logging();
    w.show_set_log();
    QCOMPARE(ui(w).log_settings->Text_log_next_file->text(), log_file(QStringLiteral("7-Zarvik-S2A")));
    QCOMPARE(ui(w).log_settings->Text_log_last_line->text(), QString());
    tick();
    QCOMPARE(ui(w).log_settings->Text_log_last_line->text(),
             QLocale().toString(QDate(2026, 12, 20), QLocale::ShortFormat) + QStringLiteral(" 14:05:31"));

    ui(w).log_settings->Command_open_log_folder->click();
    QCOMPARE(f_->desktop.opened, QStringList{f_->log_folder});

    // On Linux "/" is the only drive: nothing to choose.
    QCOMPARE(ui(w).log_settings->Drive_log_file->isVisibleTo(ui(w).log_settings), QDir::drives().size() > 1);
    // The captions and names of the screen stay as they are.
    QCOMPARE(ui(w).log_settings->Label8->text(), QStringLiteral("Log directory:"));
    QCOMPARE(ui(w).log_settings->Dir_log_file->objectName(), QStringLiteral("Dir_log_file"));
}

void test_window_log::the_folder_chooser_is_built_when_first_shown()
{
    auto& w = start_logging();
    folder_chooser* chooser = ui(w).log_settings->Dir_log_file;
    // Neither starting nor showing the main window may build the model, only opening the log
    // settings screen.
    QVERIFY(!chooser->file_model());
    w.show();
    QVERIFY(!chooser->file_model());
    w.show_set_log();
    QTRY_VERIFY(chooser->file_model());
    QCOMPARE(chooser->model(), chooser->file_model());
    // Plain folder icons: no file's type is looked up in the MIME database.
    QVERIFY(dynamic_cast<const plain_folder_icons*>(chooser->file_model()->iconProvider()));
    QVERIFY(chooser->file_model()->testOption(QFileSystemModel::DontUseCustomDirectoryIcons));
    QCOMPARE(chooser->file_model()->iconProvider()->type(QFileInfo(f_->settings_path())), QStringLiteral("File"));
}

void test_window_log::a_missing_folder_box_does_not_hold_the_log()
{
    // The real box, as the program shows it.
    qt_message_box box;
    // Set before the window starts, so that it is the real box and not the recording one that gets
    // the messages.
    f_->messages_in_use = &box;
    auto& w = start_logging();
    box.set_parent(&w);
    w.show();
    // Finds the boxes by what is on the screen: visible top-level widgets that are message boxes.
    // Closed ones may still exist and must not count.
    const auto shown_boxes = [] {
        QList<QMessageBox*> boxes;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* message = qobject_cast<QMessageBox*>(top); message && message->isVisible())
                boxes << message;
        }
        return boxes;
    };
    QDir(f_->log_folder).removeRecursively();

    // A box that waits for OK runs its own loop inside the tick: this runs
    // there and closes it, so that the test ends either way.
    bool tick_returned = false;
    bool shown_inside_the_tick = false;
    // Runs at the first turn of an event loop. If the tick opens a loop of its own, that is inside
    // the tick, with the flag still false; otherwise it is in qWait() below, with the flag already
    // true.
    QTimer::singleShot(0, this, [&] {
        shown_inside_the_tick = !tick_returned;
        if (shown_inside_the_tick) {
            for (QMessageBox* open : shown_boxes())
                open->done(QMessageBox::Ok);
        }
    });
    tick();
    tick_returned = true;
    // Gives the single shot its turn and the box time to appear. The single shot refers to locals
    // of this test, so it has to run before the test ends.
    QTest::qWait(50);
    QVERIFY(!shown_inside_the_tick);
    QCOMPARE(shown_boxes().size(), 1);
    QVERIFY(shown_boxes().front()->text().contains(QStringLiteral("does not exist")));
    // The box must not be modal, or the user could not work in the window while it is open.
    QVERIFY(!QApplication::activeModalWidget());

    // The folder is back while the box is still open: the next tick writes.
    QDir().mkpath(f_->log_folder);
    tick();
    // The header and one line: the tick that failed left nothing behind, and the open box did not
    // stop this one.
    QCOMPARE(file_lines(QStringLiteral("7-Zarvik-S2A")).size(), 2);
    QCOMPARE(shown_boxes().size(), 1);
    // Gone again: the same box tells it, no second one.
    QDir(f_->log_folder).removeRecursively();
    tick();
    QCOMPARE(shown_boxes().size(), 1);
    shown_boxes().front()->done(QMessageBox::Ok);
    QTRY_VERIFY(shown_boxes().isEmpty());
}

QTEST_MAIN(test_window_log)
#include "test_window_log.moc"
