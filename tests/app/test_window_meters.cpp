// SPDX-License-Identifier: GPL-3.0-or-later
// The main window with meters: screen switches and their timers, the meter
// list actions, serial polling and scanning on a fake port, LAN values.
#include "app/window_fixture.h"

#include "display/log_screens.h"
#include "display/meter_clock_screen.h"
#include "display/trend_screen.h"
#include "display/values_table_screen.h"
#include "display/comm_settings_screen.h"
#include "meters/meter_list.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <map>

namespace {

// The address sits in the upper bits of the byte and the fixed 6 in the lower ones. Address 1
// gives 14 (0x0E) and address 5 gives 46 (0x2E). Address 93 gives 750, which the modulo brings
// back into one byte as 238. Requests and replies both use this form, so a fake reply built here
// carries the same address byte as the request it answers.
quint8 wire_address(int address)
{
    return static_cast<quint8>((address * 8 + 6) % 256);
}

// Appends the byte that makes the sum of all bytes 2 modulo 256.
QByteArray sealed(QByteArray frame)
{
    // For the identify frame of address 1 the bytes 00 0E 03 EA add up to 251. 2 - 251 is -249,
    // and the mask turns that into 07. The parameter is a copy, so the caller's array stays
    // without the checksum.
    int sum = 0;
    for (const char b : frame)
        sum += static_cast<quint8>(b);
    frame.append(static_cast<char>((2 - sum) & 0xFF));
    return frame;
}

// Takes ints so that values such as 0xEA can be written plainly: in a braced list of char they
// would be narrowing errors where char is signed. Each value is cut to its low eight bits.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// The frame has no length byte, unlike the replies below. Its checksum comes from sealed(), so a
// change of address changes two bytes: the address byte and the last one.
QByteArray identify_frame(int address)
{
    return sealed(bytes({0x00, wire_address(address), 0x03, 0xEA}));
}

// A value reply as a meter sends it: the echoed code parts and four packed-decimal bytes.
QByteArray value_reply(int address, int code, const QByteArray& packed)
{
    // The code is split in base 128 and each part goes out one lower, wrapping below zero. Code 1
    // splits into 0 and 1 and is sent as 127 and 0; code 2 is sent as 127 and 1. The added 128 and
    // 256 keep the left side of % from going negative, which in C++ would give a negative
    // remainder.
    const int high = code / 128;
    const int low = code - 128 * high;
    QByteArray frame = bytes({wire_address(address), 0, 0xFE, 0x04, (high - 1 + 128) % 128, (low - 1 + 256) % 256});
    frame += packed;
    // At this point the frame holds six header bytes and four packed ones, so the size is 10. The
    // checksum still to come makes 11 bytes, and leaving out the byte at offset 0 gives 10 again.
    // The length has to be set before sealed() runs, because the checksum covers it.
    frame[1] = static_cast<char>(frame.size()); // from offset 1 to the end, checksum included
    return sealed(frame);
}

// Builds the datagram with 4 as a 16-bit number at offset 2 and forty floats from offset 128 on;
// the other bytes stay zero. Value i lies at 128 + 4 * i, so value 39 fills bytes 284 to 287. The
// callback lets a test choose a different number for each index.
QByteArray lan_values_reply(const std::function<float(int)>& value_of)
{
    QByteArray datagram(1328, '\0');
    qToLittleEndian<qint16>(4, datagram.data() + 2);
    for (int i = 0; i < 40; ++i) {
        const float value = value_of(i);
        quint32 raw = 0;
        // Copies the bit pattern of the float into an integer of the same size, so that the byte
        // order can be fixed as little-endian whatever the host uses. A plain cast would convert
        // the number instead and lose its fraction.
        std::memcpy(&raw, &value, sizeof raw);
        qToLittleEndian<quint32>(raw, datagram.data() + 128 + 4 * i);
    }
    return datagram;
}

// Kept in one place because two rows of apply_data expect exactly this text.
QString type_change_text()
{
    return QStringLiteral("can't change meter type, remove the old meter definitions from the list first");
}

// Reads the label itself, so the tests compare what the user sees and not the stored value. The
// index is not checked; the tests stay within 0 to 39.
QString cell(const Form_main_window& w, int index)
{
    return ui(w).table->lblData[static_cast<std::size_t>(index)]->text();
}

} // namespace

// Checks the main window through a fake clock, serial port and UDP socket. QTest runs the private
// slots, feeding a test from the slot of the same name ending in _data, and wraps each run in
// init() and cleanup(), so that no row sees the state of another. Most tests start the window,
// move the fake clock by hand, call a timer handler directly and then compare widgets, timers and
// the bytes sent. The helpers above build the frames and datagrams that stand for the meters'
// side.
class test_window_meters : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void show_operations_data();
    void show_operations();
    void settings_table_toggles_data();
    void settings_table_toggles();

    void apply_data();
    void apply();
    void remove_data();
    void remove();
    void clean_list();
    void selecting_meters();
    void defaults_reopen_port_1();

    void value_replies_show_in_the_table();
    void scan_identifies_one_address_a_second();
    void scan_on_a_port_that_cannot_open();
    void table_value_text_data();
    void table_value_text();
    void lan_meter_values();
    void a_full_list_is_told_once_and_reads_back();

private:
    // Declared outside the slots section so that QTest does not run it as a test. The reference it
    // returns is valid only while f_ keeps that window.
    Form_main_window& start_with(int active, const QString& trend = QStringLiteral("False"));
    // Owns the window, the fake clock and the fake ports of the test that is running. It is empty
    // between cleanup() and the next init().
    std::unique_ptr<window_fixture> f_;
};

// Runs once, before the first window exists. The expected texts, such as 05.50, have a decimal
// point, and without this a machine with a comma locale would show 05,50.
void test_window_meters::initTestCase()
{
    QLocale::setDefault(QLocale::c());
}

void test_window_meters::init()
{
    // A fresh fixture for each data row as well as for each test. If its temporary folder could
    // not be made, the failed check keeps QTest from running the test body.
    f_ = std::make_unique<window_fixture>();
    QVERIFY(f_->root.isValid());
}

void test_window_meters::cleanup()
{
    // Destroys the window along with its timers here, so that nothing of it can still fire while
    // the next fixture is being set up.
    f_.reset();
}

