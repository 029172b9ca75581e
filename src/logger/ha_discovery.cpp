// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/ha_discovery.h"

#include "comm/parameter_catalogue.h"
#include "logger/mqtt_topics.h"
#include "logger/quantity_kinds.h"
#include "logger/reading_json.h"

#include <QSet>

namespace {

// Builds the messages that describe a meter's quantities to Home Assistant as sensors, without
// publishing them. ha_sensor_configs walks the quantity catalogue, maps each kind to a class, unit
// and factor, and writes one config payload per quantity, pointing at the meter's single values
// topic. The device id ties them together: it is in the topic, in the unique ids and in the device
// block. ha_removed_topics compares two lists of such topics to find those to withdraw. There is
// no shared state.
struct ha_class {
    const char* device_class; // nothing: Home Assistant has none for it
    const char* unit;         // Home Assistant's unit; nothing for none
    int factor;               // from the shown value to that unit
    // "measurement" is for a value of the moment, "total_increasing" for a counter that grows and
    // may start again from zero.
    const char* state_class;
};

// Home Assistant's sensor device classes take only some units: reactive
// power in var and apparent power in VA, so those are sent as kvar and kVA
// times 1000. Reactive and apparent energy have no device class.
ha_class class_of(quantity_kind kind)
{
    switch (kind) {
    case quantity_kind::voltage: return {"voltage", "V", 1, "measurement"};
    case quantity_kind::current: return {"current", "A", 1, "measurement"};
    case quantity_kind::active_power: return {"power", "kW", 1, "measurement"};
    case quantity_kind::reactive_power: return {"reactive_power", "var", 1000, "measurement"};
    case quantity_kind::apparent_power: return {"apparent_power", "VA", 1000, "measurement"};
    case quantity_kind::power_factor: return {"power_factor", nullptr, 1, "measurement"};
    case quantity_kind::frequency: return {"frequency", "Hz", 1, "measurement"};
    case quantity_kind::active_energy: return {"energy", "kWh", 1, "total_increasing"};
    case quantity_kind::reactive_energy: return {nullptr, "kvarh", 1, "total_increasing"};
    case quantity_kind::apparent_energy: return {nullptr, "kVAh", 1, "total_increasing"};
    }
    // Reached just for a value outside the enum: a plain number without class or unit.
    return {nullptr, nullptr, 1, "measurement"};
}

QString topic_id(const QString& text)
{
    QString id;
    for (const QChar c : text)
        id += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'_' || c == u'-' ? c : u'_';
    return id;
}

QString value_template(const QString& key, int factor)
{
    // A quantity without a reply is null in the JSON: "None" is Home
    // Assistant's word for unknown.
    const QString value = QStringLiteral("value_json['values']['%1']").arg(key);
    if (factor == 1)
        return QStringLiteral("{{ %1 }}").arg(value);
    // The check for a number comes first because multiplying null would be an error in the
    // template. With a factor of 1000, 1.2345 becomes 1234.5, and rounding hides the noise of the
    // multiplication.
    return QStringLiteral("{% set v = %1 %}{{ (v * %2) | round(3) if v is number else none }}").arg(value).arg(factor);
}

QByteArray availability(const QString& topic)
{
    // The two words are the shared status constants, so that they match what is published on the
    // status topics.
    return "{\"topic\":" + json_string(topic) + ",\"payload_available\":" + json_string(status_online)
        + ",\"payload_not_available\":" + json_string(status_offline) + '}';
}

} // namespace

QString ha_device_id(int model_code, const QString& address)
{
    // Spaces around the address are cut first, or they would become underscores and make a
    // different device.
    return topic_id(QStringLiteral("zarvik_%1_%2").arg(model_code).arg(address.trimmed()));
}

std::vector<ha_message> ha_sensor_configs(const QString& discovery_prefix, const QString& logger_status_topic,
                                          const ha_meter& meter)
{
    const QString device_id = ha_device_id(meter.model_code, meter.address);
    // The same block goes into each sensor's config; its identifier is what makes Home Assistant
    // group them under one device.
    const QByteArray device = "{\"identifiers\":[" + json_string(device_id) + "],\"name\":" + json_string(meter.description)
        + ",\"model\":" + json_string(meter.model) + '}';
    const QByteArray available = "[" + availability(logger_status_topic) + ',' + availability(meter.status_topic) + ']';
    std::vector<ha_message> messages;
    for (std::size_t i = 0; i < parameter_count; ++i) {
        const quantity_description& q = describe_quantity(i);
        const ha_class c = class_of(q.kind);
        // Home Assistant recognises a sensor by this id, so changing a slug or the device id makes
        // a new sensor instead of renaming the old one.
        const QString unique_id = device_id + u'_' + q.slug;
        QByteArray p = "{\"name\":" + json_string(q.name) + ",\"unique_id\":" + json_string(unique_id)
            + ",\"object_id\":" + json_string(unique_id) + ",\"state_topic\":" + json_string(meter.values_topic)
            + ",\"value_template\":" + json_string(value_template(q.key, c.factor));
        // A null class or unit leaves the member out altogether; converting it would write an
        // empty string instead.
        if (c.device_class)
            p += ",\"device_class\":\"" + QByteArray(c.device_class) + '"';
        if (c.unit)
            p += ",\"unit_of_measurement\":\"" + QByteArray(c.unit) + '"';
        // Mode "all" needs both topics to say online, so a stopped logger makes its meters'
        // sensors unavailable too. The two closing braces end the origin and the whole payload.
        p += ",\"state_class\":\"" + QByteArray(c.state_class) + "\",\"availability\":" + available
            + ",\"availability_mode\":\"all\",\"qos\":1,\"device\":" + device
            + ",\"origin\":{\"name\":\"zarvik-logger\"}}";
        messages.push_back({discovery_prefix + QStringLiteral("/sensor/") + device_id + u'/' + q.slug + QStringLiteral("/config"), p});
    }
    return messages;
}

QStringList ha_removed_topics(const QStringList& before, const QStringList& now)
{
    const QSet<QString> kept(now.cbegin(), now.cend());
    QStringList removed;
    for (const QString& topic : before) {
        // The second test drops repeats within `before`: a, b, a, c against b gives a, c.
        if (!kept.contains(topic) && !removed.contains(topic))
            removed.append(topic);
    }
    return removed;
}
