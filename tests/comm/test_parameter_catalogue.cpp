// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/parameter_catalogue.h"

#include "fakes/quantity_table.h"

#include <QTest>

// Checks a catalogue of polled quantities: how a new one is filled, when an entry counts as stale,
// and how a reading becomes the value shown. Each test builds its own catalogue or entry, so none
// depends on another having run. Times are plain float seconds handed in by the test, so the 10 s
// limit is checked without waiting.
class test_parameter_catalogue : public QObject {
    Q_OBJECT
private slots:
    void build_fills_codes_and_scales_in_table_order();
    void fresh_catalogue_is_all_stale();
    void staleness_data();
    void staleness();
    void shown_value_applies_scale_and_offset();
    void marking_stale_keeps_values();
};

void test_parameter_catalogue::build_fills_codes_and_scales_in_table_order()
{
    const parameter_catalogue catalogue = init_parameter_catalogue();
    for (std::size_t i = 0; i < 40; ++i) {
        const parameter_entry& entry = catalogue[i];
        QCOMPARE(entry.request_code, static_cast<float>(test_quantities::request_codes[i]));
        QCOMPARE(entry.scale, test_quantities::scale(i));
        QCOMPARE(entry.offset, 0.0f);
        QCOMPARE(entry.current_value, 0.0f);
    }
}

void test_parameter_catalogue::fresh_catalogue_is_all_stale()
{
    const parameter_catalogue catalogue = init_parameter_catalogue();
    for (const parameter_entry& entry : catalogue) {
        // A stamp of zero in a new entry would fail here: at time 0 its age would be 0 s, which is
        // still fresh.
        QVERIFY(parameter_is_stale(entry, 0.0f));
        QVERIFY(parameter_is_stale(entry, 1000.0f));
    }
}

void test_parameter_catalogue::staleness_data()
{
    QTest::addColumn<float>("updated_at");
    QTest::addColumn<float>("now");
    QTest::addColumn<bool>("stale");
    QTest::newRow("just arrived") << 1000.0f << 1000.0f << false;
    QTest::newRow("exactly 10 s") << 1000.0f << 1010.0f << false;
    // Floats near 1010 lie about 0.00006 apart, so the extra 0.001 survives rounding.
    QTest::newRow("a moment past 10 s") << 1000.0f << 1010.001f << true;
    QTest::newRow("exactly 10 s, fractional stamps") << 1234.5f << 1244.5f << false;
    QTest::newRow("long ago") << 1000.0f << 2000.0f << true;
}

void test_parameter_catalogue::staleness()
{
    QFETCH(float, updated_at);
    QFETCH(float, now);
    QFETCH(bool, stale);
    parameter_entry entry;
    entry.updated_at = updated_at;
    QCOMPARE(parameter_is_stale(entry, now), stale);
}

void test_parameter_catalogue::shown_value_applies_scale_and_offset()
{
    parameter_catalogue catalogue = init_parameter_catalogue();
    catalogue[9].current_value = 1500.0f; // active power L1 in W
    QCOMPARE(parameter_shown_value(catalogue[9]), 1.5f);
    // 2 * 3 + 0.5 = 6.5: the offset is added after scaling. Added before, it would be scaled too.
    parameter_entry entry{1.0f, 2.0f, 0.5f, 0.0f, 3.0f};
    QCOMPARE(parameter_shown_value(entry), 6.5f);
}

void test_parameter_catalogue::marking_stale_keeps_values()
{
    parameter_catalogue catalogue = init_parameter_catalogue();
    catalogue[0].current_value = 230.0f;
    catalogue[0].updated_at = 1000.0f;
    // The time equals the entry's stamp, an age of 0 s, so only the marking can make it stale.
    mark_all_parameters_stale(catalogue, 1000.0f);
    QVERIFY(parameter_is_stale(catalogue[0], 1000.0f));
    QCOMPARE(catalogue[0].current_value, 230.0f);
}

QTEST_GUILESS_MAIN(test_parameter_catalogue)
#include "test_parameter_catalogue.moc"
