// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/mqtt_connection.h"

#include "logger/journal.h"
#include "logger/mqtt_topics.h"
#include "logger/tls_checks.h"

#include <QSocketNotifier>
#include <QThread>

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int keepalive_seconds = 30;
constexpr int housekeeping_ms = 1000;
// How long acknowledgements gather before they are written: a crash in between
// sends those readings once more (at least once, as QoS 1 promises anyway).
constexpr int acknowledgement_writing_ms = 100;
// A connection that is neither up nor refused by then is given up and tried again.
constexpr int connect_deadline_ms = 10000;
// How long a clean stop waits for the broker to take "offline".
constexpr int stop_deadline_ms = 1500;
constexpr int qos_at_least_once = 1;
constexpr int drain_ticks_per_second = 10;

// For MOSQ_ERR_ERRNO the reason is in errno, so call this before anything else can change it.
QString library_error(int rc)
{
    QString text = rc == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(std::strerror(errno))
                                        : QString::fromUtf8(mosquitto_strerror(rc));
    if (text.endsWith(u'.'))
        text.chop(1); // it goes inside a sentence of ours
    return text;
}

} // namespace

mqtt_connection::mqtt_connection(mqtt_settings settings, std::shared_ptr<mqtt_queue> queue,
                                 std::shared_ptr<mqtt_counters> counters)
    : settings_(std::move(settings))
    , logger_topic_(logger_status_topic(settings_.prefix))
    , queue_(std::move(queue))
    , counters_(std::move(counters))
{
    drain_.setInterval(1000 / drain_ticks_per_second);
    connect(&drain_, &QTimer::timeout, this, &mqtt_connection::drain_backlog);
    after_queue_change(0);
    housekeeping_.setInterval(housekeeping_ms);
    connect(&housekeeping_, &QTimer::timeout, this, &mqtt_connection::service);
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &mqtt_connection::attempt);
    connect_deadline_.setSingleShot(true);
    connect(&connect_deadline_, &QTimer::timeout, this,
            [this] { connection_ended(QStringLiteral("no answer within %1 s").arg(connect_deadline_ms / 1000)); });
    stop_deadline_.setSingleShot(true);
    connect(&stop_deadline_, &QTimer::timeout, this, &mqtt_connection::finish_stop);
    acknowledgement_writing_.setSingleShot(true);
    acknowledgement_writing_.setInterval(acknowledgement_writing_ms);
    connect(&acknowledgement_writing_, &QTimer::timeout, this, &mqtt_connection::write_acknowledgements);
}

mqtt_connection::~mqtt_connection()
{
    teardown();
}

int mqtt_connection::retry_delay_seconds(int attempt)
{
    static constexpr int first[] = {1, 2, 4};
    // The value indexes the table directly and must not be negative; attempts_ starts at 0 and
    // only rises until connected sets it back.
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
    mosquitto_log_callback_set(client_, &mqtt_connection::on_log);
    tls_failure_.clear();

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
        if (rc != MOSQ_ERR_SUCCESS) {
            // It was there at the start; the library's "invalid arguments" would not say what changed.
            const QString problem = ca_file_problem(settings_.cafile);
            connection_ended(QStringLiteral("cannot use the CA file %1: %2")
                                 .arg(settings_.cafile, problem.isEmpty() ? library_error(rc) : problem));
            return;
        }
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        connection_ended(library_error(rc));
        return;
    }
    refused_ = false;
    const QByteArray host = settings_.host.toUtf8();
    // The one call that may block (name lookup); this thread exists for it.
    settings_refused_ = false;
    rc = mosquitto_connect_async(client_, host.constData(), settings_.port, keepalive_seconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        // On loopback the handshake may fail within this call.
        settings_refused_ = rc == MOSQ_ERR_TLS;
        connection_ended(failure(rc));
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
    connect(read_, &QSocketNotifier::activated, this, &mqtt_connection::socket_readable);
    connect(write_, &QSocketNotifier::activated, this, &mqtt_connection::socket_writable);
}

