// SPDX-License-Identifier: GPL-3.0-or-later
// Home Assistant discovery: every config payload checked against what Home
// Assistant's documentation (release 2024.6) gives for MQTT sensors and the
// sensor device classes, the stable device ids, and the removal of sensors
// of meters no longer on the list.
#include "comm/parameter_catalogue.h"
#include "logger/ha_announced.h"
#include "logger/ha_discovery.h"
#include "logger/quantity_kinds.h"
#include "logger/reading_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The configuration variables of an MQTT sensor, and of its device and
// availability entries; "origin" comes from the discovery page.
const QSet<QString> sensor_keys{
    u"availability"_s, u"availability_mode"_s, u"availability_template"_s, u"availability_topic"_s, u"device"_s,
    u"device_class"_s, u"enabled_by_default"_s, u"encoding"_s, u"entity_category"_s, u"entity_picture"_s,
    u"expire_after"_s, u"force_update"_s, u"icon"_s, u"json_attributes_template"_s, u"json_attributes_topic"_s,
    u"last_reset_value_template"_s, u"name"_s, u"object_id"_s, u"options"_s, u"origin"_s, u"payload_available"_s,
    u"payload_not_available"_s, u"qos"_s, u"state_class"_s, u"state_topic"_s, u"suggested_display_precision"_s,
    u"unique_id"_s, u"unit_of_measurement"_s, u"value_template"_s};
// The key sets work as upper bounds: a check subtracts one from the keys found and wants nothing
// left. An unlisted or misspelt key fails; a missing one passes, so keys that must be there are
// checked by value.
const QSet<QString> device_keys{u"configuration_url"_s, u"connections"_s, u"hw_version"_s, u"identifiers"_s,
                                u"manufacturer"_s, u"model"_s, u"name"_s, u"serial_number"_s, u"suggested_area"_s,
                                u"sw_version"_s, u"via_device"_s};
const QSet<QString> availability_keys{u"payload_available"_s, u"payload_not_available"_s, u"topic"_s, u"value_template"_s};
const QSet<QString> origin_keys{u"name"_s, u"sw_version"_s, u"support_url"_s};
// The units each device class we use accepts ("" where none is allowed).
const QHash<QString, QSet<QString>> units_of_class{
    {u"voltage"_s, {u"V"_s, u"mV"_s}},
    {u"current"_s, {u"A"_s, u"mA"_s}},
    {u"power"_s, {u"W"_s, u"kW"_s}},
    {u"reactive_power"_s, {u"var"_s}},
    {u"apparent_power"_s, {u"VA"_s}},
    {u"power_factor"_s, {u""_s, u"%"_s}},
    {u"frequency"_s, {u"Hz"_s, u"kHz"_s, u"MHz"_s, u"GHz"_s}},
    {u"energy"_s, {u"Wh"_s, u"kWh"_s, u"MWh"_s, u"MJ"_s, u"GJ"_s}},
};
// The values state_class may take at all; which of them a given quantity must have is compared
// separately, after this membership check.
const QSet<QString> state_classes{u"measurement"_s, u"total"_s, u"total_increasing"_s};

// A meter whose texts are awkward on purpose: the quotes have to survive JSON escaping, and the
// description has a slash where the topics have an underscore, since a slash would start another
// topic level. Code 2 and address 12 give the device id zarvik_2_12.
ha_meter roof()
{
    return {2, u"Roof/East \"B\""_s, u"12"_s, u"Zarvik-S2B"_s, u"z/meters/Roof_East \"B\"/values"_s,
            u"z/meters/Roof_East \"B\"/status"_s};
}

// Decides the expected state class: energies are counters that must be total_increasing, other
// kinds are momentary values and must be measurement.
bool is_energy(quantity_kind kind)
{
    return kind == quantity_kind::active_energy || kind == quantity_kind::reactive_energy
        || kind == quantity_kind::apparent_energy;
}

// Turns the key list into a set so that the checks can use set difference. An object that is
// absent from the JSON arrives here empty and gives an empty set.
QSet<QString> keys_of(const QJsonObject& o)
{
    const QStringList keys = o.keys();
    return QSet<QString>(keys.cbegin(), keys.cend());
}

