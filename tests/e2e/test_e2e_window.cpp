// SPDX-License-Identifier: GPL-3.0-or-later
// The real main window, real clocks, the real serial port on the simulated
// bus's pseudo-terminal and the real UDP endpoint against simulated LAN
// meters on loopback, driven through its event loop.
// The cases wait in real time: the pacing under test is the program's own
// (a request every 0.2 s, so a round of 40 values takes 8 s; a scan step a
// second; a LAN request every 0.5 s). Each case is a ctest entry of its own,
// so they run side by side.
#include "comm/port/qt_serial_port.h"
#include "comm/port/serial_device.h"
#include "display/comm_settings_screen.h"
#include "display/meter_clock_screen.h"
#include "display/values_table_screen.h"
#include "e2e/window_on_ports.h"
#include "fakes/fake_platform.h"
#include "fakes/free_loopback_addresses.h"
#include "fakes/quantity_table.h"
#include "meters/settings_file.h"
#include "sim_frame_codec.h"
#include "sim_lan_meters.h"
#include "sim_serial_bus.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QProgressBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

const QDateTime frozen(QDate(2026, 12, 20), QTime(14, 5, 31));
constexpr int round_ms = 20000; // one polling round is 8 s; slow machines get slack
constexpr int second_channel = 2000;

constexpr std::uint8_t identify_command = 0xEA;
constexpr std::uint8_t read_command = 0xFE;
constexpr std::uint8_t value_subcommand = 0x04;

std::uint8_t byte_at(const QByteArray& bytes, int offset)
{
    return static_cast<std::uint8_t>(bytes[offset]);
}

// Bus address of a request frame, for the addresses below 32 the tests use
// (the address byte keeps only the address modulo 32).
int request_address(const QByteArray& frame)
{
    return ((byte_at(frame, 1) - 6) & 0xFF) / 8;
}

bool is_identify(const QByteArray& frame)
{
    return frame.size() == 5 && byte_at(frame, 3) == identify_command;
}

// The request code of a read-value frame, -1 for other frames.
int value_request_code(const QByteArray& frame)
{
    if (frame.size() != 8 || byte_at(frame, 3) != read_command || byte_at(frame, 4) != value_subcommand)
        return -1;
    return sim_request_code_from_echo(byte_at(frame, 5), byte_at(frame, 6));
}

// The tests' own table of the quantities, not the program's.
int catalogue_code(std::size_t index)
{
    return test_quantities::request_codes[index];
}

using test_quantities::shown_text;

// What a settings file holds, read back through the program's own reader.
class recorded_settings final : public settings_target {
public:
    meter_list meters;
    QString local_ip, comm_number, line_settings;
    bool trend = false;

    bool apply_log_directory(const QString&) override { return true; }
    void apply_log_interval_text(const QString&) override {}
    void apply_log_unit_seconds(bool) override {}
    void apply_local_ip(const QString& text) override { local_ip = text; }
    void apply_comm_number(const QString& text) override { comm_number = text; }
    void apply_line_settings(const QString& text) override { line_settings = text; }
    void apply_trend_showing(bool showing) override { trend = showing; }
    void apply_view_flag(int, bool) override {}
    bool apply_slider(int, int) override { return true; }
    void add_meter(const meter_entry& meter) override { meters.push_back(meter); }
    QString default_log_directory() const override { return {}; }
};

// One request as the simulated bus saw it.
struct bus_request {
    int address = 0;
    bool identify = false;
    int code = -1; // read-value requests only
    qint64 at_ms = 0;
    int cells_filled = 0; // value cells showing a number at that moment
    int progress = -1;    // scan progress bar at that moment
    QString progress_label;
};

// The LAN meter's address is the test's own (see init()).
meter_list meters_with_lan_meter_at(const QString& lan_meter)
{
    return {
        meter_entry{0, QStringLiteral("(none)"), QStringLiteral("(none)")},
        meter_entry{0, QStringLiteral("5-Zarvik-S1"), QStringLiteral("5")},
        meter_entry{1, QStringLiteral("7-Zarvik-S2A"), QStringLiteral("7")},
        meter_entry{2, QStringLiteral("7-Zarvik-S2B"), QStringLiteral("7")},
        meter_entry{3, QStringLiteral("12-Zarvik-N4"), QStringLiteral("12")},
        meter_entry{4, lan_meter + QStringLiteral("-Zarvik-N4"), lan_meter},
    };
}
constexpr int row_none = 0, row_s1 = 1, row_s2a = 2, row_s2b = 3, row_lan = 5;

} // namespace

