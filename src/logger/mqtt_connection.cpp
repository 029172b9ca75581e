#include "logger/mqtt_connection.h"

#include "logger/logger_log.h"
#include "logger/mqtt_topics.h"

#include <QSocketNotifier>
#include <QThread>

#include <mosquitto.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int keepalive_seconds = 30;
constexpr int housekeeping_ms = 1000;
// A connection that is neither up nor refused by then is given up and tried again.
constexpr int connect_deadline_ms = 10000;
// How long a clean stop waits for the broker to take "offline".
constexpr int stop_deadline_ms = 1500;
constexpr int qos_at_least_once = 1;

QString library_error(int rc)
{
    QString text = rc == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(std::strerror(errno))
                                        : QString::fromUtf8(mosquitto_strerror(rc));
    if (text.endsWith(u'.'))
        text.chop(1); // it goes inside a sentence of ours
    return text;
}

} // namespace

mqtt_connection::mqtt_connection(mqtt_settings settings)
    : settings_(std::move(settings))
    , logger_topic_(logger_status_topic(settings_.prefix))
{
    housekeeping_.setInterval(housekeeping_ms);
    connect(&housekeeping_, &QTimer::timeout, this, &mqtt_connection::service);
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &mqtt_connection::attempt);
    connect_deadline_.setSingleShot(true);
    connect(&connect_deadline_, &QTimer::timeout, this,
            [this] { connection_ended(QStringLiteral("no answer within %1 s").arg(connect_deadline_ms / 1000)); });
    stop_deadline_.setSingleShot(true);
    connect(&stop_deadline_, &QTimer::timeout, this, &mqtt_connection::finish_stop);
}

mqtt_connection::~mqtt_connection()
{
    teardown();
}

int mqtt_connection::retry_delay_seconds(int attempt)
{
    static constexpr int first[] = {1, 2, 4};
    return attempt < 3 ? first[attempt] : 5;
}

QString mqtt_connection::broker() const
{
    return QStringLiteral("%1:%2").arg(settings_.host).arg(settings_.port);
}

void mqtt_connection::begin()
{
    log_event(QStringLiteral("MQTT: connecting to %1%2").arg(broker(), settings_.cafile.isEmpty() ? QString()
                                                                                                   : QStringLiteral(" (TLS)")));
    attempt();
}

void mqtt_connection::attempt()
{
    teardown();
    if (stopping_)
        return;
    const QByteArray id = settings_.client_id.toUtf8();
    client_ = mosquitto_new(id.constData(), true, this);
    if (!client_) {
        connection_ended(QStringLiteral("no memory for a client"));
        return;
    }
    mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(client_, &mqtt_connection::on_connect);
    mosquitto_publish_callback_set(client_, &mqtt_connection::on_publish);

    const QByteArray will_topic = logger_topic_.toUtf8();
    const QByteArray offline = status_offline.toUtf8();
    int rc = mosquitto_will_set(client_, will_topic.constData(), static_cast<int>(offline.size()), offline.constData(),
                                qos_at_least_once, true);
    if (rc == MOSQ_ERR_SUCCESS && !settings_.user.isEmpty()) {
        const QByteArray user = settings_.user.toUtf8();
        const QByteArray password = settings_.password.value_or(QByteArray());
        rc = mosquitto_username_pw_set(client_, user.constData(), settings_.password ? password.constData() : nullptr);
    }
    if (rc == MOSQ_ERR_SUCCESS && !settings_.cafile.isEmpty()) {
        const QByteArray cafile = settings_.cafile.toLocal8Bit();
        rc = mosquitto_tls_set(client_, cafile.constData(), nullptr, nullptr, nullptr, nullptr);
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        connection_ended(library_error(rc));
        return;
    }
    refused_ = false;
    const QByteArray host = settings_.host.toUtf8();
    // The one call that may block (name lookup); this thread exists for it.
    rc = mosquitto_connect_async(client_, host.constData(), settings_.port, keepalive_seconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        connection_ended(library_error(rc));
        return;
    }
    watch_socket();
    housekeeping_.start();
    connect_deadline_.start(connect_deadline_ms);
    after_library_call(MOSQ_ERR_SUCCESS);
}

void mqtt_connection::watch_socket()
{
    const int fd = mosquitto_socket(client_);
    if (fd < 0)
        return;
    read_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    write_ = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    connect(read_, &QSocketNotifier::activated, this, &mqtt_connection::service);
    connect(write_, &QSocketNotifier::activated, this, &mqtt_connection::service);
}

void mqtt_connection::service()
{
    if (!client_)
        return;
    after_library_call(mosquitto_loop(client_, 0, 1));
}

