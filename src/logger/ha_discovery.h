// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Home Assistant's MQTT discovery: one device per meter, one sensor per
// quantity, each a retained config message that points Home Assistant at
// the meter's values topic. Pure: the messages are built here and published
// elsewhere.
struct ha_meter {
    int model_code = 0; // the meter list's type code
    QString description;
    QString address;
    QString model;
    QString values_topic;
    QString status_topic;
};

struct ha_message {
    QString topic;
    QByteArray payload;
};

inline const QString ha_default_discovery_prefix = QStringLiteral("homeassistant");

// The device's stable id: the model code and the address, e.g.
// "zarvik_4_10_0_0_7" ('_' for every character a discovery topic cannot hold).
QString ha_device_id(int model_code, const QString& address);

// The 40 sensors of a meter, on <discovery prefix>/sensor/<device id>/<quantity>/config.
// Available while both the logger and the meter say "online".
std::vector<ha_message> ha_sensor_configs(const QString& discovery_prefix, const QString& logger_status_topic,
                                          const ha_meter& meter);

// The config topics of `before` that `now` no longer has, in the order of `before`.
QStringList ha_removed_topics(const QStringList& before, const QStringList& now);
