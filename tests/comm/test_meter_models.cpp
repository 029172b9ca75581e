// SPDX-License-Identifier: GPL-3.0-or-later
// The table of meter models and the questions the program asks it.
#include "comm/meter_models.h"
#include "meters/address_rules.h"

#include <QTest>

// Checks the lookups over the table of meter models: from the two bytes of an identify reply to
// codes, from a code to its row and facts, and from the text of the type box to a code. QTest runs
// each slot ending in _data before its namesake, which is then called once per row and fetches the
// columns by name. The slots share no state, so a row can be added without touching the others.
class test_meter_models : public QObject {
    Q_OBJECT
private slots:
    void identify_bytes_announce_models_data();
    void identify_bytes_announce_models();
    void each_code_has_one_row_and_its_facts();
    void type_box_text_gives_the_code_data();
    void type_box_text_gives_the_code();
};

void test_meter_models::identify_bytes_announce_models_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QList<int>>("codes");
    QTest::newRow("S1") << 10 << 1 << QList<int>{meter_types::s1};
    // One reply stands for two codes here, and the order counts because the lists are compared
    // element by element.
    QTest::newRow("S2 is two channels") << 11 << 1 << QList<int>{meter_types::s2a, meter_types::s2b};
    QTest::newRow("N4 101") << 1 << 101 << QList<int>{meter_types::n4_serial};
    QTest::newRow("N4 103") << 1 << 103 << QList<int>{meter_types::n4_serial};
    QTest::newRow("N4 104 unknown") << 1 << 104 << QList<int>{};
    QTest::newRow("S1 variant 2 unknown") << 10 << 2 << QList<int>{};
    // The bytes travel as int, so -1 is a pair no real reply can carry; it must not match a row
    // either.
    QTest::newRow("the LAN row is never announced") << -1 << -1 << QList<int>{};
}

void test_meter_models::identify_bytes_announce_models()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QList<int>, codes);
    QList<int> found;
    for (const meter_model* model : models_announced_by(first, second))
        found << model->code;
    QCOMPARE(found, codes);
}

void test_meter_models::each_code_has_one_row_and_its_facts()
{
    // Pointers are compared, not contents: the lookup must return the table's own row, and a
    // second row with the same code would fail here.
    for (const meter_model& model : meter_models())
        QCOMPARE(find_meter_model(model.code), &model);
    QVERIFY(!find_meter_model(5));
    QVERIFY(!find_meter_model(-1));
    QCOMPARE(meter_model_name(5), QString());

    // Only the second channel is shifted: quantity code 1 goes out as 2001. An unknown code such
    // as 7 gets 0.
    QCOMPARE(request_code_offset(meter_types::s2b), 2000);
    QCOMPARE(request_code_offset(meter_types::s2a), 0);
    QCOMPARE(request_code_offset(7), 0);
    QCOMPARE(other_channel_of(meter_types::s2a), std::optional<meter_type>(meter_types::s2b));
    QCOMPARE(other_channel_of(meter_types::s2b), std::optional<meter_type>(meter_types::s2a));
    QVERIFY(!other_channel_of(meter_types::s1));
    QVERIFY(is_lan_meter(meter_types::n4_lan));
    QVERIFY(!is_lan_meter(meter_types::n4_serial));
    QVERIFY(!is_lan_meter(9));
    QCOMPARE(lan_discovered_model().code, meter_types::n4_lan);
    QCOMPARE(meter_model_name(meter_types::n4_serial), QStringLiteral("Zarvik-N4"));
    // Five codes but four names, since the serial and the LAN N4 share one.
    QCOMPARE(meter_model_names(), (QStringList{QStringLiteral("Zarvik-S1"), QStringLiteral("Zarvik-S2A"),
                                               QStringLiteral("Zarvik-S2B"), QStringLiteral("Zarvik-N4")}));
}

void test_meter_models::type_box_text_gives_the_code_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("is_ip");
    QTest::addColumn<int>("applied");
    QTest::addColumn<int>("removed");
    QTest::newRow("S1") << QStringLiteral("Zarvik-S1") << false << 0 << 0;
    QTest::newRow("S1 at an IP address stays S1") << QStringLiteral("Zarvik-S1") << true << 0 << 0;
    QTest::newRow("S2A") << QStringLiteral("Zarvik-S2A") << false << 1 << 1;
    QTest::newRow("S2B") << QStringLiteral("Zarvik-S2B") << false << 2 << 2;
    // Removal is not told the address, so it gives 4 for an N4 on either link, while applying
    // tells 3 from 4.
    QTest::newRow("N4 on the bus") << QStringLiteral("Zarvik-N4") << false << 3 << 4;
    QTest::newRow("N4 on the LAN") << QStringLiteral("Zarvik-N4") << true << 4 << 4;
    // Unknown text is not refused, and the two functions fall back to different codes, 0 and 1.
    QTest::newRow("unknown text") << QStringLiteral("Zarvik-X") << false << 0 << 1;
}

void test_meter_models::type_box_text_gives_the_code()
{
    QFETCH(QString, model);
    QFETCH(bool, is_ip);
    QFETCH(int, applied);
    QFETCH(int, removed);
    QCOMPARE(apply_type_code(model, is_ip), applied);
    QCOMPARE(remove_type_code(model), removed);
}

QTEST_APPLESS_MAIN(test_meter_models)
#include "test_meter_models.moc"
