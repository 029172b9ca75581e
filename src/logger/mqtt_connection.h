#pragma once

#include "logger/mqtt_publisher.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <map>

struct mosquitto;
class QSocketNotifier;

// The libmosquitto client, living in the publisher's thread: every call on
// the library happens here. See mqtt_publisher for the behaviour.
class mqtt_connection final : public QObject {
    Q_OBJECT
public:
    explicit mqtt_connection(mqtt_settings settings);
    ~mqtt_connection() override;

    // Slots, invoked queued from the publisher.
    void begin();
    void send(const QString& topic, const QByteArray& payload, bool retained);
    void shut_down();

    // Seconds to wait before the n-th attempt after a loss (n = 0, 1, ...).
    static int retry_delay_seconds(int attempt);

signals:
    void finished();

private:
    static void on_connect(mosquitto* client, void* self, int code);
    static void on_publish(mosquitto* client, void* self, int mid);
    static void on_log(mosquitto* client, void* self, int level, const char* text);

    void attempt();
    void service();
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
    bool stopping_ = false;
    bool stopped_ = false;
    int offline_mid_ = -1;
    bool offline_acknowledged_ = false;
    QString last_problem_;
    std::map<QString, QByteArray> retained_;
    std::map<QString, QByteArray> waiting_values_;
};
