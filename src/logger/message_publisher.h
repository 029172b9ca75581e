#pragma once

#include <QByteArray>
#include <QString>

// Where the readings go besides the CSV files (the MQTT publisher; a
// recorder in tests). Never waits: a publish is handed over and the call
// returns.
class message_publisher {
public:
    virtual ~message_publisher() = default;
    virtual void publish(const QString& topic, const QByteArray& payload, bool retained) = 0;
};
