// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of the whole-site view: what a round adds to a meter's row, and
// the texts a row shows at a given time.
#include "display/site_rows.h"

#include <QTest>

namespace {

// A fixed clock in seconds. Answer times are written relative to it, so ages come out exact: a
// reply at now - 75 reads "1:15".
constexpr double now = 1000.0;

// A round in which the quantities of `answered` came at `at`, none of the others.
parameter_catalogue round_of(const std::vector<std::pair<int, float>>& answered, double at)
{
    parameter_catalogue round = init_parameter_catalogue();
    for (const auto& [index, raw] : answered) {
        // The index is a position in the catalogue, not a column of the view. Nothing checks it
        // here, and the cast would turn a negative one into a huge position.
        round[static_cast<std::size_t>(index)].current_value = raw;
        round[static_cast<std::size_t>(index)].updated_at = at;
    }
    return round;
}

// The meter has taken no round yet, so unless a test calls site_take_round its row reads as never
// answered.
site_meter meter(meter_type type, const QString& address, const QString& desc = QStringLiteral("Pump house"))
{
    site_meter m;
    m.desc = desc;
    m.type = type;
    m.address = address;
    return m;
}

// Every shown quantity answered with raw value 10 * (column + 1), at `at`.
parameter_catalogue full_site_round(double at)
{
    // A different value per column makes swapped columns show up: column 0 gets 10, column 6 gets
    // 70 and column 9 gets 100.
    std::vector<std::pair<int, float>> answered;
    for (std::size_t c = 0; c < site_quantities.size(); ++c)
        answered.emplace_back(site_quantities[c], 10.0f * static_cast<float>(c + 1));
    return round_of(answered, at);
}

} // namespace

// Qt Test finds the pairs by name: row_texts_data() fills the table, then row_texts() runs once
// for each of its rows.
class test_site_rows : public QObject {
    Q_OBJECT
private slots:
    void row_texts_data();
    void row_texts();
    void age_texts_data();
    void age_texts();
    void a_turn_shows_what_it_brought();
    void the_list_keeps_what_was_known_of_a_meter();
};

void test_site_rows::row_texts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("address");
    QTest::addColumn<double>("answered_at"); // below 0: never
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("expected");

    const QString q = QStringLiteral("???");
    // The meter's cell: the description over the model, the link and the age.
    const auto meter_cell = [](const QString& model, const QString& link, const QString& age) {
        return QStringList{QStringLiteral("Pump house\n") + model + QStringLiteral(" \u00b7 ") + link
                           + QStringLiteral(" \u00b7 ") + age};
    };
    const QStringList no_values{q, q, q, q, q, q, q, q, q, q};
    // Voltages, currents, power factor and frequency as received; power and
    // energy in thousandths, like the values table.
    const QStringList values{QStringLiteral("10.00"), QStringLiteral("20.00"), QStringLiteral("30.00"),
                             QStringLiteral("40.00"), QStringLiteral("50.00"), QStringLiteral("60.00"),
                             QStringLiteral("00.07"), QStringLiteral("80.00"), QStringLiteral("90.00"),
                             QStringLiteral("00.10")};

    QTest::newRow("bus meter") << int(meter_types::s1) << QStringLiteral("5") << now - 3 << QStringLiteral("C")
                               << (meter_cell(QStringLiteral("Zarvik-S1"), QStringLiteral("Serial 5"), QStringLiteral("0:03"))
                                   + values);
    // A bus meter among many comes round every so often: what its last turn
    // brought shows until the next one, however old.
    QTest::newRow("second channel, its last turn long ago")
        << int(meter_types::s2b) << QStringLiteral("7") << now - 75 << QStringLiteral("C")
        << (meter_cell(QStringLiteral("Zarvik-S2B"), QStringLiteral("Serial 7"), QStringLiteral("1:15"))
            + values);
    // Half a second old is still "0:00", as the age is rounded down.
    QTest::newRow("LAN meter") << int(meter_types::n4_lan) << QStringLiteral("10.0.0.7") << now - 0.5
                               << QStringLiteral("C")
                               << (meter_cell(QStringLiteral("Zarvik-N4"), QStringLiteral("LAN 10.0.0.7"), QStringLiteral("0:00"))
                                   + values);
    // The answer time of -1 makes row_texts() skip the round, so the ten values and the age in the
    // meter's cell are unknown.
    QTest::newRow("never answered") << int(meter_types::n4_serial) << QStringLiteral("12") << -1.0
                                    << QStringLiteral("C")
                                    << (meter_cell(QStringLiteral("Zarvik-N4"), QStringLiteral("Serial 12"), q)
                                        + no_values);
    // Derived from the plain values, so the locale may change the separator and nothing else; the
    // age keeps its colon.
    QStringList comma = values;
    for (QString& text : comma)
        text.replace(u'.', u',');
    QTest::newRow("decimal comma") << int(meter_types::s1) << QStringLiteral("5") << now - 1
                                   << QStringLiteral("de_DE")
                                   << (meter_cell(QStringLiteral("Zarvik-S1"), QStringLiteral("Serial 5"), QStringLiteral("0:01"))
                                       + comma);
}

