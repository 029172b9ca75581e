// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows build's main window on its real ports, under Wine: the Win32
// serial port at \\.\COM1, which scripts/test-windows.sh maps to the pseudo-
// terminal of a Linux zarvik-sim, and the real UDP endpoint against that
// simulator's LAN meter. The simulator runs frozen; the values it sends are
// those of an in-process model with the same seed and moment.
// Without the simulator (ZARVIK_TEST_SIM_FROZEN unset) the cases skip.
#include "base/wine.h"
#include "comm/port/serial_port_list.h"
#include "comm/port/win32_serial_port.h"
#include "display/values_table_screen.h"
#include "e2e/window_on_ports.h"
#include "fakes/quantity_table.h"
#include "sim_lan_meters.h"
#include "sim_serial_bus.h"

#include <QLocale>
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
    window_on_ports rig_;
    win32_serial_port* serial_ = nullptr;
};

void test_e2e_wine::init()
{
    frozen_ = QDateTime::fromString(qEnvironmentVariable("ZARVIK_TEST_SIM_FROZEN"), Qt::ISODate);
    lan_meter_ = qEnvironmentVariable("ZARVIK_TEST_SIM_LAN");
    if (!frozen_.isValid())
        QSKIP("needs the simulator that scripts/test-windows.sh starts (ZARVIK_TEST_SIM_FROZEN)");
    QVERIFY(rig_.make_folder());
}

void test_e2e_wine::cleanup()
{
    rig_.close();
    serial_ = nullptr;
    QVERIFY2(rig_.messages().isEmpty(), qPrintable(rig_.messages().join(QStringLiteral(" | "))));
    rig_.remove_folder();
}

void test_e2e_wine::start(const meter_entry& meter)
{
    // No SerialPorts entry: port 1 is COM1, as on any Windows machine.
    QVERIFY(rig_.write_meters({meter_entry{0, QStringLiteral("(none)"), QStringLiteral("(none)")}, meter}, 1));
    serial_ = &rig_.make_serial<win32_serial_port>();
    rig_.open_window();
}

QStringList test_e2e_wine::cells() const
{
    return rig_.cells();
}

void test_e2e_wine::serial_meter_on_com1_fills_the_table()
{
    sim_serial_options options;
    options.freeze_at = frozen_;
    options.clock_start = frozen_;
    const sim_serial_bus model(options, nullptr);
    QStringList expected;
    for (std::size_t i = 0; i < test_quantities::count; ++i)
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
    for (std::size_t i = 0; i < test_quantities::count; ++i)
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
