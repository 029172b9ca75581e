// SPDX-License-Identifier: GPL-3.0-or-later
// The window's selected meter as the engine sees it: which of the meters
// polled is it, what of it counts, and where its round stands.
#include "comm/selected_meter.h"

#include "comm/parameter_catalogue.h"

#include <QTest>

class test_selected_meter : public QObject {
    Q_OBJECT
private slots:
    void which_meter_polled_is_selected_data();
    void which_meter_polled_is_selected();
    void another_meter_starts_its_round_afresh();
};

void test_selected_meter::which_meter_polled_is_selected_data()
{
    QTest::addColumn<int>("place"); // -2: polled alone; -1: a list without one (the logger's)
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("bus_reply_counts");
    QTest::newRow("alone") << -2 << 0 << true << true;
    QTest::newRow("site list, the selected meter") << 1 << 1 << true << true;
    QTest::newRow("site list, another meter") << 1 << 0 << false << false;
    QTest::newRow("site list, selected at place 0, another") << 0 << 2 << false << false;
    QTest::newRow("logger list") << -1 << 0 << false << true;
    QTest::newRow("logger list, a later meter") << -1 << 3 << false << true;
}

void test_selected_meter::which_meter_polled_is_selected()
{
    QFETCH(int, place);
    QFETCH(int, target);
    QFETCH(bool, selected);
    QFETCH(bool, bus_reply_counts);
    selected_meter selection;
    selection.select(meter_types::s1, QStringLiteral("5"));
    if (place != -2)
        selection.poll_in_list(place >= 0 ? std::optional<std::size_t>(place) : std::nullopt);
    const auto t = static_cast<std::size_t>(target);
    QCOMPARE(selection.is_selected(t), selected);
    QCOMPARE(selection.bus_reply_counts(t), bus_reply_counts);
    QCOMPARE(selection.place_in_list() == t, place >= 0 && selected);
    // Back alone, the meter is the only one polled again.
    selection.poll_alone();
    QVERIFY(selection.is_selected(0));
    QCOMPARE(selection.place_in_list(), std::nullopt);
}

void test_selected_meter::another_meter_starts_its_round_afresh()
{
    selected_meter selection;
    selection.select(meter_types::s2a, QStringLiteral(" 7 "));
    QCOMPARE(selection.bus_address(), std::optional<int>(7));
    QVERIFY(!selection.is_lan());
    selection.asked(12);
    QCOMPARE(selection.round_place(), 13);
    selection.asked(static_cast<int>(parameter_count) - 1);
    QCOMPARE(selection.round_place(), 0); // wraps to the first quantity
    selection.asked(4);
    // A LAN meter's address is no bus address, though "5" would read as one.
    selection.select(meter_types::n4_lan, QStringLiteral("5"));
    QVERIFY(selection.is_lan());
    QCOMPARE(selection.bus_address(), std::nullopt);
    QCOMPARE(selection.round_place(), 0);
    QCOMPARE(selection.meter().address, QStringLiteral("5"));
}

QTEST_GUILESS_MAIN(test_selected_meter)
#include "test_selected_meter.moc"
