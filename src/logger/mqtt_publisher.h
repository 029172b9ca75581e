// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logger/message_publisher.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class QThread;
class mqtt_connection;
class mqtt_queue;

struct mqtt_settings {
    QString host;
    quint16 port = 1883;
    QString user;                       // empty: no user name
    std::optional<QByteArray> password; // only with a user
    QString cafile;                     // empty: plain TCP
    QString prefix = QStringLiteral("zarvik");
    QString client_id;
    QString queue_folder;
    qint64 queue_max_bytes = 0;
};

// A reading on its way to the client thread: where it goes live, and its
// place in the queue.
struct reading_to_send {
    QString values_topic;
    QByteArray payload;
    std::optional<quint64> queue_id; // nothing: not in the queue
    quint64 dropped = 0;             // old readings the queue dropped for it
};

// What the client thread has done with the readings, for anyone to read.
struct mqtt_counters {
    std::atomic<quint64> published{0}; // acknowledged by the broker
    std::atomic<quint64> dropped{0};   // given up to keep the queue in its bound
    std::atomic<qint64> waiting{0};    // in the queue now
    std::atomic<bool> connected{false};
};

// libmosquitto's process-wide set-up, for the life of the program (main and
// test fixtures hold one).
class mqtt_library_scope {
public:
    mqtt_library_scope();
    ~mqtt_library_scope();
    mqtt_library_scope(const mqtt_library_scope&) = delete;
    mqtt_library_scope& operator=(const mqtt_library_scope&) = delete;
};

// Publishes to an MQTT broker (QoS 1) without ever making its caller wait.
//
// The client runs in a thread of its own, with libmosquitto's socket watched
// by a QSocketNotifier and its housekeeping on a QTimer there. The thread is
// what keeps the bus pacing steady: libmosquitto resolves the broker's name
// with a blocking getaddrinfo() inside its connect call, and a name server
// that does not answer would otherwise hold up the 0.2 s requests for
// seconds. The reconnecting is our own (libmosquitto's loop thread retries
// on a schedule of its own): after 1, 2 and 4 s, then every 5 s.
//
// The logger status topic is "online" (retained) while connected and
// "offline" through the last will, or published on a clean stop. Retained
// messages are kept and sent again on every new connection (a broker without
// persistence has lost them). Readings go through the queue on disk: each
// one is sent live when made and stays queued until the broker acknowledges
// it; what is still queued after a reconnect (or a restart) is sent, oldest
// first and at a bounded rate, on the backlog topics.
class mqtt_publisher final : public QObject, public message_publisher {
    Q_OBJECT
public:
    // queue: opened, or nothing to send readings live only.
    mqtt_publisher(const mqtt_settings& settings, std::shared_ptr<mqtt_queue> queue, QObject* parent = nullptr);
    ~mqtt_publisher() override;

    void start();
    // Hands the message to the client thread; returns at once.
    void publish(const QString& topic, const QByteArray& payload, bool retained) override;
    // Stores the reading in the queue before it returns; sends it from the
    // client thread, together with those of the same moment (the replies of
    // a batch of meters wake that thread once, not once each).
    void publish_reading(const QString& values_topic, const QString& backlog_topic, const QByteArray& payload) override;
    // The same for several, stored in the queue with one write.
    void publish_readings(const std::vector<reading_message>& readings) override;
    const mqtt_counters& counters() const { return *counters_; }
    // Publishes "offline" on the logger status (when connected), disconnects
    // and ends the thread, waiting at most wait_ms for all of it. False when
    // the thread could not be ended in time (stuck in a name lookup): it is
    // then left to end with the process.
    bool stop(int wait_ms = 3000);

signals:
    // No broker will take these settings (not authorised, a CA that does
    // not fit): told before the broker ever accepted this logger.
    void configuration_refused(const QString& reason);

private:
    // What gathered since the first reading waiting, to the client thread.
    void hand_over_readings();

    // Shared with the client thread, which may outlive this object (stop()).
    std::shared_ptr<mqtt_counters> counters_;
    std::shared_ptr<mqtt_queue> queue_;
    QThread* thread_ = nullptr;
    mqtt_connection* connection_ = nullptr;
    bool started_ = false;
    std::vector<reading_to_send> readings_waiting_;
    QTimer hand_over_{this};
};
