// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// A reading on its way out: live on values_topic; one the broker has not
// taken by the time it could goes later on backlog_topic.
struct reading_message {
    QString values_topic;
    QString backlog_topic;
    QByteArray payload;
};

// Where the readings go besides the CSV files (the MQTT publisher; a
// recorder in tests). Never waits: a publish is handed over and the call
// returns.
class message_publisher {
public:
    virtual ~message_publisher() = default;
    virtual void publish(const QString& topic, const QByteArray& payload, bool retained) = 0;
    // A reading: live on values_topic; one the broker has not taken by the
    // time it could goes later on backlog_topic (where one that publishes
    // nothing else sends it live).
    virtual void publish_reading(const QString& values_topic, const QString& backlog_topic, const QByteArray& payload)
    {
        static_cast<void>(backlog_topic);
        publish(values_topic, payload, false);
    }
    // Several readings of one moment, in this order (a publisher that stores
    // them stores them together).
    virtual void publish_readings(const std::vector<reading_message>& readings)
    {
        for (const reading_message& r : readings)
            publish_reading(r.values_topic, r.backlog_topic, r.payload);
    }
};
