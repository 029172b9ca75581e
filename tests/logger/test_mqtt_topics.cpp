// SPDX-License-Identifier: GPL-3.0-or-later
// Topic names: the meter's level, names made unique, and every result a topic
// the broker takes (checked with libmosquitto's own rules).
#include "logger/mqtt_topics.h"

#include <QTest>

#include <mosquitto.h>

using namespace Qt::StringLiterals;

namespace {

// Both libmosquitto checks work on bytes with a stated length, hence the UTF-8 form; a NUL inside
// the topic doesn't end the check early. The first call judges the characters, the second refuses
// wildcards in a topic to publish to. toUtf8() cannot carry a lone surrogate through, so that case
// rests on the exact comparison in level().
bool broker_takes(const QString& topic)
{
    const QByteArray utf8 = topic.toUtf8();
    return mosquitto_validate_utf8(utf8.constData(), static_cast<int>(utf8.size())) == MOSQ_ERR_SUCCESS
        && mosquitto_pub_topic_check2(utf8.constData(), static_cast<size_t>(utf8.size())) == MOSQ_ERR_SUCCESS;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data fills the table for
// its namesake, which then runs once per row. Expected names are compared exactly, and the results
// for single meters also go through broker_takes() as part of a whole topic.
class test_mqtt_topics : public QObject {
    Q_OBJECT
private slots:
    void level_data();
    void level();
    void long_description_is_cut_on_a_character();
    void unique_levels_data();
    void unique_levels();
    void topics_of_a_meter();
};

void test_mqtt_topics::level_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("level");
    QTest::newRow("plain") << QStringLiteral("5-Zarvik-S1") << QStringLiteral("5-Zarvik-S1");
    QTest::newRow("blanks and dots stay") << QStringLiteral("Hall 2.1 main") << QStringLiteral("Hall 2.1 main");
    QTest::newRow("slash") << QStringLiteral("A/B") << QStringLiteral("A_B");
    // One underscore stands for one replaced character, so runs are not merged: three wildcards
    // give three underscores.
    QTest::newRow("wildcards") << QStringLiteral("+#+") << QStringLiteral("___");
    QTest::newRow("control characters") << QStringLiteral("a\tb\nc") << QStringLiteral("a_b_c");
    // The NUL is joined in as a QChar, and the outer QString(...) gives the cell its column's type
    // even where + yields a QStringBuilder.
    QTest::newRow("NUL") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << QStringLiteral("a_b");
    QTest::newRow("C1 control") << QString(QStringLiteral("a") + QChar(0x85)) << QStringLiteral("a_");
    QTest::newRow("letters beyond ASCII stay") << QStringLiteral("Zähler Ω") << QStringLiteral("Zähler Ω");
    // U+1F50C takes two UTF-16 units, D83D and DD0C. A replacement that looked at single units
    // would turn it into two underscores.
    QTest::newRow("pair of surrogates stays") << QString::fromUcs4(U"m\U0001F50C") << QString::fromUcs4(U"m\U0001F50C");
    QTest::newRow("lone surrogate") << QString(QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y"))
                                    << QStringLiteral("x_y");
    QTest::newRow("non-character") << QString(QStringLiteral("x") + QChar(0xFFFF)) << QStringLiteral("x_");
    // U+FEFF at the start is also the byte order mark, which a conversion could swallow; here it
    // counts as an ordinary character.
    QTest::newRow("leading U+FEFF stays") << QString(QChar(0xFEFF) + QStringLiteral("a")) << QString(QChar(0xFEFF) + QStringLiteral("a"));
    QTest::newRow("empty") << QString() << QString();
}

void test_mqtt_topics::level()
{
    QFETCH(QString, description);
    QFETCH(QString, level);
    QCOMPARE(mqtt_topic_level(description), level);
    // The empty description gives an empty level, and the topic around it,
    // "zarvik/meters//values", must still pass.
    QVERIFY(broker_takes(meter_values_topic(QStringLiteral("zarvik"), mqtt_topic_level(description))));
}

void test_mqtt_topics::long_description_is_cut_on_a_character()
{
    // The single "a" puts each two-byte letter at an odd offset, so an even byte limit falls
    // inside a letter. With a limit of 10, "a" and four letters make 9 bytes.
    const QString description = QStringLiteral("a") + QString(2000, QChar(0x00E4)); // two bytes each
    const QString level = mqtt_topic_level(description);
    QVERIFY(level.toUtf8().size() <= mqtt_level_max_bytes);
    // A cut may lose one byte at most, the half of a letter that did not fit.
    QVERIFY(level.toUtf8().size() >= mqtt_level_max_bytes - 1);
    QVERIFY(description.startsWith(level));
    QVERIFY(broker_takes(meter_status_topic(QStringLiteral("zarvik"), level)));
}

void test_mqtt_topics::unique_levels_data()
{
    QTest::addColumn<QStringList>("descriptions");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QStringList>("levels");
    QTest::newRow("all different") << QStringList{u"a"_s, u"b"_s} << QStringList{u"5"_s, u"6"_s} << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("one shared description")
        << QStringList{u"Pump"_s, u"Fan"_s, u"Pump"_s} << QStringList{u"5"_s, u"6"_s, u"10.0.0.7"_s}
        << QStringList{u"Pump-5"_s, u"Fan"_s, u"Pump-10.0.0.7"_s};
    // Names are compared after replacing: the two descriptions differ, yet both become "a_b" and
    // so both get their address.
    QTest::newRow("shared after replacing") << QStringList{u"a/b"_s, u"a+b"_s} << QStringList{u"5"_s, u"6"_s}
                                            << QStringList{u"a_b-5"_s, u"a_b-6"_s};
    QTest::newRow("two channels, one description")
        << QStringList{u"Main"_s, u"Main"_s} << QStringList{u"7"_s, u"7"_s} << QStringList{u"Main-7"_s, u"Main-7-2"_s};
    // The second "M" takes "M-7-2" first, so the third meter, whose own name that is, has to move
    // on to "M-7-2-2".
    QTest::newRow("a numbered name already taken")
        << QStringList{u"M"_s, u"M"_s, u"M-7-2"_s} << QStringList{u"7"_s, u"7"_s, u"9"_s} << QStringList{u"M-7"_s, u"M-7-2"_s, u"M-7-2-2"_s};
}

void test_mqtt_topics::unique_levels()
{
    QFETCH(QStringList, descriptions);
    QFETCH(QStringList, addresses);
    QFETCH(QStringList, levels);
    std::vector<topic_meter> meters;
    for (qsizetype i = 0; i < descriptions.size(); ++i)
        meters.push_back({descriptions[i], addresses[i]});
    const std::vector<QString> got = meter_topic_levels(meters);
    // Comparing whole lists also fixes the order: result i belongs to meter i.
    QCOMPARE(QStringList(got.begin(), got.end()), levels);
}

void test_mqtt_topics::topics_of_a_meter()
{
    // A slash in the base topic is kept, unlike one in a meter's description.
    QCOMPARE(meter_values_topic(QStringLiteral("site/z"), QStringLiteral("Pump")), QStringLiteral("site/z/meters/Pump/values"));
    QCOMPARE(meter_status_topic(QStringLiteral("zarvik"), QStringLiteral("Pump")), QStringLiteral("zarvik/meters/Pump/status"));
    QCOMPARE(logger_status_topic(QStringLiteral("zarvik")), QStringLiteral("zarvik/logger/status"));
}

QTEST_APPLESS_MAIN(test_mqtt_topics)
#include "test_mqtt_topics.moc"