void mqtt_connection::service()
{
    if (!client_)
        return;
    // A timeout of 0 keeps the library from waiting for the socket, so the event loop stays in
    // control. The housekeeping timer comes here too, because keepalive must go on while the
    // socket is quiet.
    after_library_call(mosquitto_loop(client_, 0, 1));
}

// Once connected, the notifiers say what the socket is ready for: the library
// need not select() on it again, nor on its wake-up pipe (written at every
// publish, and read back one byte a loop). The handshake and the once-a-second
// housekeeping go through the whole loop.
void mqtt_connection::socket_readable()
{
    if (!client_)
        return;
    if (!connected_) {
        service();
        return;
    }
    int rc = mosquitto_loop_read(client_, 1);
    if (rc == MOSQ_ERR_SUCCESS && client_ && mosquitto_want_write(client_))
        rc = mosquitto_loop_write(client_, 1);
    after_library_call(rc);
}

void mqtt_connection::socket_writable()
{
    if (!client_)
        return;
    if (!connected_) {
        service();
        return;
    }
    after_library_call(mosquitto_loop_write(client_, 1));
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
        settings_refused_ = rc == MOSQ_ERR_TLS; // a CA that does not fit, or no TLS on that port
        // Plain MQTT to a TLS port: the broker hangs up (or answers with a
        // TLS alert) before any CONNACK.
        const bool hung_up_before_answering = !connected_ && settings_.cafile.isEmpty() && tls_failure_.isEmpty()
            && (rc == MOSQ_ERR_SUCCESS || rc == MOSQ_ERR_CONN_LOST || rc == MOSQ_ERR_PROTOCOL);
        if (hung_up_before_answering)
            connection_ended(
                QStringLiteral("the broker closed the connection before answering: is it a TLS port? (use --mqtt-cafile)"));
        else
            connection_ended(rc == MOSQ_ERR_SUCCESS && tls_failure_.isEmpty() ? QStringLiteral("connection closed")
                                                                              : failure(rc));
        return;
    }
    if (stopping_ && offline_acknowledged_) {
        finish_stop();
        return;
    }
    if (write_)
        write_->setEnabled(mosquitto_want_write(client_));
}

QString mqtt_connection::failure(int rc) const
{
    return tls_failure_.isEmpty() ? library_error(rc) : tls_failure_;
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
    me->settings_refused_ = code == CONNACK_REFUSED_BAD_USERNAME_PASSWORD || code == CONNACK_REFUSED_NOT_AUTHORIZED;
    QString why = QString::fromUtf8(mosquitto_connack_string(code));
    if (why.endsWith(u'.'))
        why.chop(1);
    me->refusal_ = QStringLiteral("the broker refused the connection (%1)").arg(why);
}

void mqtt_connection::on_log(mosquitto* client, void* self, int level, const char* text)
{
    // The library says only "A TLS error occurred"; while it reports
    // OpenSSL's errors the connection's SSL object still tells the cause.
    auto* me = static_cast<mqtt_connection*>(self);
    if (level != MOSQ_LOG_ERR || !me->tls_failure_.isEmpty())
        return;
    const QString message = QString::fromUtf8(text);
    if (message.startsWith(QLatin1String("OpenSSL Error")))
        me->tls_failure_ =
            tls_failure_cause(mosquitto_ssl_get(client), message, me->settings_.host, me->settings_.cafile);
    else if (message.contains(QLatin1String("CA certificates")))
        me->tls_failure_ = QStringLiteral("cannot use the CA file %1: %2")
                               .arg(me->settings_.cafile, ca_file_problem(me->settings_.cafile));
}

void mqtt_connection::on_publish(mosquitto*, void* self, int mid)
{
    auto* me = static_cast<mqtt_connection*>(self);
    if (me->stopping_ && mid == me->offline_mid_)
        me->offline_acknowledged_ = true;
    me->acknowledged(mid);
}