// Starts the window from a settings file instead of the defaults. The file has to be written
// before start(), which reads it. The active number is the list row to select, counted with the
// placeholder as row 0: 1 is meter 5, 3 is the second half of meter 7 and 4 is the LAN meter.
Form_main_window& test_window_meters::start_with(int active, const QString& trend)
{
    settings_file_text file = f_->file();
    file.active = active;
    file.trend = trend;
    // Adds a bus N4 at address 12, type 3, after the records the fixture already supplies. The N4
    // row of remove_data needs it.
    file.records << QStringLiteral("12,  3, 12-Zarvik-N4");
    f_->write_settings_file(file.bytes());
    return f_->start();
}

void test_window_meters::show_operations_data()
{
    QTest::addColumn<int>("active");   // 1 serial meter 5, 4 LAN meter, 0 none
    QTest::addColumn<bool>("scan");     // a serial scan runs first
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("operation");
    // Number of the screen expected after the operation. The frame column beside it names the one
    // content group shown with the table; an empty name means the table stands alone.
    QTest::addColumn<int>("screen");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<bool>("log_on");
    QTest::addColumn<bool>("clock_on");
    QTest::addColumn<bool>("serial_on");
    QTest::addColumn<bool>("ethernet_on");
    QTest::addColumn<int>("com_mode");
    // Serial polling is mode 2, a scan is mode 1 and neither is 0. LAN rows expect 0 unless the
    // site screen is up, because their traffic runs on the Ethernet timer.
    QTest::addColumn<int>("poll_index");
    QTest::addColumn<bool>("cells_reset");

    // Polling meter 5 has sent one request (poll_index 1) before the switch;
    // a switch that keeps the meter goes on where its round was.
    QTest::newRow("serial: table") << 1 << false << "" << "table" << 0 << "" << true << false << true << false << 2
                                   << 1 << true;
    QTest::newRow("serial, scanning: trend stops the scan and polls")
        << 1 << true << "" << "trend" << 2 << "Frame_trend" << true << false << true << false << 2 << 1 << false;
    QTest::newRow("serial: communication leaves polling alone")
        << 1 << false << "" << "com" << 3 << "Frame_set_comunication" << false << false << true << false << 2 << 1
        << false;
    QTest::newRow("serial, scanning: communication leaves the scan alone")
        << 1 << true << "" << "com" << 3 << "Frame_set_comunication" << false << false << true << false << 1 << 1
        << false;
    QTest::newRow("serial: time") << 1 << false << "" << "time" << 5 << "Frame_set_time" << false << true << true
                                  << false << 2 << 1 << false;
    QTest::newRow("time then languages keeps the clock timer")
        << 1 << false << "time" << "languages" << 7 << "Frame_set_languages" << true << true << true << false << 2
        << 1 << false;
    // This page and the trend settings both report screen 6, so the frame name is what tells the
    // two apart. Unlike the languages page above, both of them stop the clock timer.
    QTest::newRow("time then log settings (Ctrl+F4)")
        << 1 << false << "time" << "log_settings" << 6 << "Frame_set_log" << true << false << true << false << 2
        << 1 << false;
    QTest::newRow("time then trend settings")
        << 1 << false << "time" << "set_trend" << 6 << "Frame_set_trend" << true << false << true << false << 2 << 1
        << false;
    QTest::newRow("time then table") << 1 << false << "time" << "table" << 0 << "" << true << false << true << false
                                     << 2 << 1 << true;
    QTest::newRow("LAN, scanning: table") << 4 << true << "" << "table" << 0 << "" << true << false << false << true
                                          << 0 << 0 << true;
    QTest::newRow("LAN: communication") << 4 << false << "" << "com" << 3 << "Frame_set_comunication" << false
                                        << false << false << true << 0 << 0 << false;
    QTest::newRow("none, scanning: trend") << 0 << true << "" << "trend" << 2 << "Frame_trend" << true << false
                                           << false << false << 0 << 0 << false;
    QTest::newRow("none: table") << 0 << false << "" << "table" << 0 << "" << true << false << false << false << 0
                                 << 0 << true;
    // The log pane polls whatever is not a LAN meter, the placeholder too.
    QTest::newRow("none: log pane") << 0 << false << "" << "log" << 1 << "Frame_log" << true << false << true
                                    << false << 2 << 0 << false;
    // The site screen polls every meter of the list, whichever is selected:
    // at once when the bus is quiet, else 0.2 s after the last request.
    QTest::newRow("serial, scanning: site stops the scan and polls the list")
        << 1 << true << "" << "site" << 8 << "Frame_site" << true << false << true << true << 2 << 1 << false;
    // The index goes from 0 to 1 here because no request has gone out before, so the site screen
    // may send its first one at once. In the scanning row above, the bus was used a moment ago and
    // the index stays at 1.
    QTest::newRow("LAN: site") << 4 << false << "" << "site" << 8 << "Frame_site" << true << false << true << true
                               << 2 << 1 << false;
    QTest::newRow("none: site") << 0 << false << "" << "site" << 8 << "Frame_site" << true << false << true << true
                                << 2 << 1 << false;
    QTest::newRow("time then site") << 1 << false << "time" << "site" << 8 << "Frame_site" << true << false << true
                                    << true << 2 << 1 << false;
    // Leaving it, the selected meter is polled alone again, where its round was.
    QTest::newRow("site then table") << 1 << false << "site" << "table" << 0 << "" << true << false << true << false
                                     << 2 << 1 << true;
    QTest::newRow("site then communication") << 1 << false << "site" << "com" << 3 << "Frame_set_comunication"
                                             << false << false << true << false << 2 << 1 << false;
    QTest::newRow("site then time") << 1 << false << "site" << "time" << 5 << "Frame_set_time" << false << true
                                    << true << false << 2 << 1 << false;
    // The site screen alone would leave the index at 1, as the "LAN: site" row shows. Back on the
    // LAN meter it is 0 again, so the requests for the whole list do not count as progress in the
    // selected meter's own round.
    QTest::newRow("LAN: site then communication") << 4 << false << "site" << "com" << 3 << "Frame_set_comunication"
                                                  << false << false << false << true << 0 << 0 << false;
    QTest::newRow("none: site then table") << 0 << false << "site" << "table" << 0 << "" << true << false << false
                                           << false << 0 << 0 << true;
}