struct published {
    QString topic;
    QByteArray payload;
    bool retained;
};

// Takes the place of a broker connection: each publish is appended, so a test can check payloads,
// retain flags and the order of publishing.
class recording_publisher final : public message_publisher {
public:
    void publish(const QString& topic, const QByteArray& payload, bool retained) override
    {
        messages.push_back({topic, payload, retained});
    }
    std::vector<published> messages;
};

} // namespace

// Qt Test runs the private slots as tests, except that a slot ending in _data only supplies the
// rows for the slot of the same name without that ending.
class test_ha_discovery : public QObject {
    Q_OBJECT
private slots:
    void every_config_is_a_documented_sensor();
    void device_ids_data();
    void device_ids();
    void removed_topics_data();
    void removed_topics();
    void meters_gone_from_the_list_are_taken_back();
};

void test_ha_discovery::every_config_is_a_documented_sensor()
{
    const ha_meter meter = roof();
    const std::vector<ha_message> configs = ha_sensor_configs(u"homeassistant"_s, u"z/logger/status"_s, meter);
    QCOMPARE(configs.size(), std::size_t(parameter_count));
    // Both captured levels are limited to letters, digits, underscore and hyphen, and the anchors
    // rule out extra levels. The first capture is the device id, the second tells the sensors of
    // one device apart.
    const QRegularExpression topic_form(u"^homeassistant/sensor/([a-zA-Z0-9_-]+)/([a-zA-Z0-9_-]+)/config$"_s);
    // Captures the column name out of a template that reads value_json['values']['name'].
    const QRegularExpression template_key(u"value_json\\['values'\\]\\['([^']+)'\\]"_s);
    QSet<QString> unique_ids;
    QSet<QString> topics;
    // The index ties three lists together: configs[i], describe_quantity(i) and
    // csv_column_names().at(i) must mean the same quantity, so a change of order in just one of
    // them fails here.
    for (std::size_t i = 0; i < configs.size(); ++i) {
        const quantity_description& q = describe_quantity(i);
        const QString where = q.name;
        const QRegularExpressionMatch topic = topic_form.match(configs[i].topic);
        QVERIFY2(topic.hasMatch(), qPrintable(configs[i].topic));
        QCOMPARE(topic.captured(1), u"zarvik_2_12"_s);
        QVERIFY(!topics.contains(configs[i].topic));
        topics.insert(configs[i].topic);

        QJsonParseError error{};
        const QJsonObject o = QJsonDocument::fromJson(configs[i].payload, &error).object();
        // Text that does not parse gives an empty object, which would pass the unknown-key check
        // below, so the parse error is checked first.
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QSet<QString> unknown = keys_of(o) - sensor_keys;
        QVERIFY2(unknown.isEmpty(), qPrintable(where + u": "_s + QStringList(unknown.cbegin(), unknown.cend()).join(u',')));
        QCOMPARE(o.value(u"state_topic"_s).toString(), meter.values_topic);
        QCOMPARE(o.value(u"name"_s).toString(), q.name);
        const QString unique_id = o.value(u"unique_id"_s).toString();
        // Home Assistant drops a second entity with a unique_id it already has, so two quantities
        // sharing one would lose a sensor.
        QVERIFY2(!unique_ids.contains(unique_id), qPrintable(unique_id));
        unique_ids.insert(unique_id);
        QCOMPARE(o.value(u"object_id"_s).toString(), unique_id);
        QCOMPARE(o.value(u"qos"_s).toInt(), 1);

        // Class, unit and state class as Home Assistant accepts them.
        const QString state_class = o.value(u"state_class"_s).toString();
        QVERIFY2(state_classes.contains(state_class), qPrintable(where));
        QCOMPARE(state_class, is_energy(q.kind) ? u"total_increasing"_s : u"measurement"_s);
        const QString unit = o.value(u"unit_of_measurement"_s).toString();
        if (o.contains(u"device_class"_s)) {
            const QString device_class = o.value(u"device_class"_s).toString();
            QVERIFY2(units_of_class.contains(device_class), qPrintable(where + u": "_s + device_class));
            // For a power factor the unit key is absent, toString() then gives an empty string,
            // and the table lists the empty string for that class, so the lookup holds.
            QVERIFY2(units_of_class.value(device_class).contains(unit), qPrintable(where + u": "_s + unit));
        } else {
            // Only reactive and apparent energy may go without a device class, as the table above
            // has none for their units. They keep the catalogue's own unit, unscaled.
            QVERIFY2(q.kind == quantity_kind::reactive_energy || q.kind == quantity_kind::apparent_energy, qPrintable(where));
            QCOMPARE(unit, q.unit);
        }
        // An empty unit string would have passed the lookup above; here the key itself has to be
        // absent.
        if (q.kind == quantity_kind::power_factor)
            QVERIFY(!o.contains(u"unit_of_measurement"_s));

        // The template reads this quantity from the reading, scaled to Home Assistant's unit.
        const QString value_template = o.value(u"value_template"_s).toString();
        const QRegularExpressionMatch key = template_key.match(value_template);
        QVERIFY2(key.hasMatch(), qPrintable(value_template));
        QCOMPARE(key.captured(1), csv_column_names().at(static_cast<qsizetype>(i)));
        // The table accepts only var and VA for these two classes, so their templates must
        // multiply by 1000. Active power must not be multiplied, as its class accepts kW too.
        const bool scaled = q.kind == quantity_kind::reactive_power || q.kind == quantity_kind::apparent_power;
        QCOMPARE(value_template.contains(u"* 1000"_s), scaled);
        // One opening brace is asked for, not two, so a template may begin with a {% statement %}
        // as long as it ends in an expression.
        QVERIFY(value_template.startsWith(u"{"_s) && value_template.endsWith(u"}}"_s));

        // Available while both the logger and the meter are.
        const QJsonArray availability = o.value(u"availability"_s).toArray();
        QCOMPARE(availability.size(), qsizetype(2));
        QStringList availability_topics;
        for (const QJsonValue& a : availability) {
            QVERIFY((keys_of(a.toObject()) - availability_keys).isEmpty());
            availability_topics.append(a.toObject().value(u"topic"_s).toString());
            QCOMPARE(a.toObject().value(u"payload_available"_s).toString(), u"online"_s);
            QCOMPARE(a.toObject().value(u"payload_not_available"_s).toString(), u"offline"_s);
        }
        // A list comparison, so the order counts as well: the logger's status topic first, then
        // the meter's.
        QCOMPARE(availability_topics, QStringList({u"z/logger/status"_s, meter.status_topic}));
        // With "all", one offline topic is enough to make the sensor unavailable; a stopped logger
        // thus covers its meters whatever their own status topics last said.
        QCOMPARE(o.value(u"availability_mode"_s).toString(), u"all"_s);

        const QJsonObject device = o.value(u"device"_s).toObject();
        QVERIFY((keys_of(device) - device_keys).isEmpty());
        // The same id as in the config topic. Home Assistant groups entities by identifiers, so
        // the sensors of one meter appear as one device.
        QCOMPARE(device.value(u"identifiers"_s).toArray(), QJsonArray({u"zarvik_2_12"_s}));
        QCOMPARE(device.value(u"name"_s).toString(), meter.description);
        QCOMPARE(device.value(u"model"_s).toString(), meter.model);
        const QJsonObject origin = o.value(u"origin"_s).toObject();
        QVERIFY((keys_of(origin) - origin_keys).isEmpty());
        // A missing origin would pass the key check above as an empty object; this line is what
        // makes it fail.
        QVERIFY(!origin.value(u"name"_s).toString().isEmpty());
    }
}

