// SPDX-License-Identifier: GPL-3.0-or-later
// What the status bar says the links do and what it names, from what the
// engine runs.
#include "comm/link_activity_rules.h"

#include "comm/serial_link.h"

#include <QTest>

// Runs a table of engine states through link_activity_of and compares the activity and the name it
// gives. The rows are made from one engine_activity that is changed between them, so a row depends
// on the lines before it, back to the last fresh start from a helper. The type is declared to Qt's
// meta-type system so that it can be a column of the table.
Q_DECLARE_METATYPE(engine_activity)

class test_link_activity_rules : public QObject {
    Q_OBJECT
private slots:
    void activity_and_target_data();
    void activity_and_target();
};

namespace {

const QString device = QStringLiteral("/dev/ttyS0");
const QString lan_meter = QStringLiteral("127.0.8.4");
const QString before = QStringLiteral("named before");

// The idle start for the bus rows. The name shown before is set to a text of its own, so a row
// that falls back on it can't be mistaken for one that names the device.
engine_activity bus_meter_selected()
{
    engine_activity engine;
    engine.selected_address = QStringLiteral("5");
    engine.serial_device = device;
    engine.named_now = before;
    return engine;
}

engine_activity lan_meter_selected()
{
    // The serial device stays set, which lets the later rows show when the port is named although
    // a LAN meter is selected.
    engine_activity engine = bus_meter_selected();
    engine.selected_is_lan = true;
    engine.selected_address = lan_meter;
    return engine;
}

} // namespace

void test_link_activity_rules::activity_and_target_data()
{
    QTest::addColumn<engine_activity>("engine");
    QTest::addColumn<link_activity>("activity");
    QTest::addColumn<QString>("target");

    engine_activity e = bus_meter_selected();
    QTest::newRow("bus meter, idle") << e << link_activity::idle << device;
    // The mode alone is not enough: until a bus meter is asked, the link counts as idle.
    e.com_mode = com_mode_polling;
    QTest::newRow("bus meter, polling mode without an address") << e << link_activity::idle << device;
    e.bus_meter_asked = true;
    QTest::newRow("bus meter polled") << e << link_activity::polling << device;
    e = bus_meter_selected();
    // With no device to name, the target is the name already shown.
    e.serial_device.reset();
    QTest::newRow("no serial port: the name stays") << e << link_activity::idle << before;

    e = lan_meter_selected();
    QTest::newRow("LAN meter, its timer off") << e << link_activity::idle << lan_meter;
    e.lan_timer_running = true;
    QTest::newRow("LAN meter polled") << e << link_activity::polling << lan_meter;
    e.lan_requests_held = true;
    QTest::newRow("LAN meter held") << e << link_activity::idle << lan_meter;
    e.lan_requests_held = false;
    // The timer runs and nothing is held, yet without an address the link is idle and its name
    // empty; the earlier name is not kept here.
    e.selected_address.clear();
    QTest::newRow("LAN meter without an address") << e << link_activity::idle << QString();

    // A scan or a clock exchange on the bus names the port, whatever is selected.
    e = lan_meter_selected();
    e.lan_timer_running = true;
    e.com_mode = com_mode_scanning;
    QTest::newRow("scan beside a LAN meter") << e << link_activity::scanning << device;
    e.com_mode = com_mode_clock;
    e.clock_activity = link_activity::setting_clock;
    QTest::newRow("clock set beside a LAN meter") << e << link_activity::setting_clock << device;
    // The mode still says clock, but with the exchange idle the LAN timer decides again.
    e.clock_activity = link_activity::idle;
    QTest::newRow("clock exchange over, LAN polled") << e << link_activity::polling << lan_meter;

    // A list is polled on the LAN whatever meter is selected or held.
    e = bus_meter_selected();
    e.polls_list = true;
    e.lan_timer_running = true;
    // Holding stops the polling of a single LAN meter but not that of a list. The name still
    // follows the selected bus meter.
    e.lan_requests_held = true;
    QTest::newRow("list of LAN meters") << e << link_activity::polling << device;
}

void test_link_activity_rules::activity_and_target()
{
    QFETCH(engine_activity, engine);
    QFETCH(link_activity, activity);
    QFETCH(QString, target);
    const shown_activity shown = link_activity_of(engine);
    QCOMPARE(shown.activity, activity);
    QCOMPARE(shown.target, target);
}

QTEST_GUILESS_MAIN(test_link_activity_rules)
#include "test_link_activity_rules.moc"