void test_site_rows::row_texts()
{
    QFETCH(int, type);
    QFETCH(QString, address);
    QFETCH(double, answered_at);
    QFETCH(QString, locale);
    QFETCH(QStringList, expected);

    site_meter m = meter(type, address);
    // A time below 0 stands for a meter that has not replied; time 0 itself would count as a
    // reply.
    if (answered_at >= 0)
        site_take_round(m, full_site_round(answered_at));
    const QStringList texts = site_row_texts(m, now, site_words{}, QLocale(locale));
    // The count is compared first, because a failing QCOMPARE leaves the function and a wrong
    // number of columns is then reported as such.
    QCOMPARE(texts.size(), site_column_count);
    QCOMPARE(texts, expected);
}

void test_site_rows::age_texts_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("just now") << 0.0 << QStringLiteral("0:00");
    // A reply stamped slightly later than the time of drawing must not give a negative age.
    QTest::newRow("a clock a little behind") << -0.4 << QStringLiteral("0:00");
    QTest::newRow("whole seconds, rounded down") << 59.99 << QStringLiteral("0:59");
    // 754 s is 12 * 60 + 34. Below an hour there is no hour part.
    QTest::newRow("minutes") << 754.0 << QStringLiteral("12:34");
    QTest::newRow("an hour") << 3600.0 << QStringLiteral("1:00:00");
    // 90061 s is 25 * 3600 + 60 + 1: the hours run on past 24 instead of turning into days.
    QTest::newRow("days") << 90061.0 << QStringLiteral("25:01:01");
}

void test_site_rows::age_texts()
{
    QFETCH(double, seconds);
    QFETCH(QString, expected);
    QCOMPARE(site_age_text(seconds, QLocale::c()), expected);
}