class test_e2e_window : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void selected_serial_meter_fills_the_table_in_one_round_data();
    void selected_serial_meter_fills_the_table_in_one_round();
    void serial_scan_asks_each_address_and_lists_what_answers();
    void selected_lan_meter_fills_the_table_from_one_reply();
    void screen_switches_start_and_stop_the_timers();
    void closing_the_window_writes_the_settings_file();

private:
    // Starts the bus (and the LAN meters when asked), writes meters.txt and
    // opens the window on them. Check QTest::currentTestFailed() after it:
    // a port already taken ends the case.
    void start(const meter_list& meters, int active_row, const sim_serial_options& bus_options = frozen_bus(),
               bool with_lan = false);
    static sim_serial_options frozen_bus();

    QStringList cells() const;
    int cells_filled() const;
    bool all_cells_filled() const { return cells_filled() == int(test_quantities::count); }
    QStringList expected_serial_cells(int address, int code_offset) const;
    QStringList expected_lan_cells() const;
    void select_row(int row);
    // Runs `action` once, right after the bus has taken the next request for
    // which `wanted` holds, so that no other request of the reader is on its
    // way when the action runs.
    void on_next_request(std::function<bool(const bus_request&)> wanted, std::function<void()> action);
    QList<bus_request> requests_since(qsizetype first) const { return requests_.mid(first); }
    QString settings_path() const { return rig_.settings_path(); }

    QString lan_meter_;
    meter_list the_meters_;
    window_on_ports rig_;
    std::unique_ptr<sim_serial_bus> bus_;
    std::unique_ptr<sim_lan_meters> lan_;

    QElapsedTimer since_start_;
    QList<bus_request> requests_;
    std::function<bool(const bus_request&)> trigger_wanted_;
    std::function<void()> trigger_action_;
};

sim_serial_options test_e2e_window::frozen_bus()
{
    sim_serial_options options;
    options.freeze_at = frozen;
    options.clock_start = frozen;
    return options;
}

void test_e2e_window::init()
{
    // An address nobody holds, so that a demo or another run of this test
    // beside this one cannot answer in its place.
    const QHostAddress lan = free_loopback_block();
    QVERIFY(!lan.isNull());
    lan_meter_ = lan.toString();
    the_meters_ = meters_with_lan_meter_at(lan_meter_);
    QVERIFY(rig_.make_folder());
    requests_.clear();
    trigger_wanted_ = nullptr;
    trigger_action_ = nullptr;
}

void test_e2e_window::cleanup()
{
    trigger_action_ = nullptr;
    rig_.close();
    lan_.reset();
    bus_.reset();
    QVERIFY2(rig_.messages().isEmpty(), qPrintable(rig_.messages().join(QStringLiteral(" | "))));
    rig_.remove_folder();
}

void test_e2e_window::start(const meter_list& meters, int active_row, const sim_serial_options& bus_options,
                            bool with_lan)
{
    bus_ = std::make_unique<sim_serial_bus>(bus_options);
    QVERIFY2(bus_->start(), qPrintable(bus_->error_string()));
    since_start_.start();
    const auto record = [this](int address, const QByteArray& frame) {
        bus_request r;
        r.address = address;
        r.identify = is_identify(frame);
        r.code = value_request_code(frame);
        r.at_ms = since_start_.elapsed();
        if (rig_.has_window()) {
            r.cells_filled = cells_filled();
            r.progress = ui(rig_.window()).comm_screen->ProgressBar_set_scan->value();
            r.progress_label = ui(rig_.window()).comm_screen->Label_progressbar->text();
        }
        requests_.append(r);
        if (trigger_action_ && trigger_wanted_(r)) {
            const auto action = std::move(trigger_action_);
            trigger_action_ = nullptr;
            action();
        }
    };
    connect(bus_.get(), &sim_serial_bus::request_answered, this,
            [record](int address, const QByteArray& frame, const QByteArray&) { record(address, frame); });
    connect(bus_.get(), &sim_serial_bus::request_ignored, this,
            [record](const QByteArray& frame) { record(request_address(frame), frame); });

    if (with_lan) {
        sim_lan_options options;
        options.first_address = QHostAddress(lan_meter_);
        options.freeze_at = frozen;
        options.clock_start = frozen;
        lan_ = std::make_unique<sim_lan_meters>(options);
        QVERIFY2(lan_->start(), qPrintable(lan_->error_string()));
    }

    // Port 1 is the simulated bus.
    set_serial_device_for_port(1, bus_->device_path(), &rig_.store());
    rig_.store().sync();
    QVERIFY(rig_.write_meters(meters, active_row));
    rig_.make_serial<qt_serial_port>();
    rig_.open_window();
}