void test_window_meters::show_operations()
{
    QFETCH(int, active);
    QFETCH(bool, scan);
    QFETCH(QString, before);
    QFETCH(QString, operation);
    QFETCH(int, screen);
    QFETCH(QString, frame);
    QFETCH(bool, log_on);
    QFETCH(bool, clock_on);
    QFETCH(bool, serial_on);
    QFETCH(bool, ethernet_on);
    QFETCH(int, com_mode);
    QFETCH(int, poll_index);
    QFETCH(bool, cells_reset);

    auto& w = start_with(active);
    // Maps the names used in the data rows to what the user would trigger. They are looked up with
    // at(), which throws on an unknown name, so a misspelt row cannot pass by doing nothing.
    const std::map<QString, std::function<void()>> operations{
        {"table", [&] { ui(w).menuitme_table->trigger(); }},
        {"trend", [&] { ui(w).menuitem_trend->trigger(); }},
        {"log_settings", [&] { ui(w).menuitem_set_log->trigger(); }},
        {"com", [&] { ui(w).menuitem_set_comunication->trigger(); }},
        {"time", [&] { ui(w).menuitem_set_time->trigger(); }},
        {"languages", [&] { ui(w).menuitem_set_language->trigger(); }},
        {"set_trend", [&] { ui(w).menuitme_set_trend->trigger(); }},
        {"log", [&] { w.show_log(); }},
        {"site", [&] { w.findChild<QAction*>(QStringLiteral("menuitem_site"))->trigger(); }},
    };
    // Only a window that polls a serial meter gets this first request. The step of 0.25 s is
    // longer than the 0.2 s between requests, so one tick sends one request and moves the index
    // from 0 to 1.
    if (w.com_mode() == 2) {
        f_->monotonic.advance(0.25f);
        w.Timer_serial_Timer();
        QCOMPARE(w.polling().poll_index, 1);
    }
    // Comes after the first request on purpose: the scan then interrupts a round that has already
    // begun, and the later check of poll_index shows whether the round survived it.
    if (scan) {
        w.Command_autoscan_serial_Click();
        QCOMPARE(w.com_mode(), 1);
    }
    if (!before.isEmpty())
        operations.at(before)();
    // Marks one cell after the preparing operation and before the tested one, so that a reset done
    // by the first cannot be taken for one done by the second.
    ui(w).table->lblData[5]->setText(QStringLiteral("42.00"));

    operations.at(operation)();

    QCOMPARE(w.current_screen(), screen);
    // The table has to be shown on every screen, along with the one frame the row names.
    // isHidden() tells a widget's own state, whereas isVisible() would also depend on whether its
    // parents are on screen.
    for (QGroupBox* content : ui(w).content_frames()) {
        const bool shown = content == ui(w).table || content->objectName() == frame;
        QVERIFY2(content->isHidden() != shown, qPrintable(content->objectName()));
    }
    QCOMPARE(ui(w).Timer_update_log->isActive(), log_on);
    QCOMPARE(ui(w).Timer_get_time->isActive(), clock_on);
    QCOMPARE(ui(w).Timer_serial->isActive(), serial_on);
    QCOMPARE(ui(w).Timer_ethernet->isActive(), ethernet_on);
    QCOMPARE(w.com_mode(), com_mode);
    QCOMPARE(w.polling().poll_index, poll_index);
    QCOMPARE(cell(w, 5), cells_reset ? QStringLiteral("???") : QStringLiteral("42.00"));
    // Covers the rows in which the operation ended a running scan. The communication row keeps
    // mode 1 and is left out, since its progress bar is still in use. An interrupted scan has to
    // clear and hide the bar, unlike one that runs to its end.
    if (scan && com_mode != 1) {
        QVERIFY(ui(w).comm_screen->ProgressBar_set_scan->isHidden());
        QCOMPARE(ui(w).comm_screen->ProgressBar_set_scan->value(), 0);
        QCOMPARE(ui(w).comm_screen->Label_progressbar->text(), QString());
    }
    if (operation == QLatin1String("log_settings"))
        QCOMPARE(ui(w).log_settings->Text_log_dir_path->text(), QDir::toNativeSeparators(f_->log_folder));
}

void test_window_meters::settings_table_toggles_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("screen");
    QTest::newRow("table opens the communication screen") << "table" << 3;
    QTest::newRow("communication opens the table") << "com" << 0;
    QTest::newRow("trend opens the table") << "trend" << 0;
    QTest::newRow("time opens the table") << "time" << 0;
    QTest::newRow("languages open the table") << "languages" << 0;
    QTest::newRow("site opens the table") << "site" << 0;
}

// The same button works in two directions: from the table it leads to the communication screen,
// and from the other screens tried here it leads back to the table. The starting screen is set by
// a direct call, so the menu actions play no part.
void test_window_meters::settings_table_toggles()
{
    QFETCH(QString, from);
    QFETCH(int, screen);
    auto& w = start_with(1);
    const std::map<QString, std::function<void()>> shows{
        {"table", [&] { w.show_table(); }},         {"com", [&] { w.show_set_com(); }},
        {"trend", [&] { w.show_trend(); }},         {"time", [&] { w.show_set_time(); }},
        {"languages", [&] { w.show_set_languages(); }}, {"site", [&] { w.show_site(); }},
    };
    shows.at(from)();
    ui(w).Command_set_comunication->click();
    QCOMPARE(w.current_screen(), screen);
}