void mqtt_connection::acknowledged(int mid)
{
    quint64 id = 0;
    if (const auto live = live_in_flight_.find(mid); live != live_in_flight_.end()) {
        id = live->second;
        live_in_flight_.erase(live);
    } else if (const auto backlog = backlog_in_flight_.find(mid); backlog != backlog_in_flight_.end()) {
        id = backlog->second;
        backlog_in_flight_.erase(backlog);
    } else {
        return;
    }
    ++counters_->published;
    if (!queue_) {
        readings_in_flight_.erase(id);
        return;
    }
    // A burst of acknowledgements goes to disk in one write. The reading
    // stays "in flight" meanwhile, so that the backlog does not send it again.
    acknowledgements_.push_back(id);
    if (!acknowledgement_writing_.isActive())
        acknowledgement_writing_.start();
}

void mqtt_connection::write_acknowledgements()
{
    acknowledgement_writing_.stop();
    if (acknowledgements_.empty())
        return;
    queue_->acknowledge(acknowledgements_);
    for (const quint64 id : acknowledgements_)
        readings_in_flight_.erase(id);
    acknowledgements_.clear();
    after_queue_change(0);
}

void mqtt_connection::drain_backlog()
{
    if (!connected_ || !client_ || !queue_) {
        drain_.stop();
        return;
    }
    int sent = 0;
    while (sent < backlog_per_second / drain_ticks_per_second
           && static_cast<int>(backlog_in_flight_.size()) < backlog_in_flight_max) {
        const std::optional<queue_record> next = queue_->next_after(backlog_after_);
        if (!next) {
            drain_.stop(); // all sent; a new connection starts it again
            break;
        }
        if (readings_in_flight_.count(next->id) == 0) {
            int mid = 0;
            if (!publish_now(next->backlog_topic, next->payload, false, &mid))
                break; // tried again at the next tick
            backlog_in_flight_[mid] = next->id;
            readings_in_flight_.insert(next->id);
            ++sent;
        } // else sent live a moment ago and not acknowledged yet
        backlog_after_ = next->id;
    }
    if (sent > 0)
        after_library_call(MOSQ_ERR_SUCCESS);
}

void mqtt_connection::after_queue_change(quint64 dropped_now)
{
    if (!queue_)
        return;
    counters_->waiting = queue_->waiting();
    const quint64 dropped = queue_->dropped();
    counters_->dropped = dropped;
    if (dropped_now > 0)
        log_event(QStringLiteral("MQTT: the queue in %1 is full: dropped its %2 oldest reading(s), %3 since the start")
                      .arg(queue_->folder())
                      .arg(dropped_now)
                      .arg(dropped));
    // Whatever the cause (the bound, damage, a full disk), the count goes
    // out when it changes, and again with every new connection.
    if (dropped != dropped_published_) {
        dropped_published_ = dropped;
        send(logger_dropped_topic(settings_.prefix), QByteArray::number(dropped), true);
    }
    // Once per distinct failure, and once when it works again, with what
    // the outage cost.
    const QString problem = queue_->error();
    if (problem != queue_problem_) {
        if (problem.isEmpty()) {
            log_event(unstored_readings_ > 0
                          ? QStringLiteral("MQTT: the queue is written again; %1 reading(s) could not be stored meanwhile, "
                                           "%2 of them never reached the broker (counted as dropped)")
                                .arg(unstored_readings_)
                                .arg(unstored_lost_)
                          : QStringLiteral("MQTT: the queue is written again"));
            unstored_readings_ = 0;
            unstored_lost_ = 0;
        } else {
            log_event(QStringLiteral("MQTT: queue: %1").arg(problem));
        }
        queue_problem_ = problem;
    }
}