QStringList test_e2e_window::cells() const
{
    return rig_.cells();
}

int test_e2e_window::cells_filled() const
{
    int filled = 0;
    for (const auto* cell : ui(rig_.window()).table->lblData)
        filled += cell->text() != QStringLiteral("???") ? 1 : 0;
    return filled;
}

QStringList test_e2e_window::expected_serial_cells(int address, int code_offset) const
{
    QStringList texts;
    for (std::size_t i = 0; i < test_quantities::count; ++i) {
        const auto sent = bus_->sent_value(address, catalogue_code(i) + code_offset);
        texts << (sent ? shown_text(i, static_cast<float>(*sent)) : QStringLiteral("no value sent"));
    }
    return texts;
}

QStringList test_e2e_window::expected_lan_cells() const
{
    QStringList texts;
    const auto values = lan_->values(QHostAddress(lan_meter_));
    for (std::size_t i = 0; i < test_quantities::count; ++i)
        texts << (values ? shown_text(i, (*values)[i]) : QStringLiteral("no value sent"));
    return texts;
}

void test_e2e_window::select_row(int row)
{
    // As a click does: the selection changes and the list's action runs.
    ui(rig_.window()).List_zarviks->setCurrentRow(row);
}

void test_e2e_window::on_next_request(std::function<bool(const bus_request&)> wanted, std::function<void()> action)
{
    trigger_wanted_ = std::move(wanted);
    trigger_action_ = std::move(action);
}

void test_e2e_window::selected_serial_meter_fills_the_table_in_one_round_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("code_offset");
    QTest::newRow("S1 at 5") << row_s1 << 5 << 0;
    QTest::newRow("channel A at 7") << row_s2a << 7 << 0;
    QTest::newRow("channel B at 7") << row_s2b << 7 << second_channel;
    QTest::newRow("serial N4 at 12") << 4 << 12 << 0;
}

void test_e2e_window::selected_serial_meter_fills_the_table_in_one_round()
{
    QFETCH(int, row);
    QFETCH(int, address);
    QFETCH(int, code_offset);
    start(the_meters_, row_none);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(rig_.window().com_mode(), com_mode_idle);
    // A polled placeholder would have had its first request by now.
    QTest::qWait(300);
    QVERIFY2(requests_.isEmpty(), "the placeholder was polled");

    select_row(row);
    QCOMPARE(rig_.window().current_meter(), the_meters_[std::size_t(row)]);
    QCOMPARE(rig_.window().com_mode(), com_mode_polling);
    QCOMPARE(cells_filled(), 0);

    // The reply to the last request of the round is in before the next
    // round begins.
    QTRY_VERIFY_WITH_TIMEOUT(requests_.size() > int(test_quantities::count), round_ms + 2000);
    QVERIFY(all_cells_filled());
    QCOMPARE(cells(), expected_serial_cells(address, code_offset));

    // One quantity per request in catalogue order, each reply shown before
    // the next request goes out.
    for (int k = 0; k <= int(test_quantities::count); ++k) {
        const bus_request& r = requests_[k];
        QCOMPARE(r.address, address);
        QCOMPARE(r.code, catalogue_code(std::size_t(k) % test_quantities::count) + code_offset);
        QCOMPARE(r.cells_filled, k);
    }

    if (row == row_s2b) {
        // Channel B is a meter of its own: its currents are not channel A's.
        const QStringList a = expected_serial_cells(address, 0);
        const QStringList shown = cells();
        for (const int current : {6, 7, 8})
            QVERIFY2(shown[current] != a[current], qPrintable(shown[current]));
    }
}