void test_ha_discovery::device_ids_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("id");
    QTest::newRow("LAN meter") << 4 << u"10.0.0.7"_s << u"zarvik_4_10_0_0_7"_s;
    // Blanks around the address are trimmed, not replaced: the id is zarvik_0_5, without extra
    // underscores.
    QTest::newRow("bus address with blanks") << 0 << u" 5 "_s << u"zarvik_0_5"_s;
    QTest::newRow("first channel") << 1 << u"12"_s << u"zarvik_1_12"_s;
    QTest::newRow("second channel, same address") << 2 << u"12"_s << u"zarvik_2_12"_s;
    // Each character outside the allowed set becomes one underscore. The blank and the accented
    // letter at the end give the two trailing ones.
    QTest::newRow("nothing a topic level cannot hold") << 3 << u"a/b+c#d é"_s << u"zarvik_3_a_b_c_d__"_s;
}

void test_ha_discovery::device_ids()
{
    QFETCH(int, code);
    QFETCH(QString, address);
    QTEST(ha_device_id(code, address), "id");
}

void test_ha_discovery::removed_topics_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("now");
    QTest::addColumn<QStringList>("removed");
    QTest::newRow("first run") << QStringList() << QStringList{u"a"_s} << QStringList();
    QTest::newRow("same list") << QStringList{u"a"_s, u"b"_s} << QStringList{u"b"_s, u"a"_s} << QStringList();
    // What is removed keeps the order of the earlier list: a, then c.
    QTest::newRow("one gone") << QStringList{u"a"_s, u"b"_s, u"c"_s} << QStringList{u"b"_s} << QStringList{u"a"_s, u"c"_s};
    QTest::newRow("all gone, once each") << QStringList{u"a"_s, u"a"_s} << QStringList() << QStringList{u"a"_s};
}