void test_window_meters::apply_data()
{
    // Entries in this column and in the last one read address|type|description. In the rows below
    // type 0 is an S1 or an unknown model, 1 and 2 are the halves S2A and S2B, 3 is an N4 on the
    // bus and 4 is an N4 at an IP address.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("desc");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("address_box");
    QTest::addColumn<QString>("desc_box");
    QTest::addColumn<QStringList>("meters");

    const QStringList none;
    QTest::newRow("12") << none << "12" << "Zarvik-S1" << "" << "" << "12" << "12-Zarvik-S1"
                        << QStringList{"12|0|12-Zarvik-S1"};
    QTest::newRow("12 with a description") << none << "12" << "Zarvik-S1" << "Boiler" << "" << "12" << "Boiler"
                                           << QStringList{"12|0|Boiler"};
    // The fraction is cut off, not rounded, so 12.7 becomes 12. Because the address text had to be
    // rewritten, the typed "Boiler" gives way to the default made of address and model. In the row
    // above, where the address stood as typed, it was kept.
    QTest::newRow("12.7 is bus address 12") << none << "12.7" << "Zarvik-S1" << "Boiler" << "" << "12"
                                            << "12-Zarvik-S1" << QStringList{"12|0|12-Zarvik-S1"};
    QTest::newRow("10.5 is bus address 10") << none << "10.5" << "Zarvik-S1" << "" << "" << "10" << "10-Zarvik-S1"
                                            << QStringList{"10|0|10-Zarvik-S1"};
    QTest::newRow("93") << none << "93" << "Zarvik-S1" << "" << "" << "93" << "93-Zarvik-S1"
                        << QStringList{"93|0|93-Zarvik-S1"};
    QTest::newRow("bus N4") << none << "5" << "Zarvik-N4" << "" << "" << "5" << "5-Zarvik-N4"
                            << QStringList{"5|3|5-Zarvik-N4"};
    QTest::newRow("LAN N4") << none << "127.0.0.20" << "Zarvik-N4" << "" << "" << "127.0.0.20"
                            << "127.0.0.20-Zarvik-N4" << QStringList{"127.0.0.20|4|127.0.0.20-Zarvik-N4"};
    // An IP address alone does not make a LAN type: the S1 keeps type 0. Only the N4 has two
    // types, chosen by the form of the address.
    QTest::newRow("S1 at an IP address") << none << "127.0.0.20" << "Zarvik-S1" << "" << "" << "127.0.0.20"
                                         << "127.0.0.20-Zarvik-S1" << QStringList{"127.0.0.20|0|127.0.0.20-Zarvik-S1"};
    QTest::newRow("192.168.001.020") << none << "192.168.001.020" << "Zarvik-N4" << "Typed" << "" << "192.168.1.20"
                                     << "192.168.1.20-Zarvik-N4" << QStringList{"192.168.1.20|4|192.168.1.20-Zarvik-N4"};
    // Four parts are read and the fifth is dropped without a message. Three parts, as in the
    // refused 192.168.1 below, are not enough.
    QTest::newRow("1.2.3.4.5") << none << "1.2.3.4.5" << "Zarvik-N4" << "" << "" << "1.2.3.4" << "1.2.3.4-Zarvik-N4"
                               << QStringList{"1.2.3.4|4|1.2.3.4-Zarvik-N4"};
    QTest::newRow("unknown model text") << none << "12" << "Other" << "" << "" << "12" << "12-Other"
                                        << QStringList{"12|0|12-Other"};
    // A line break cannot be part of a description: a blank takes its place.
    QTest::newRow("a description with line breaks, typed") << none << "12"
                                                           << "Zarvik-S1"
                                                           << "Boiler\r\nroom"
                                                           << ""
                                                           << "12"
                                                           << "Boiler\r\nroom" << QStringList{"12|0|Boiler  room"};
    // The inner line feed becomes a blank and so does the carriage return at the end, but that
    // last blank is then trimmed away: "Pump\n5\r" ends up as "Pump 5". This entry goes in through
    // form_meter_list_add, so the rule holds for more than the Apply button.
    QTest::newRow("a description with line breaks, from a scan")
        << QStringList{"5|0|Pump\n5\r"} << "12"
        << "Zarvik-S1"
        << ""
        << ""
        << "12"
        << "12-Zarvik-S1" << QStringList{"5|0|Pump 5", "12|0|12-Zarvik-S1"};

    // A refused address leaves both boxes as the user typed them, so that the entry can be
    // corrected, and adds nothing to the list. The message repeats the typed text unchanged.
    const auto refused = [&](const char* name, const char* typed) {
        QTest::newRow(name) << none << typed << "Zarvik-S1" << "kept"
                            << QStringLiteral("Can't add %1 , not a cpu or an ip adress").arg(QLatin1String(typed))
                            << typed << "kept" << QStringList{};
    };
    refused("192.168.1", "192.168.1");
    refused("192.168.1.256", "192.168.1.256");
    refused("abc", "abc");
    refused("(none)", "(none)");
    // Together with the accepted 93 above and the 0 below, this pins the range of bus addresses to
    // 1 to 93.
    refused("94", "94");
    refused("0", "0");
    refused("-3", "-3");
    refused("part too large for a number", "1.2.3.99999999999999999999");
    // With nothing typed, the place of the address in the message is empty, which leaves two
    // blanks before the comma.
    QTest::newRow("empty") << none << "" << "Zarvik-S1" << "kept" << "Can't add  , not a cpu or an ip adress" << ""
                           << "kept" << QStringList{};

    QTest::newRow("S2A brings its other half")
        << none << "7" << "Zarvik-S2A" << "" << "" << "7" << "7-Zarvik-S2A"
        << QStringList{"7|1|7-Zarvik-S2A", "7|2|7-Zarvik-S2B"};
    // The added half goes behind the typed one, so type 2 comes before type 1 here. It gets the
    // default description, as "Right" belongs only to the half that was typed.
    QTest::newRow("S2B brings its other half")
        << none << "7" << "Zarvik-S2B" << "Right" << "" << "7" << "Right"
        << QStringList{"7|2|Right", "7|1|7-Zarvik-S2A"};
    // The address already has both halves, so Apply only rewrites the description of the half that
    // was named. The other keeps its own text and no entry is added.
    QTest::newRow("S2A update keeps the existing other half")
        << QStringList{"7|1|Left", "7|2|Other"} << "7" << "Zarvik-S2A" << "" << "" << "7" << "7-Zarvik-S2A"
        << QStringList{"7|1|7-Zarvik-S2A", "7|2|Other"};
    // A type change is refused with the list untouched, yet the description box still takes the
    // new default. This differs from a refused address, which leaves the boxes alone.
    QTest::newRow("S1 over a two-channel meter")
        << QStringList{"7|1|7-Zarvik-S2A", "7|2|7-Zarvik-S2B"} << "7" << "Zarvik-S1" << "" << type_change_text()
        << "7" << "7-Zarvik-S1" << QStringList{"7|1|7-Zarvik-S2A", "7|2|7-Zarvik-S2B"};
    QTest::newRow("S2A over an S1: one message, no other half")
        << QStringList{"7|0|7-Zarvik-S1"} << "7" << "Zarvik-S2A" << "" << type_change_text() << "7" << "7-Zarvik-S2A"
        << QStringList{"7|0|7-Zarvik-S1"};
}

