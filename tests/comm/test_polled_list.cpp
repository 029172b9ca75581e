// SPDX-License-Identifier: GPL-3.0-or-later
// A list as the engine polls it: which meters go on the bus, which on the
// LAN, which are left out, each with its place in the list.
#include "comm/polled_list.h"

#include <QTest>

// Checks how a list of typed meters with text addresses is sorted into those polled on the bus and
// those polled on the LAN. A meter's type picks the line and its address must then suit that line,
// or the meter is on neither. Two numberings are in play: the place in the whole list, and the
// position among the bus meters alone. The tests go both ways between them, since mixing them up
// would credit a reading to the wrong meter.
class test_polled_list : public QObject {
    Q_OBJECT
private slots:
    void each_meter_goes_where_it_can_be_polled_data();
    void each_meter_goes_where_it_can_be_polled();
    void places_are_kept_in_list_order();
};

void test_polled_list::each_meter_goes_where_it_can_be_polled_data()
{
    QTest::addColumn<meter_type>("type");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("bus_address"); // 0: not on the bus
    QTest::addColumn<QString>("lan_address"); // empty: not on the LAN
    QTest::newRow("bus meter") << meter_types::s1 << QStringLiteral("5") << 5 << QString();
    QTest::newRow("bus meter, spaced") << meter_types::s2b << QStringLiteral(" 93 ") << 93 << QString();
    QTest::newRow("first bus address") << meter_types::s1 << QStringLiteral("1") << 1 << QString();
    // 93 in the row above is accepted and 94 is not, so bus addresses run from 1 to 93.
    QTest::newRow("past the last bus address") << meter_types::s1 << QStringLiteral("94") << 0 << QString();
    QTest::newRow("bus address 0") << meter_types::s1 << QStringLiteral("0") << 0 << QString();
    QTest::newRow("bus meter without a number") << meter_types::s1 << QStringLiteral("Ax") << 0 << QString();
    QTest::newRow("LAN meter") << meter_types::n4_lan << QStringLiteral("127.0.7.9") << 0 << QStringLiteral("127.0.7.9");
    // The type decides first: 5 would do for a bus meter, but here it neither moves the meter to
    // the bus nor counts as a LAN address.
    QTest::newRow("LAN meter at a bus address") << meter_types::n4_lan << QStringLiteral("5") << 0 << QString();
    // A valid IPv6 address, so being a well-formed host address is not enough.
    QTest::newRow("LAN meter, no IPv4 address") << meter_types::n4_lan << QStringLiteral("::1") << 0 << QString();
}

void test_polled_list::each_meter_goes_where_it_can_be_polled()
{
    QFETCH(meter_type, type);
    QFETCH(QString, address);
    QFETCH(int, bus_address);
    QFETCH(QString, lan_address);
    // Behind a LAN meter, so that its place in the list is 1.
    const polled_list list({{meter_types::n4_lan, QStringLiteral("127.0.7.1")}, {type, address}});
    QCOMPARE(list.size(), std::size_t{2});
    // The text is kept as it was entered, blanks included: " 93 " stays so here although its bus
    // address is the number 93.
    QCOMPARE(list[1].address, address);
    QCOMPARE(list.bus_meters(), std::size_t(bus_address ? 1 : 0));
    if (bus_address) {
        QCOMPARE(list.bus_target(0), std::size_t{1});
        QCOMPARE(list.bus_address(0), bus_address);
        // Position 0 is a real answer, so a meter that is not on the bus is told by an empty
        // optional and not by a number.
        QCOMPARE(list.bus_position(1), std::optional<std::size_t>(0));
    } else {
        QCOMPARE(list.bus_position(1), std::nullopt);
    }
    // The LAN meter in front is counted in both cases, hence 1 or 2 and not 0 or 1.
    QCOMPARE(list.lan_meters().size(), std::size_t(lan_address.isEmpty() ? 1 : 2));
    if (!lan_address.isEmpty()) {
        QCOMPARE(list.lan_meters()[1].target, std::size_t{1});
        QCOMPARE(list.lan_meters()[1].address, QHostAddress(lan_address));
        QVERIFY(!list.lan_meters()[1].awaiting);
    }
}

void test_polled_list::places_are_kept_in_list_order()
{
    const polled_list list({{meter_types::s1, QStringLiteral("9")},
                            {meter_types::n4_lan, QStringLiteral("127.0.7.2")},
                            {meter_types::s2a, QStringLiteral("7")},
                            {meter_types::s2b, QStringLiteral("7")},
                            {meter_types::n4_lan, QStringLiteral("127.0.7.3")}});
    QCOMPARE(list.bus_meters(), std::size_t{3});
    // Places 0, 2 and 3 are on the bus and become positions 0, 1 and 2, so position 2 leads back
    // to place 3.
    QCOMPARE(list.bus_target(2), std::size_t{3});
    QCOMPARE(list.bus_address(2), 7); // the two channels of one meter share its address
    QCOMPARE(list.bus_position(3), std::optional<std::size_t>(2));
    QCOMPARE(list.bus_position(4), std::nullopt);
    // The LAN meters stand at places 1 and 4; the second keeps 4, its place in the whole list.
    QCOMPARE(list.lan_meters()[1].target, std::size_t{4});
}

QTEST_GUILESS_MAIN(test_polled_list)
#include "test_polled_list.moc"