void test_ha_discovery::removed_topics()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, now);
    QTEST(ha_removed_topics(before, now), "removed");
}

void test_ha_discovery::meters_gone_from_the_list_are_taken_back()
{
    QTemporaryDir dir;
    // The folder "state" does not exist yet in the new temporary directory, so announcing has to
    // create it before topics can be read back from there.
    const QString state = dir.filePath(u"state/ha-discovery-topics"_s);
    ha_meter pump{0, u"Pump"_s, u"5"_s, u"Zarvik-S1"_s, u"z/meters/Pump/values"_s, u"z/meters/Pump/status"_s};
    // Stands for one start of the logger. The publisher is new each time, so the state file is all
    // that one run passes on to the next.
    const auto run = [&](const std::vector<ha_meter>& meters) {
        recording_publisher publisher;
        announce_to_home_assistant(publisher, u"ha"_s, u"z/logger/status"_s, meters, state);
        return publisher.messages;
    };
    // An empty payload marks a removal, any other a config; the topics come back in publishing
    // order.
    const auto with_payload = [](const std::vector<published>& messages, bool empty) {
        QStringList topics;
        for (const published& m : messages) {
            if (m.payload.isEmpty() == empty)
                topics.append(m.topic);
        }
        return topics;
    };

    const std::vector<published> first = run({pump, roof()});
    QCOMPARE(first.size(), std::size_t(2 * parameter_count));
    QVERIFY(std::all_of(first.begin(), first.end(), [](const published& m) { return m.retained; }));
    QVERIFY(with_payload(first, true).isEmpty());
    QCOMPARE(read_announced_topics(state).size(), qsizetype(2 * parameter_count));

    // The pump left the list: its 40 sensors get an empty retained config.
    const std::vector<published> second = run({roof()});
    QStringList pump_topics;
    for (const ha_message& m : ha_sensor_configs(u"ha"_s, u"z/logger/status"_s, pump))
        pump_topics.append(m.topic);
    // Removals are expected in the order in which the pump's configs are generated.
    QCOMPARE(with_payload(second, true), pump_topics);
    QCOMPARE(with_payload(second, false).size(), qsizetype(parameter_count));
    // The removals must be retained too: a broker deletes its stored message only on an empty
    // payload with the retain flag, and would otherwise keep handing out the old config.
    QVERIFY(std::all_of(second.begin(), second.end(), [](const published& m) { return m.retained; }));
    // The state file now lists the roof meter's topics alone, which is why the third run finds
    // nothing to remove.
    QCOMPARE(read_announced_topics(state), with_payload(second, false));

    // Taken back once: the next start removes nothing more.
    QVERIFY(with_payload(run({roof()}), true).isEmpty());
}

QTEST_GUILESS_MAIN(test_ha_discovery)
#include "test_ha_discovery.moc"