void test_window_meters::apply()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, typed);
    QFETCH(QString, model);
    QFETCH(QString, desc);
    QFETCH(QString, message);
    QFETCH(QString, address_box);
    QFETCH(QString, desc_box);
    QFETCH(QStringList, meters);

    auto& w = f_->start();
    // Puts the earlier entries in without the Apply button. The parts are stored as address, type,
    // description, while the call wants address, description, type, hence the order 0, 2, 1.
    for (const QString& entry : existing) {
        const QStringList parts = entry.split(QLatin1Char('|'));
        w.form_meter_list_add(parts.at(0), parts.at(2), parts.at(1).toInt());
    }
    auto* c = ui(w).comm_screen;
    c->Text_comunication_phisical->setText(typed);
    c->Combo_comunication_type->setEditText(model);
    c->Text_comunication_desc->setText(desc);
    c->Command_comunication_apply->click();

    QCOMPARE(f_->messages.texts, message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(c->Text_comunication_phisical->text(), address_box);
    QCOMPARE(c->Text_comunication_desc->text(), desc_box);
    // The placeholder stays in front of whatever Apply has done, and the expected entries follow
    // it in the order in which they were added.
    QCOMPARE(f_->meters_as_text(), QStringList{"(none)|0|(none)"} + meters);
    QStringList rows{"(none)"};
    for (const QString& entry : meters)
        rows << entry.section(QLatin1Char('|'), 2);
    QCOMPARE(f_->list_rows(), rows);
    // The new meter is used once the user selects it; a refused address
    // leaves the list box as it was (the placeholder row from start-up).
    QCOMPARE(f_->selected_row(), message.startsWith(QLatin1String("Can't add")) ? 0 : -1);
    // Holds for each row, also for those where Apply has cleared the list selection. A refused
    // type change clears it as well, since only messages that begin with "Can't add" go with a
    // selection left in place.
    QCOMPARE(w.current_meter().IDP, QStringLiteral("(none)"));
}

void test_window_meters::remove_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("model");
    // Written as address|type, the start of the entry that has to disappear.
    QTest::addColumn<QString>("removed"); // "" when nothing goes
    QTest::addColumn<bool>("acts");

    QTest::newRow("S2B takes its half") << "7" << "Zarvik-S2B" << "7|2" << true;
    QTest::newRow("S2A takes its half") << "7" << "Zarvik-S2A" << "7|1" << true;
    // S1 does not have to match the stored type: the first entry at address 7 is its S2A half, and
    // that one goes while the S2B half stays.
    QTest::newRow("S1 takes the first at the address") << "7" << "Zarvik-S1" << "7|1" << true;
    QTest::newRow("N4 takes a bus N4") << "12" << "Zarvik-N4" << "12|3" << true;
    QTest::newRow("N4 takes the LAN meter") << "127.0.0.20" << "Zarvik-N4" << "127.0.0.20|4" << true;
    QTest::newRow("other model text counts as S2A") << "7" << "Other" << "7|1" << true;
    QTest::newRow("S2A probe takes an S1") << "5" << "Zarvik-S2A" << "5|0" << true;
    // Apply would cut 12.0 down to 12, but Remove compares the text as typed and finds nothing. It
    // still counts as acting, because the selection falls back to the placeholder.
    QTest::newRow("address not normalised") << "12.0" << "Zarvik-N4" << "" << true;
    QTest::newRow("(none) does nothing") << "(none)" << "Zarvik-S1" << "" << false;
    QTest::newRow("empty does nothing") << "" << "Zarvik-S1" << "" << false;
}

void test_window_meters::remove()
{
    QFETCH(QString, typed);
    QFETCH(QString, model);
    QFETCH(QString, removed);
    QFETCH(bool, acts);

    auto& w = start_with(1);
    // Taken before the click, so the expected list is the real one less a single entry. Any
    // further entry removed by mistake shows up as a difference.
    QStringList expected = f_->meters_as_text();
    if (!removed.isEmpty()) {
        // The separator is part of the prefix, so that 7|1 cannot match a longer type number. The
        // check after it stops the test before erase() would be given the end iterator, which is
        // not allowed.
        const auto at = std::find_if(expected.begin(), expected.end(),
                                     [&](const QString& m) { return m.startsWith(removed + QLatin1Char('|')); });
        QVERIFY(at != expected.end());
        expected.erase(at);
    }
    auto* c = ui(w).comm_screen;
    c->Text_comunication_phisical->setText(typed);
    c->Combo_comunication_type->setEditText(model);
    c->Command_comunication_remove->click();

    QCOMPARE(f_->meters_as_text(), expected);
    QCOMPARE(ui(w).List_zarviks->count(), static_cast<int>(expected.size()));
    // Meter 5 in row 1 is selected at the start. Once Remove acts, the selection goes to the
    // placeholder even if another meter was removed or none was found.
    QCOMPARE(f_->selected_row(), acts ? 0 : 1);
    QCOMPARE(w.current_meter().IDP, acts ? QStringLiteral("(none)") : QStringLiteral("5"));
    QVERIFY(f_->messages.texts.isEmpty());
}

void test_window_meters::clean_list()
{
    auto& w = start_with(2);
    ui(w).comm_screen->Command_comunication_clear->click();
    QCOMPARE(f_->meters_as_text(), QStringList{"(none)|0|(none)"});
    QCOMPARE(f_->list_rows(), QStringList{"(none)"});
    QCOMPARE(f_->selected_row(), 0);
    QCOMPARE(w.current_meter().IDP, QStringLiteral("(none)"));
    // The serial timer runs for the placeholder but nothing goes out.
    const auto sent = f_->serial.written().size();
    // Half a second is well past the 0.2 s between requests, so the unchanged count shows that the
    // placeholder is not polled, and not merely that the tick came too early.
    f_->monotonic.advance(0.5f);
    w.Timer_serial_Timer();
    QCOMPARE(f_->serial.written().size(), sent);
}