void test_e2e_window::serial_scan_asks_each_address_and_lists_what_answers()
{
    sim_serial_options low = frozen_bus();
    low.s1_address = 2;
    low.s2_address = 3;
    low.n4_address = 4;
    start(meter_list{the_meters_[0]}, row_none, low);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(rig_.window().current_screen(), int(screen_set_com));
    QCOMPARE(rig_.window().com_mode(), com_mode_idle);

    comm_settings_screen& screen = *ui(rig_.window()).comm_screen;
    QVERIFY(!screen.ProgressBar_set_scan->isVisible());
    screen.Command_autoscan_serial->click();
    QCOMPARE(rig_.window().com_mode(), com_mode_scanning);
    QVERIFY(ui(rig_.window()).Timer_serial->isActive());
    QVERIFY(screen.ProgressBar_set_scan->isVisible());
    QCOMPARE(screen.ProgressBar_set_scan->value(), 0);
    QCOMPARE(screen.Label_progressbar->text(), QStringLiteral("0"));

    // Addresses 1 to 5: the three meters and one empty address on either side.
    constexpr int watched = 5;
    QTRY_VERIFY_WITH_TIMEOUT(requests_.size() >= watched, watched * 1000 + 15000);
    // The reply of the last meter found is taken well before the next second.
    QTRY_COMPARE_WITH_TIMEOUT(int(rig_.window().meters().size()), 5, 3000);
    screen.Command_autoscan_stop->click();

    for (int k = 0; k < watched; ++k) {
        const bus_request& r = requests_[k];
        const int address = k + 1;
        QVERIFY(r.identify);
        QCOMPARE(r.address, address);
        QCOMPARE(r.progress, address + 1);
        QCOMPARE(r.progress_label, QString::number(address + 1));
        if (k > 0) {
            // Paced by the clock, one address a second (pty delivery may
            // shorten a gap by a few milliseconds).
            const qint64 gap = r.at_ms - requests_[k - 1].at_ms;
            QVERIFY2(gap >= 900, qPrintable(QStringLiteral("address %1 after %2 ms").arg(address).arg(gap)));
        }
    }

    const meter_list found{
        the_meters_[0],
        meter_entry{0, QStringLiteral("2-Zarvik-S1"), QStringLiteral("2")},
        meter_entry{1, QStringLiteral("3-Zarvik-S2A"), QStringLiteral("3")},
        meter_entry{2, QStringLiteral("3-Zarvik-S2B"), QStringLiteral("3")},
        meter_entry{3, QStringLiteral("4-Zarvik-N4"), QStringLiteral("4")},
    };
    QCOMPARE(rig_.window().meters(), found);
    QStringList rows;
    for (int i = 0; i < ui(rig_.window()).List_zarviks->count(); ++i)
        rows << ui(rig_.window()).List_zarviks->item(i)->text();
    QCOMPARE(rows, (QStringList{"(none)", "2-Zarvik-S1", "3-Zarvik-S2A", "3-Zarvik-S2B", "4-Zarvik-N4"}));
    // A scan fills the list; it selects nothing.
    QCOMPARE(rig_.window().current_meter(), the_meters_[0]);

    // Stopped: the bar is gone and the bus hears nothing more.
    QCOMPARE(rig_.window().com_mode(), com_mode_idle);
    QVERIFY(!ui(rig_.window()).Timer_serial->isActive());
    QVERIFY(!screen.ProgressBar_set_scan->isVisible());
    QCOMPARE(screen.ProgressBar_set_scan->value(), 0);
    QCOMPARE(screen.Label_progressbar->text(), QString());
    const qsizetype heard = requests_.size();
    // The next scan step would have been due within a second.
    QTest::qWait(1500);
    QCOMPARE(requests_.size(), heard);
}