void mqtt_connection::after_library_call(int rc)
{
    if (!client_)
        return;
    if (refused_) {
        connection_ended(refusal_);
        return;
    }
    if (rc != MOSQ_ERR_SUCCESS || mosquitto_socket(client_) < 0) {
        connection_ended(rc == MOSQ_ERR_SUCCESS ? QStringLiteral("connection closed") : library_error(rc));
        return;
    }
    if (stopping_ && offline_acknowledged_) {
        finish_stop();
        return;
    }
    if (write_)
        write_->setEnabled(mosquitto_want_write(client_));
}

void mqtt_connection::on_connect(mosquitto*, void* self, int code)
{
    auto* me = static_cast<mqtt_connection*>(self);
    if (code == 0) {
        me->connected();
        return;
    }
    // Torn down once the library call returns, never inside its callback.
    me->refused_ = true;
    QString why = QString::fromUtf8(mosquitto_connack_string(code));
    if (why.endsWith(u'.'))
        why.chop(1);
    me->refusal_ = QStringLiteral("the broker refused the connection (%1)").arg(why);
}

void mqtt_connection::on_publish(mosquitto*, void* self, int mid)
{
    auto* me = static_cast<mqtt_connection*>(self);
    if (me->stopping_ && mid == me->offline_mid_)
        me->offline_acknowledged_ = true;
}

void mqtt_connection::connected()
{
    connected_ = true;
    attempts_ = 0;
    last_problem_.clear();
    connect_deadline_.stop();
    log_event(QStringLiteral("MQTT: connected to %1").arg(broker()));
    publish_now(logger_topic_, status_online.toUtf8(), true);
    for (const auto& [topic, payload] : retained_)
        publish_now(topic, payload, true);
    // The latest values that came while no broker was there.
    std::map<QString, QByteArray> waiting;
    waiting.swap(waiting_values_);
    for (const auto& [topic, payload] : waiting)
        publish_now(topic, payload, false);
}

bool mqtt_connection::publish_now(const QString& topic, const QByteArray& payload, bool retained, int* mid)
{
    const QByteArray name = topic.toUtf8();
    const int rc = mosquitto_publish(client_, mid, name.constData(), static_cast<int>(payload.size()),
                                     payload.constData(), qos_at_least_once, retained);
    if (rc != MOSQ_ERR_SUCCESS && !retained)
        waiting_values_[topic] = payload;
    return rc == MOSQ_ERR_SUCCESS;
}

void mqtt_connection::send(const QString& topic, const QByteArray& payload, bool retained)
{
    if (stopping_)
        return;
    if (retained)
        retained_[topic] = payload;
    if (!connected_ || !client_) {
        if (!retained)
            waiting_values_[topic] = payload;
        return;
    }
    publish_now(topic, payload, retained);
    after_library_call(MOSQ_ERR_SUCCESS);
}

void mqtt_connection::connection_ended(const QString& reason)
{
    const bool was_connected = connected_;
    teardown();
    if (stopping_) {
        finish_stop();
        return;
    }
    if (was_connected) {
        log_event(log_priority::warning,
                  QStringLiteral("MQTT: lost the connection to %1 (%2); reconnecting").arg(broker(), reason));
        last_problem_.clear();
    } else {
        report_problem(reason);
    }
    schedule_retry();
}

void mqtt_connection::report_problem(const QString& problem)
{
    // Once per distinct problem: a broker that stays away is not a new event
    // every five seconds.
    if (problem == last_problem_)
        return;
    last_problem_ = problem;
    log_event(log_priority::warning, QStringLiteral("MQTT: cannot connect to %1: %2; retrying").arg(broker(), problem));
}

void mqtt_connection::schedule_retry()
{
    retry_.start(retry_delay_seconds(attempts_) * 1000);
    ++attempts_;
}

void mqtt_connection::teardown()
{
    housekeeping_.stop();
    connect_deadline_.stop();
    delete read_;
    read_ = nullptr;
    delete write_;
    write_ = nullptr;
    if (client_) {
        mosquitto_destroy(client_);
        client_ = nullptr;
    }
    connected_ = false;
}

void mqtt_connection::shut_down()
{
    if (stopping_)
        return;
    stopping_ = true;
    retry_.stop();
    if (!connected_ || !client_) {
        finish_stop();
        return;
    }
    offline_acknowledged_ = false;
    if (!publish_now(logger_topic_, status_offline.toUtf8(), true, &offline_mid_)) {
        finish_stop();
        return;
    }
    stop_deadline_.start(stop_deadline_ms);
    after_library_call(MOSQ_ERR_SUCCESS);
}

void mqtt_connection::finish_stop()
{
    if (stopped_)
        return;
    stopped_ = true;
    stop_deadline_.stop();
    if (client_ && connected_) {
        mosquitto_disconnect(client_); // a clean end: the broker drops the will
        log_event(QStringLiteral("MQTT: disconnected from %1").arg(broker()));
    }
    teardown();
    emit finished();
    thread()->quit();
}