void test_window_meters::selecting_meters()
{
    auto& w = start_with(1);
    f_->monotonic.advance(0.25f);
    w.Timer_serial_Timer();
    QCOMPARE(w.polling().poll_index, 1);
    ui(w).table->lblData[3]->setText(QStringLiteral("42.00"));

    // The meter already selected: nothing changes.
    ui(w).List_zarviks->setCurrentRow(1);
    QCOMPARE(w.polling().poll_index, 1);
    QCOMPARE(cell(w, 3), QStringLiteral("42.00"));

    // A LAN meter on the table.
    f_->monotonic.advance(3.0f);
    ui(w).List_zarviks->setCurrentRow(4);
    QCOMPARE(w.current_meter().IDP, QStringLiteral("127.0.0.20"));
    QVERIFY(ui(w).Timer_ethernet->isActive());
    QVERIFY(!ui(w).Timer_serial->isActive());
    QCOMPARE(w.com_mode(), 2);
    for (int i = 0; i < 40; ++i)
        QCOMPARE(cell(w, i), QStringLiteral("???"));
    // Selecting a meter dates its values 20 s back from now, so that they count as old until the
    // first reply arrives, instead of looking as if they had just been read.
    for (const auto& entry : w.catalogue())
        QCOMPARE(entry.updated_at, f_->monotonic.seconds() - 20.0f);
    auto* c = ui(w).comm_screen;
    QCOMPARE(c->Text_comunication_phisical->text(), QStringLiteral("127.0.0.20"));
    QCOMPARE(c->Text_comunication_desc->text(), QStringLiteral("127.0.0.20-Zarvik-N4"));
    QCOMPARE(c->Combo_comunication_type->currentText(), QStringLiteral("Zarvik-N4"));
    QCOMPARE(ui(w).clock_screen->Label_current_zarvik_idp->text(), QStringLiteral("Zarvik ID : 127.0.0.20-Zarvik-N4"));

    // A serial meter.
    ui(w).List_zarviks->setCurrentRow(3);
    QVERIFY(ui(w).Timer_serial->isActive());
    QVERIFY(!ui(w).Timer_ethernet->isActive());
    // A different meter starts its round from the beginning. Selecting the current meter again, as
    // above, kept the index at 1.
    QCOMPARE(w.polling().poll_index, 0);
    QCOMPARE(w.com_mode(), 2);
    QCOMPARE(c->Combo_comunication_type->currentText(), QStringLiteral("Zarvik-S2B"));

    // A bus N4 keeps the type box as it was; trimmed by form_meter_list_add.
    w.form_meter_list_add(QStringLiteral(" 21 "), QStringLiteral("  Pump 21  "), 3);
    QCOMPARE(f_->meters_as_text().last(), QStringLiteral("21|3|Pump 21"));
    // New meters are added at the end, so the last row is the one just made.
    ui(w).List_zarviks->setCurrentRow(ui(w).List_zarviks->count() - 1);
    QCOMPARE(w.current_meter().IDP, QStringLiteral("21"));
    QCOMPARE(c->Combo_comunication_type->currentText(), QStringLiteral("Zarvik-S2B"));

    // Off the meter screens com_mode is left to what it was: a scan goes on.
    w.show_set_com();
    // Selecting a serial meter during this scan changes the current meter but must not put the
    // mode back to 2, which would end the scan halfway.
    w.Command_autoscan_serial_Click();
    ui(w).List_zarviks->setCurrentRow(1);
    QCOMPARE(w.current_meter().IDP, QStringLiteral("5"));
    QCOMPARE(w.com_mode(), 1);
    QVERIFY(ui(w).Timer_serial->isActive());
}

void test_window_meters::defaults_reopen_port_1()
{
    auto& w = f_->start();
    auto* c = ui(w).comm_screen;
    // Index 2 is the third entry, port 3. The test needs port and line settings that both differ
    // from the defaults, or the reset could not be seen.
    c->Combo_comm_number->setCurrentIndex(2);
    w.Combo_comm_number_Click();
    c->Text_line_settings->setText(QStringLiteral("9600,n,8,1"));
    QCOMPARE(f_->serial.port_number(), 3);
    QCOMPARE(w.comm().line_settings_text, QStringLiteral("9600,n,8,1"));
    // The local address changes after the window has started. Finding it in the box later shows
    // that the defaults button asks for it anew.
    f_->udp.set_local_address(QStringLiteral("127.0.0.7"));
    // Drops the calls made while port 3 was being set up, so that the list checked below comes
    // from the click alone.
    f_->serial.clear_calls();

    c->Command_comm_defaults->click();

    QCOMPARE(c->Combo_comm_number->currentText(), QStringLiteral("1"));
    QCOMPARE(c->Text_line_settings->text(), QStringLiteral("4800,e,8,1"));
    QCOMPARE(w.comm().comm_number_text, QStringLiteral("1"));
    QCOMPARE(w.comm().line_settings_text, QStringLiteral("4800,e,8,1"));
    QCOMPARE(c->Text_local_ip->text(), QStringLiteral("127.0.0.7"));
    QCOMPARE(w.comm().local_ip_text, QStringLiteral("127.0.0.7"));
    const QStringList calls = f_->serial.calls();
    // Keeps the start position of mid() from going negative. Only the last four calls are fixed:
    // the port is closed first, gets its line settings and number while closed, and is opened
    // last.
    QVERIFY(calls.size() >= 4);
    QCOMPARE(calls.mid(calls.size() - 4),
             (QStringList{"close", "set_line_settings 4800,e,8,1", "set_port_number 1", "open"}));
    QVERIFY(f_->serial.is_open());
}

void test_window_meters::value_replies_show_in_the_table()
{
    auto& w = start_with(1);
    f_->monotonic.advance(0.21f);
    w.Timer_serial_Timer(); // asks for index 0, code 1
    // Stopped by hand so that the check further down means something: the timer can only be active
    // again because the reply started it.
    ui(w).Timer_update_log->stop();

    // The fed frame is 2E 0A FE 04 7F 00 00 05 50 7E 76. Its digits 000550 with 7E as the last
    // byte mean 550 x 10^-2. The cell pads the whole part to two digits, hence 05.50.
    f_->serial.feed_input(value_reply(5, 1, QByteArray::fromHex("0005507E"))); // 5.50
    // Taken as it arrives: the reply is awaited.
    QCOMPARE(cell(w, 0), QStringLiteral("05.50"));
    const std::size_t requests = f_->serial.written().size();
    w.Timer_serial_Timer();
    QCOMPARE(f_->serial.written().size(), requests); // the next request waits for its time
    QCOMPARE(cell(w, 0), QStringLiteral("05.50"));
    QCOMPARE(w.catalogue()[0].current_value, 5.5f);
    QCOMPARE(w.catalogue()[0].updated_at, f_->monotonic.seconds());
    QVERIFY(ui(w).Timer_update_log->isActive());

    f_->monotonic.advance(0.21f);
    w.Timer_serial_Timer(); // index 1, code 2
    // Arriving in two pieces; 230456 x 10^-3.
    const QByteArray reply = value_reply(5, 2, QByteArray::fromHex("2304567D"));
    f_->serial.feed_input(reply.left(5));
    w.Timer_serial_Timer();
    QCOMPARE(cell(w, 1), QStringLiteral("???"));
    f_->serial.feed_input(reply.mid(5));
    w.Timer_serial_Timer();
    QCOMPARE(cell(w, 1), QStringLiteral("230.46"));

    // A reply from another address is not taken.
    f_->monotonic.advance(0.21f);
    w.Timer_serial_Timer(); // index 2, code 3
    // Code 3 is the one being waited for and the checksum is right, so the address byte is the
    // only thing that can rule this reply out.
    f_->serial.feed_input(value_reply(6, 3, QByteArray::fromHex("0001007E")));
    w.Timer_serial_Timer();
    QCOMPARE(cell(w, 2), QStringLiteral("???"));
}

