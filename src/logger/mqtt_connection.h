// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logger/mqtt_publisher.h"
#include "logger/mqtt_queue.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <map>
#include <memory>
#include <set>
#include <vector>

struct mosquitto;
class QSocketNotifier;

// The libmosquitto client, living in the publisher's thread: every call on
// the library happens here. See mqtt_publisher for the behaviour.
class mqtt_connection final : public QObject {
    Q_OBJECT
public:
    mqtt_connection(mqtt_settings settings, std::shared_ptr<mqtt_queue> queue, std::shared_ptr<mqtt_counters> counters);
    ~mqtt_connection() override;

    // Slots, invoked queued from the publisher.
    void begin();
    void send(const QString& topic, const QByteArray& payload, bool retained);
    // Readings the publisher has queued (or could not queue), oldest first.
    void send_readings(const std::vector<reading_to_send>& readings);
    void shut_down();

    // Seconds to wait before the n-th attempt after a loss (n = 0, 1, ...).
    static int retry_delay_seconds(int attempt);
    // The backlog's pace: at most this many readings a second, and this many
    // unacknowledged at a time, so that a day's backlog does not flood the
    // broker while live readings go on.
    static constexpr int backlog_per_second = 50;
    static constexpr int backlog_in_flight_max = 20;

signals:
    void finished();
    // The broker (or its TLS) said no in a way only the settings explain,
    // before it had ever taken us: trying again cannot help.
    void configuration_refused(const QString& reason);

private:
    static void on_connect(mosquitto* client, void* self, int code);
    static void on_publish(mosquitto* client, void* self, int mid);
    static void on_log(mosquitto* client, void* self, int level, const char* text);

    void attempt();
    void service();
    void socket_readable();
    void socket_writable();
    void after_library_call(int rc);
    // Why a library call failed: the TLS cause when there is one.
    QString failure(int rc) const;
    void watch_socket();
    void connected();
    void connection_ended(const QString& reason);
    void teardown();
    void schedule_retry();
    void report_problem(const QString& problem);
    bool publish_now(const QString& topic, const QByteArray& payload, bool retained, int* mid = nullptr);
    void finish_stop();
    void drain_backlog();
    void send_reading(const reading_to_send& reading);
    void acknowledged(int mid);
    // The acknowledgements of the last moment, to the queue in one write.
    void write_acknowledgements();
    // Counters, dropped readings and queue failures told after each change.
    void after_queue_change(quint64 dropped_now);
    QString broker() const;

    mqtt_settings settings_;
    QString logger_topic_;
    mosquitto* client_ = nullptr;
    QSocketNotifier* read_ = nullptr;
    QSocketNotifier* write_ = nullptr;
    QTimer housekeeping_{this};
    QTimer retry_{this};
    QTimer connect_deadline_{this};
    QTimer stop_deadline_{this};
    int attempts_ = 0;
    bool connected_ = false;
    bool refused_ = false;      // the broker said no to the CONNECT
    QString refusal_;
    QString tls_failure_; // why TLS failed on this attempt, in words
    bool settings_refused_ = false; // ... for a reason only the settings explain
    bool ever_connected_ = false;
    bool stopping_ = false;
    bool stopped_ = false;
    int offline_mid_ = -1;
    bool offline_acknowledged_ = false;
    QString last_problem_;
    std::map<QString, QByteArray> retained_;
    std::shared_ptr<mqtt_queue> queue_;
    std::shared_ptr<mqtt_counters> counters_;
    QString queue_problem_;
    quint64 dropped_published_ = 0;
    quint64 unstored_readings_ = 0; // in this queue outage
    quint64 unstored_lost_ = 0;     // ... and not sent live either
    QTimer drain_{this};
    std::map<int, quint64> live_in_flight_;    // message id -> queued reading
    std::map<int, quint64> backlog_in_flight_; // message id -> queued reading
    std::set<quint64> readings_in_flight_; // ... and acknowledged, until written
    std::vector<quint64> acknowledgements_;
    QTimer acknowledgement_writing_{this};
    quint64 backlog_after_ = 0; // the backlog goes on after this reading
};