void mqtt_connection::connected()
{
    connected_ = true;
    counters_->connected = true;
    ever_connected_ = true;
    attempts_ = 0;
    last_problem_.clear();
    connect_deadline_.stop();
    log_event(QStringLiteral("MQTT: connected to %1").arg(broker()));
    publish_now(logger_topic_, status_online.toUtf8(), true);
    for (const auto& [topic, payload] : retained_)
        publish_now(topic, payload, true);
    // What the last connection (or run) left unacknowledged.
    backlog_after_ = 0;
    drain_.start();
}

bool mqtt_connection::publish_now(const QString& topic, const QByteArray& payload, bool retained, int* mid)
{
    const QByteArray name = topic.toUtf8();
    const int rc = mosquitto_publish(client_, mid, name.constData(), static_cast<int>(payload.size()),
                                     payload.constData(), qos_at_least_once, retained);
    return rc == MOSQ_ERR_SUCCESS;
}

void mqtt_connection::send(const QString& topic, const QByteArray& payload, bool retained)
{
    if (stopping_)
        return;
    if (retained)
        retained_[topic] = payload;
    if (!connected_ || !client_)
        return;
    publish_now(topic, payload, retained);
    after_library_call(MOSQ_ERR_SUCCESS);
}

void mqtt_connection::send_readings(const std::vector<reading_to_send>& readings)
{
    for (const reading_to_send& reading : readings)
        send_reading(reading);
}

void mqtt_connection::send_reading(const reading_to_send& reading)
{
    if (stopping_)
        return;
    if (queue_ && !reading.queue_id) {
        // Not on the disk (a full disk): only a live send can save it.
        ++unstored_readings_;
        if (!connected_ || !client_) {
            ++unstored_lost_;
            queue_->count_lost(1);
        }
    }
    after_queue_change(reading.dropped);
    if (!connected_ || !client_)
        return;
    // The backlog of a new connection may have sent it already, in the
    // moment between its queueing and its hand-over: one topic, never both.
    if (reading.queue_id
        && (readings_in_flight_.count(*reading.queue_id) > 0 || !queue_->is_waiting(*reading.queue_id)))
        return;
    int mid = 0;
    if (!publish_now(reading.values_topic, reading.payload, false, &mid)) {
        if (!reading.queue_id && queue_) {
            ++unstored_lost_;
            queue_->count_lost(1);
            after_queue_change(0);
        }
        drain_.start(); // it goes on the backlog
        return;
    }
    if (reading.queue_id) {
        live_in_flight_[mid] = *reading.queue_id;
        readings_in_flight_.insert(*reading.queue_id);
    }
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
    if (settings_refused_ && !ever_connected_) {
        // Once the broker has taken us, the same answer is its own change
        // (a restart, a reload) and is waited out like any other.
        log_event(QStringLiteral("MQTT: cannot connect to %1: %2; check the broker settings; stopping").arg(broker(), reason));
        emit configuration_refused(reason);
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
    // The delay is taken before the counter rises: the first retry after a working connection
    // waits 1 s (attempts_ = 0), the fourth in a row 5 s (attempts_ = 3).
    retry_.start(retry_delay_seconds(attempts_) * 1000);
    ++attempts_;
}

void mqtt_connection::teardown()
{
    write_acknowledgements();
    housekeeping_.stop();
    drain_.stop();
    // Unacknowledged, they stay queued for the next connection's backlog.
    live_in_flight_.clear();
    backlog_in_flight_.clear();
    readings_in_flight_.clear();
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
    counters_->connected = false;
}

void mqtt_connection::shut_down()
{
    if (stopping_)
        return;
    stopping_ = true;
    retry_.stop();
    // With no broker connected there is nobody to tell, so the stop completes without waiting.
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
    // The acknowledgement, the deadline and a lost connection can each lead here; only the first
    // gets through, so finished is emitted once.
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
    // Ends the event loop of the client's thread, which is what mqtt_publisher::stop waits for.
    thread()->quit();
}