void test_window_meters::scan_identifies_one_address_a_second()
{
    auto& w = f_->start();
    auto* c = ui(w).comm_screen;
    w.Command_autoscan_serial_Click();
    QCOMPARE(w.com_mode(), 1);
    QVERIFY(ui(w).Timer_serial->isActive());
    QVERIFY(!c->ProgressBar_set_scan->isHidden());
    QCOMPARE(c->ProgressBar_set_scan->value(), 0);
    QCOMPARE(c->Label_progressbar->text(), QStringLiteral("0"));

    // The count before the scan is the base for what follows, so the loop does not depend on
    // whether anything was sent at start-up.
    const std::size_t first = f_->serial.written().size();
    for (int address = 1; address <= 93; ++address) {
        // Just over a second, so each pass lets exactly one address go out. The bar is already one
        // ahead after the request: 2 after address 1, and 94 after address 93.
        f_->monotonic.advance(1.01f);
        w.Timer_serial_Timer();
        QCOMPARE(f_->serial.written().size(), first + static_cast<std::size_t>(address));
        QCOMPARE(f_->serial.written().back(), identify_frame(address));
        QCOMPARE(c->ProgressBar_set_scan->value(), address + 1);
        QCOMPARE(c->Label_progressbar->text(), QString::number(address + 1));
        if (address == 1) {
            // A two-channel meter answers at 1: both halves are listed.
            f_->serial.feed_input(sealed(bytes({wire_address(1), 5, 0xEA, 11, 1})));
            QCOMPARE(f_->meters_as_text(),
                     (QStringList{"(none)|0|(none)", "1|1|1-Zarvik-S2A", "1|2|1-Zarvik-S2B"}));
        }
        if (address == 3) {
            // Half a second later: nothing.
            f_->monotonic.advance(0.5f);
            w.Timer_serial_Timer();
            QCOMPARE(f_->serial.written().size(), first + 3);
        }
    }
    // Checks the first frame against fixed bytes. The loop compares with identify_frame, which
    // could share a mistake with the code it tests; these bytes could not.
    QCOMPARE(f_->serial.written().at(first), QByteArray::fromHex("000E03EA07"));
    // The step past 93 sends nothing and ends the scan.
    f_->monotonic.advance(1.01f);
    w.Timer_serial_Timer();
    QCOMPARE(f_->serial.written().size(), first + 93);
    QCOMPARE(w.com_mode(), 0);
    QVERIFY(!ui(w).Timer_serial->isActive());
    // A scan that went through every address leaves the bar at its end and says what it found.
    QCOMPARE(c->ProgressBar_set_scan->value(), c->ProgressBar_set_scan->maximum());
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("Label_status_result"))->text(),
             QStringLiteral("Scan finished: 1 meter answered, 1 new"));
    QVERIFY(f_->messages.texts.isEmpty());

    // Closing stores what the scan found, in list order, with no row selected.
    w.close();
    const QList<QByteArray> lines = f_->read_file(f_->settings_path()).split('\n');
    QCOMPARE(lines.size(), 17); // 14 lines, 2 records, the piece after the last line end
    QCOMPARE(lines.at(12), QByteArray(" 2             0 \r"));
    QCOMPARE(lines.at(14), QByteArray("1,  1, 1-Zarvik-S2A\r"));
    QCOMPARE(lines.at(15), QByteArray("1,  2, 1-Zarvik-S2B\r"));
}

void test_window_meters::scan_on_a_port_that_cannot_open()
{
    auto& w = f_->start();
    // Set after the start, so that only the scan meets the failing port and the single message
    // expected below belongs to it.
    f_->serial.set_open_fails(true);
    w.Command_autoscan_serial_Click();
    f_->monotonic.advance(1.01f);
    w.Timer_serial_Timer();

    QCOMPARE(f_->messages.texts, QStringList{"Wrong comm setting.  re-enter the comm settings!"});
    QCOMPARE(w.com_mode(), 0);
    QVERIFY(!ui(w).Timer_serial->isActive());
    QVERIFY(ui(w).comm_screen->ProgressBar_set_scan->isHidden());
    QVERIFY(ui(w).comm_screen->Label_progressbar->isHidden());
    QVERIFY(f_->serial.written().empty());
    // Nothing more happens on later ticks.
    f_->monotonic.advance(1.01f);
    w.Timer_serial_Timer();
    QCOMPARE(f_->messages.texts.size(), 1);
}

void test_window_meters::table_value_text_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("point");
    QTest::addColumn<QString>("comma");
    QTest::newRow("230.456") << 230.456f << "230.46" << "230,46";
    QTest::newRow("5.5") << 5.5f << "05.50" << "05,50";
    QTest::newRow("0") << 0.0f << "00.00" << "00,00";
    QTest::newRow("12345.6") << 12345.6f << "12345.60" << "12345,60";
    // The sign does not count towards the two digits of the whole part, so -3.2 is padded to
    // -03.20.
    QTest::newRow("-3.2") << -3.2f << "-03.20" << "-03,20";
    // Rounds to zero, and the sign has to go with it: the cell shows 00.00 and not -00.00.
    QTest::newRow("tiny negative") << -0.001f << "00.00" << "00,00";
    QTest::newRow("1234567 no grouping") << 1234567.0f << "1234567.00" << "1234567,00";
    // The largest float below 10^9, since floats of this size are 64 apart. The text is 12
    // characters long, as is the negative one in the next row, where a minus takes the place of
    // one digit.
    QTest::newRow("widest plain") << 999999936.0f << "999999936.00" << "999999936,00";
    QTest::newRow("widest plain negative") << -99999992.0f << "-99999992.00" << "-99999992,00";
    // 0.125 has an exact binary form and so lies truly halfway between 0.12 and 0.13. The same
    // holds for the two larger ties below, while 2.675 is stored slightly too low and goes down to
    // 2.67.
    QTest::newRow("a tie, away from zero") << 0.125f << "00.13" << "00,13";
    QTest::newRow("a tie, large") << 583459.625f << "583459.63" << "583459,63";
    QTest::newRow("a tie, negative") << -403270.625f << "-403270.63" << "-403270,63";
    QTest::newRow("just under a tie") << 2.675f << "02.67" << "02,67";
    // Written out with two decimals this would take 24 characters, so the exponent form is used
    // instead. It keeps two decimals and follows the locale's decimal sign.
    QTest::newRow("1e20 too wide") << 1e20f << "1.00E+20" << "1,00E+20";
    QTest::newRow("-1e9 too wide") << -1e9f << "-1.00E+09" << "-1,00E+09";
    QTest::newRow("largest float") << std::numeric_limits<float>::max() << "3.40E+38" << "3,40E+38";
    QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << "???" << "???";
    QTest::newRow("+inf") << std::numeric_limits<float>::infinity() << "???" << "???";
    QTest::newRow("-inf") << -std::numeric_limits<float>::infinity() << "???" << "???";
}