void test_site_rows::a_turn_shows_what_it_brought()
{
    site_meter m = meter(meter_types::s1, QStringLiteral("5"));
    // Catalogue index 12 is shown in value column 6, which is in thousandths: 1500 reads "01.50"
    // there.
    site_take_round(m, round_of({{0, 230.0f}, {12, 1500.0f}}, now - 4));
    QCOMPARE(m.last_reply_at, now - 4);
    // Words unlike the defaults, so a text that ignored them would fail.
    const site_words words{QStringLiteral("Bus"), QStringLiteral("Net"), QStringLiteral("Heard"), QStringLiteral("chosen")};
    const auto texts_at = [&](double at) { return site_row_texts(m, at, words, QLocale::c()); };
    // Cuts the detail text at its middle dots and takes the third part: "Zarvik-S1 · Bus 5 · 0:04"
    // gives "0:04".
    const auto age_at = [&](double at) { return site_meter_detail(m, at, words, QLocale::c()).section(u'\u00b7', 2).trimmed(); };
    QCOMPARE(site_meter_detail(m, now, words, QLocale::c()), QStringLiteral("Zarvik-S1 \u00b7 Bus 5 \u00b7 0:04"));
    QCOMPARE(site_meter_tooltip(m, now, words, QLocale::c()),
             QStringLiteral("Pump house\nZarvik-S1 \u00b7 Bus 5\nHeard: 0:04"));
    // The word for the selected meter follows the description when the flag is true; with false it
    // is left out together with its comma.
    QCOMPARE(site_meter_spoken(m, true, now, words, QLocale::c()),
             QStringLiteral("Pump house, chosen, Zarvik-S1, Bus 5, Heard 0:04"));
    QCOMPARE(site_meter_spoken(m, false, now, words, QLocale::c()),
             QStringLiteral("Pump house, Zarvik-S1, Bus 5, Heard 0:04"));
    QCOMPARE(texts_at(now)[site_leading_columns], QStringLiteral("230.00"));
    QCOMPARE(texts_at(now)[site_leading_columns + 6], QStringLiteral("01.50"));
    QCOMPARE(texts_at(now)[site_leading_columns + 1], QStringLiteral("???"));

    // The next turn answers one of them: the other is no longer shown.
    site_take_round(m, round_of({{0, 231.0f}}, now - 1));
    // A round replaces the readings as a whole instead of being merged into the earlier ones.
    QCOMPARE(texts_at(now)[site_leading_columns], QStringLiteral("231.00"));
    QCOMPARE(texts_at(now)[site_leading_columns + 6], QStringLiteral("???"));
    QCOMPARE(age_at(now), QStringLiteral("0:01"));

    // A turn without an answer: nothing shows, the age goes on from the last reply.
    site_take_unanswered(m);
    // The readings go, but last_reply_at stays at now - 1, so at now + 30 the age is 31 s.
    QCOMPARE(texts_at(now + 30)[site_leading_columns], QStringLiteral("???"));
    QCOMPARE(age_at(now + 30), QStringLiteral("0:31"));

    // A round that waited for the selected meter's: what it brought long ago still shows.
    site_take_round(m, round_of({{0, 232.0f}}, now - 25));
    // The round is older than the last reply already known. Its value is shown, yet the age stays
    // at 1 s instead of going back to 25 s: last_reply_at does not move backwards.
    QCOMPARE(texts_at(now)[site_leading_columns], QStringLiteral("232.00"));
    QCOMPARE(age_at(now), QStringLiteral("0:01"));

    // A short LAN reply: past its end, no readings.
    site_meter lan = meter(meter_types::n4_lan, QStringLiteral("10.0.0.7"));
    // A full round first, so a reading wrongly kept from it would show as "30.00" in the third
    // column below.
    site_take_round(lan, full_site_round(now));
    site_take_round(lan, round_of({{0, 229.0f}, {1, 228.0f}}, now + 2));
    const QStringList lan_texts = site_row_texts(lan, now + 2, site_words{}, QLocale::c());
    QCOMPARE(lan_texts.mid(site_leading_columns, 3),
             (QStringList{QStringLiteral("229.00"), QStringLiteral("228.00"), QStringLiteral("???")}));
}

void test_site_rows::the_list_keeps_what_was_known_of_a_meter()
{
    site_meter known = meter(meter_types::s2a, QStringLiteral("7"), QStringLiteral("Old name"));
    site_take_round(known, round_of({{0, 230.0f}}, now));
    const std::vector<site_meter> before{known};

    // The result follows the order of the new list. Readings are carried over where both type and
    // address match an earlier row; the description plays no part in the match.
    const std::vector<site_meter> rows = site_meters_of(
        before, {meter(meter_types::n4_lan, QStringLiteral("10.0.0.7")),
                 meter(meter_types::s2b, QStringLiteral("7")), // the other channel: not the same meter
                 meter(meter_types::s2a, QStringLiteral("7"), QStringLiteral("New name"))});
    QCOMPARE(rows.size(), std::size_t{3});
    // Address 7 alone is not enough: the row of the other type starts without a reply.
    QCOMPARE(rows[1].last_reply_at, parameter_never_updated);
    QCOMPARE(rows[1].values[0].updated_at, parameter_never_updated);
    // The description comes from the new list, while the reply time and readings come from the old
    // row.
    QCOMPARE(rows[2].desc, QStringLiteral("New name"));
    QCOMPARE(rows[2].last_reply_at, now);
    QCOMPARE(rows[2].values[0].current_value, 230.0f);
    QCOMPARE(rows[0].type, meter_types::n4_lan);
}

// Runs the tests without creating an application object; the texts are computed from plain values
// and a given locale.
QTEST_APPLESS_MAIN(test_site_rows)
#include "test_site_rows.moc"
