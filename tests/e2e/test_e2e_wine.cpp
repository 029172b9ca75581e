// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows build's main window on its real ports, under Wine: the Win32
// serial port at \\.\COM1, which scripts/test-windows.sh maps to the pseudo-
// terminal of a Linux zarvik-sim, and the real UDP endpoint against that
// simulator's LAN meter. The simulator runs frozen; the values it sends are
// those of an in-process model with the same seed and moment.
// Without the simulator (ZARVIK_TEST_SIM_FROZEN unset) the cases skip.
#include "app/main_window.h"
#include "app/window_controls.h"
#include "base/system_clocks.h"
#include "base/wine.h"
#include "comm/parameter_catalogue.h"
#include "comm/port/qt_udp_endpoint.h"
#include "comm/port/serial_device.h"
#include "comm/port/serial_port_list.h"
#include "comm/port/win32_serial_port.h"
#include "display/values_table_screen.h"
#include "fakes/fake_platform.h"
#include "fakes/quantity_table.h"
#include "meters/settings_file.h"
#include "sim_lan_meters.h"
#include "sim_serial_bus.h"

#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

constexpr int round_ms = 30000; // a round of 40 values is 8 s; Wine gets slack

// The tests' own table of the quantities, not the program's.
int catalogue_code(std::size_t index)
{
    return test_quantities::request_codes[index];
}

using test_quantities::shown_text;

} // namespace

class test_e2e_wine : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void serial_meter_on_com1_fills_the_table();
    void lan_meter_fills_the_table();
    void the_port_list_has_com1();

private:
    void start(const meter_entry& meter);
    QStringList cells() const;

    // As the programs do: Wine's multimedia timer thread must not end
    // while the window's timers come and go.
    const wine_timer_thread_keeper wine_timers_;
    QDateTime frozen_;
    QString lan_meter_;
    std::unique_ptr<QTemporaryDir> root_;
    std::unique_ptr<QSettings> store_;
    system_monotonic_clock monotonic_;
    system_local_clock local_;
    recording_messages messages_;
    recording_desktop desktop_;
    no_dialogs dialogs_;
    std::unique_ptr<win32_serial_port> serial_;
    std::unique_ptr<qt_udp_endpoint> udp_;
    std::unique_ptr<Form_main_window> window_;
};

void test_e2e_wine::init()
{
    frozen_ = QDateTime::fromString(qEnvironmentVariable("ZARVIK_TEST_SIM_FROZEN"), Qt::ISODate);
    lan_meter_ = qEnvironmentVariable("ZARVIK_TEST_SIM_LAN");
    if (!frozen_.isValid())
        QSKIP("needs the simulator that scripts/test-windows.sh starts (ZARVIK_TEST_SIM_FROZEN)");
    root_ = std::make_unique<QTemporaryDir>();
    QVERIFY(root_->isValid());
    messages_.texts.clear();
}

void test_e2e_wine::cleanup()
{
    window_.reset();
    udp_.reset();
    serial_.reset();
    store_.reset();
    QVERIFY2(messages_.texts.isEmpty(), qPrintable(messages_.texts.join(QStringLiteral(" | "))));
    root_.reset();
}

void test_e2e_wine::start(const meter_entry& meter)
{
    // No SerialPorts entry: port 1 is COM1, as on any Windows machine.
    store_ = std::make_unique<QSettings>(root_->filePath(QStringLiteral("user.ini")), QSettings::IniFormat);
    settings_values values;
    values.log_directory = root_->path();
    values.local_ip = QStringLiteral("127.0.0.1");
    values.meters = {meter_entry{0, QStringLiteral("(none)"), QStringLiteral("(none)")}, meter};
    values.active_index = 1;
    QVERIFY(write_settings(root_->filePath(QStringLiteral("meters.txt")), values));

    QSettings* store = store_.get();
    serial_ = std::make_unique<win32_serial_port>([store](int number) { return serial_device_for_port(number, store); });
    udp_ = std::make_unique<qt_udp_endpoint>();
    udp_->set_reported_local_address(QStringLiteral("127.0.0.1"));

    platform_services platform;
    platform.monotonic = &monotonic_;
    platform.local = &local_;
    platform.messages = &messages_;
    platform.desktop = &desktop_;
    platform.dialogs = &dialogs_;
    platform.user_store = store;
    platform.serial = serial_.get();
    platform.udp = udp_.get();
    platform.program_folder = root_->path();
    platform.data_folder = root_->path();
    platform.discovery_address = QStringLiteral("127.255.255.255");
    window_ = std::make_unique<Form_main_window>(platform);
    window_->Form_Load();
    window_->show();
}

QStringList test_e2e_wine::cells() const
{
    QStringList texts;
    for (const auto* cell : ui(*window_).table->lblData)
        texts << cell->text();
    return texts;
}

void test_e2e_wine::serial_meter_on_com1_fills_the_table()
{
    sim_serial_options options;
    options.freeze_at = frozen_;
    options.clock_start = frozen_;
    const sim_serial_bus model(options, nullptr);
    QStringList expected;
    for (std::size_t i = 0; i < parameter_count; ++i)
        expected << shown_text(i, static_cast<float>(model.sent_value(5, catalogue_code(i)).value_or(-1)));

    start(meter_entry{0, QStringLiteral("5-Zarvik-S1"), QStringLiteral("5")});
    QCOMPARE(serial_->device_name(), QStringLiteral("COM1"));
    QTRY_VERIFY2(serial_->is_open(), qPrintable(serial_->error_text()));
    QTRY_COMPARE_WITH_TIMEOUT(cells(), expected, round_ms);
}

void test_e2e_wine::lan_meter_fills_the_table()
{
    if (lan_meter_.isEmpty())
        QSKIP("no LAN meter given (ZARVIK_TEST_SIM_LAN)");
    sim_lan_options options;
    options.count = 1;
    options.first_address = QHostAddress(lan_meter_);
    options.freeze_at = frozen_;
    options.clock_start = frozen_;
    const sim_lan_meters model(options);
    const auto sent = model.values(QHostAddress(lan_meter_));
    QVERIFY(sent);
    QStringList expected;
    for (std::size_t i = 0; i < parameter_count; ++i)
        expected << shown_text(i, (*sent)[i]);

    start(meter_entry{4, lan_meter_ + QStringLiteral("-Zarvik-N4"), lan_meter_});
    QTRY_COMPARE_WITH_TIMEOUT(cells(), expected, round_ms);
}

// The Device box lists the system's COM ports (Wine lists the ones it maps).
void test_e2e_wine::the_port_list_has_com1()
{
    QStringList listed;
    for (const serial_port_item& port : available_serial_ports())
        listed << port.system_path;
    QVERIFY2(listed.contains(QStringLiteral("COM1")), qPrintable(listed.join(u' ')));
    // COM2 before COM10, as a technician counts.
    QStringList sorted = listed;
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    QCOMPARE(listed, sorted);
}

QTEST_MAIN(test_e2e_wine)
#include "test_e2e_wine.moc"