void test_window_meters::table_value_text()
{
    QFETCH(float, value);
    QFETCH(QString, point);
    QFETCH(QString, comma);
    QCOMPARE(format_table_value(value, QLocale::c()), point);
    QCOMPARE(format_table_value(value, QLocale(QLocale::German, QLocale::Germany)), comma);

    // Every text fits the narrowest cell whole.
    auto& w = f_->start();
    QLabel* cell = ui(w).table->lblData[0];
    // Measures with the label's own font, so a larger font or a narrower cell makes this fail
    // before the user sees a text cut off.
    QVERIFY2(cell->fontMetrics().horizontalAdvance(point) <= cell->width(), qPrintable(point));
}

void test_window_meters::lan_meter_values()
{
    auto& w = start_with(4);
    QCOMPARE(w.current_meter().IDP, QStringLiteral("127.0.0.20"));
    QVERIFY(ui(w).Timer_ethernet->isActive());

    w.Timer_ethernet_Timer();
    QCOMPARE(f_->udp.sent().size(), std::size_t{1});
    QCOMPARE(f_->udp.sent().back().host, QStringLiteral("127.0.0.20"));
    QCOMPARE(f_->udp.sent().back().port, quint16{28674});
    QCOMPARE(f_->udp.sent().back().data.size(), 1328);

    // Index 0 and index 9 get recognisable values and each other index gets its own number, so a
    // value put into the wrong cell is noticed.
    const QByteArray reply = lan_values_reply([](int i) { return i == 0 ? 230.5f : i == 9 ? 1500.0f : float(i); });
    f_->udp.inject_datagram(reply, QStringLiteral("127.0.0.21"), 28674);
    for (int i = 0; i < 40; ++i)
        QCOMPARE(cell(w, i), QStringLiteral("???"));

    f_->udp.inject_datagram(reply, QStringLiteral("127.0.0.20"), 28674);
    QCOMPARE(cell(w, 0), QStringLiteral("230.50"));
    QCOMPARE(cell(w, 1), QStringLiteral("01.00"));
    QCOMPARE(cell(w, 9), QStringLiteral("01.50")); // kW: 1500 W
    // Some values are scaled for display: the 39 sent is shown as 0.039, rounded to 00.04, whereas
    // the 1 in cell 1 stays 01.00.
    QCOMPARE(cell(w, 39), QStringLiteral("00.04"));
    for (int i = 0; i < 40; ++i)
        QCOMPARE(w.catalogue()[static_cast<std::size_t>(i)].updated_at, f_->monotonic.seconds());
    // The datagram from the other host has been read and dropped too, so it cannot sit in the
    // queue in front of later replies.
    QCOMPARE(f_->udp.pending_count(), std::size_t{0});

    // No LAN requests while the communication screen shows.
    w.show_set_com();
    w.Timer_ethernet_Timer();
    QCOMPARE(f_->udp.sent().size(), std::size_t{1});
}

void test_window_meters::a_full_list_is_told_once_and_reads_back()
{
    auto& w = f_->start();
    for (int i = 0; i < max_meters - 1; ++i)
        w.form_meter_list_add(QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250 + 1), QStringLiteral("m%1").arg(i),
                              4);
    QVERIFY(f_->messages.texts.isEmpty());

    // A scan that reaches the limit: a two-channel meter gets both halves or
    // neither, and the refusal is told once, not once per reply.
    w.form_meter_list_add(QStringLiteral("7"), QStringLiteral("7-Zarvik-S2A"), 1);
    w.form_meter_list_add(QStringLiteral("7"), QStringLiteral("7-Zarvik-S2B"), 2);
    w.form_meter_list_add(QStringLiteral("5"), QStringLiteral("5-Zarvik-S1"), 0);
    w.form_meter_list_add(QStringLiteral("6"), QStringLiteral("6-Zarvik-S1"), 0);
    QCOMPARE(f_->messages.texts, QStringList{list_full_message});
    // The placeholder is part of meters() but does not count towards the limit, hence the 1 taken
    // off.
    QCOMPARE(static_cast<int>(w.meters().size()) - 1, max_meters);
    QCOMPARE(w.meters().back().Desc, QStringLiteral("5-Zarvik-S1"));

    // Apply refuses the 1001st with the message.
    ui(w).comm_screen->Text_comunication_phisical->setText(QStringLiteral("8"));
    ui(w).comm_screen->Combo_comunication_type->setEditText(QStringLiteral("Zarvik-S1"));
    // An Apply by the user is answered each time, so the same message appears a second time
    // although the earlier refusals had already given it.
    ui(w).comm_screen->Command_comunication_apply->click();
    QCOMPARE(f_->messages.texts, (QStringList{list_full_message, list_full_message}));
    QCOMPARE(static_cast<int>(w.meters().size()) - 1, max_meters);

    // What is written reads back whole.
    w.close();
    // The first window is destroyed before the second one starts. The list checked below can then
    // come only from the file that close() wrote.
    f_->window.reset();
    auto& again = f_->start();
    QCOMPARE(static_cast<int>(again.meters().size()) - 1, max_meters);
    QVERIFY(!QFile::exists(f_->settings_path() + QStringLiteral(".bak")));
}

// Makes the application object that widgets need and runs the slots. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header; without
// it the link would fail.
QTEST_MAIN(test_window_meters)
#include "test_window_meters.moc"