void test_e2e_window::selected_lan_meter_fills_the_table_from_one_reply()
{
    start(the_meters_, row_s1, frozen_bus(), true);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(ui(rig_.window()).Timer_serial->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!requests_.isEmpty(), 5000);

    // The first values reply the window takes: all 40 cells at once.
    QSignalSpy answered(lan_.get(), &sim_lan_meters::request_answered);
    QStringList after_first_reply;
    int arrivals = 0;
    const QObject watching;
    // Runs after the window has taken the datagram.
    connect(&rig_.udp(), &udp_endpoint::data_arrival, &watching, [&] {
        if (++arrivals == 1)
            after_first_reply = cells();
    });

    select_row(row_lan);
    QCOMPARE(rig_.window().current_meter(), the_meters_[row_lan]);
    QCOMPARE(cells_filled(), 0);
    QVERIFY(!ui(rig_.window()).Timer_serial->isActive());
    QVERIFY(ui(rig_.window()).Timer_ethernet->isActive());
    const qsizetype serial_requests = requests_.size();

    QTRY_VERIFY_WITH_TIMEOUT(arrivals >= 1, 10000);
    QCOMPARE(after_first_reply, expected_lan_cells());
    QVERIFY(!answered.isEmpty());
    QCOMPARE(answered.first().at(0).value<QHostAddress>(), QHostAddress(lan_meter_));

    // The serial bus is left alone meanwhile (one request may have been on
    // its way at the switch).
    QVERIFY(requests_.size() <= serial_requests + 1);

    // No LAN requests while the communication settings show; they resume on
    // the table.
    ui(rig_.window()).menuitem_set_comunication->trigger();
    QVERIFY(ui(rig_.window()).Timer_ethernet->isActive());
    QTest::qWait(300);
    answered.clear();
    // Two LAN request periods.
    QTest::qWait(1100);
    QCOMPARE(answered.size(), 0);
    ui(rig_.window()).menuitme_table->trigger();
    QCOMPARE(cells_filled(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(answered.size() >= 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(cells(), expected_lan_cells(), 5000);
    QVERIFY(requests_.size() <= serial_requests + 1);
}

void test_e2e_window::screen_switches_start_and_stop_the_timers()
{
    start(the_meters_, row_s1);
    if (QTest::currentTestFailed())
        return;
    Form_main_window& w = rig_.window();
    QCOMPARE(w.current_screen(), int(screen_table));
    QCOMPARE(w.com_mode(), com_mode_polling);
    QVERIFY(ui(w).Timer_serial->isActive());
    QVERIFY(!ui(w).Timer_ethernet->isActive());
    QVERIFY(ui(w).Timer_update_log->isActive());
    QVERIFY(!ui(w).Timer_get_time->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(requests_.size() >= 3, 10000);

    // The communication settings: the log timer stops, polling goes on.
    ui(w).menuitem_set_comunication->trigger();
    QCOMPARE(w.current_screen(), int(screen_set_com));
    QVERIFY(!ui(w).Timer_update_log->isActive());
    QVERIFY(!ui(w).Timer_get_time->isActive());
    QVERIFY(ui(w).Timer_serial->isActive());
    QCOMPARE(w.com_mode(), com_mode_polling);
    qsizetype heard = requests_.size();
    QTRY_VERIFY_WITH_TIMEOUT(requests_.size() >= heard + 3, 10000);
    // Each arriving value starts the log timer again.
    QTRY_VERIFY_WITH_TIMEOUT(ui(w).Timer_update_log->isActive(), 5000);

    // The time screen: the PC's clock is read every second, polling goes on.
    for (auto* box : ui(w).clock_screen->Text_time_locale)
        box->clear();
    ui(w).menuitem_set_time->trigger();
    QCOMPARE(w.current_screen(), int(screen_set_time));
    QVERIFY(!ui(w).Timer_update_log->isActive());
    QVERIFY(ui(w).Timer_get_time->isActive());
    QVERIFY(ui(w).Timer_serial->isActive());
    QCOMPARE(w.com_mode(), com_mode_polling);
    QTRY_VERIFY_WITH_TIMEOUT(!ui(w).clock_screen->Text_time_locale[5]->text().isEmpty(), 5000);
    for (int i = 0; i < 6; ++i) {
        bool number = false;
        ui(w).clock_screen->Text_time_locale[std::size_t(i)]->text().toInt(&number);
        QVERIFY2(number, qPrintable(QStringLiteral("clock box %1").arg(i)));
    }
    heard = requests_.size();
    QTRY_VERIFY_WITH_TIMEOUT(requests_.size() >= heard + 3, 10000);

    // Back to the table, chosen between two requests: the cells start over
    // and polling goes on with the quantity after the last one asked.
    bool switched = false;
    qsizetype switched_at = 0;
    std::size_t next_index = 0;
    on_next_request(
        [&](const bus_request& r) {
            for (std::size_t i = 0; i < test_quantities::count; ++i) {
                if (r.code == catalogue_code(i))
                    next_index = (i + 1) % test_quantities::count;
            }
            return r.code >= 0;
        },
        [&] {
            ui(w).menuitme_table->trigger();
            switched = true;
            switched_at = requests_.size();
            QCOMPARE(w.current_screen(), int(screen_table));
            QCOMPARE(cells_filled(), 0);
            QCOMPARE(w.polling().poll_index, int(next_index));
            QCOMPARE(w.com_mode(), com_mode_polling);
            QVERIFY(!ui(w).Timer_get_time->isActive());
            QVERIFY(ui(w).Timer_update_log->isActive());
            QVERIFY(ui(w).Timer_serial->isActive());
        });
    QTRY_VERIFY_WITH_TIMEOUT(switched && requests_.size() > switched_at, 10000);
    QCOMPARE(requests_[switched_at].code, catalogue_code(next_index));
    QCOMPARE(requests_[switched_at].address, 5);

    // A scan started from the communication settings is stopped by the
    // trend, which then polls the selected meter again where its round was.
    ui(w).Command_set_comunication->click();
    QCOMPARE(w.current_screen(), int(screen_set_com));
    ui(w).comm_screen->Command_autoscan_serial->click();
    const int place = w.polling().poll_index;
    QCOMPARE(w.com_mode(), com_mode_scanning);
    switched = false;
    on_next_request([](const bus_request& r) { return r.identify; },
                    [&] {
                        ui(w).menuitem_trend->trigger();
                        switched = true;
                        switched_at = requests_.size();
                        QCOMPARE(w.current_screen(), int(screen_trend));
                        QCOMPARE(w.com_mode(), com_mode_polling);
                        QCOMPARE(w.polling().poll_index, place);
                        QVERIFY(ui(w).Timer_serial->isActive());
                        QVERIFY(!ui(w).comm_screen->ProgressBar_set_scan->isVisibleTo(ui(w).comm_screen));
                        QCOMPARE(ui(w).comm_screen->ProgressBar_set_scan->value(), 0);
                        QCOMPARE(ui(w).comm_screen->Label_progressbar->text(), QString());
                    });
    QTRY_VERIFY_WITH_TIMEOUT(switched && requests_.size() > switched_at, 10000);
    QCOMPARE(requests_[switched_at - 1].address, 1);
    QVERIFY(!requests_[switched_at].identify);
    QCOMPARE(requests_[switched_at].code, catalogue_code(std::size_t(place)));

    // "Settings / Table" leads from any screen but the table to the table.
    ui(w).Command_set_comunication->click();
    QCOMPARE(w.current_screen(), int(screen_table));
    QCOMPARE(w.com_mode(), com_mode_polling);
    QTRY_VERIFY_WITH_TIMEOUT(all_cells_filled(), round_ms);
    QCOMPARE(cells(), expected_serial_cells(5, 0));
}

void test_e2e_window::closing_the_window_writes_the_settings_file()
{
    start(the_meters_, row_s1);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(!requests_.isEmpty(), 5000);
    select_row(row_s2b);
    ui(rig_.window()).menuitem_trend->trigger();
    QSignalSpy ended(&rig_.window(), &Form_main_window::program_ended);

    QVERIFY(rig_.window().close());
    QCOMPARE(ended.size(), 1);
    for (const QTimer* timer : {ui(rig_.window()).Timer_serial, ui(rig_.window()).Timer_ethernet, ui(rig_.window()).Timer_update_graph,
                                ui(rig_.window()).Timer_update_log, ui(rig_.window()).Timer_get_time})
        QVERIFY2(!timer->isActive(), qPrintable(timer->objectName()));

    recorded_settings file;
    const settings_read_result read = read_settings(settings_path(), file);
    QCOMPARE(read.result, settings_read_result::outcome::complete);
    QCOMPARE(read.active_index, row_s2b);
    QVERIFY(file.trend);
    QCOMPARE(file.meters, meter_list(the_meters_.begin() + 1, the_meters_.end()));
    QCOMPARE(file.local_ip, QStringLiteral("127.0.0.1"));
    QCOMPARE(file.comm_number, QStringLiteral("1"));
    QCOMPARE(file.line_settings, QStringLiteral("4800,e,8,1"));

    // Nothing is asked of the meters after that (one request may have been
    // on its way).
    QTest::qWait(300);
    const qsizetype heard = requests_.size();
    // Three request periods.
    QTest::qWait(600);
    QCOMPARE(requests_.size(), heard);
}

QTEST_MAIN(test_e2e_window)
#include "test_e2e_window.moc"
