// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/mqtt_publisher.h"

#include "logger/mqtt_connection.h"
#include "logger/mqtt_queue.h"

#include <QDeadlineTimer>
#include <QThread>

#include <mosquitto.h>

namespace {

// How long the readings of one moment gather before they go to the client
// thread together.
constexpr int hand_over_ms = 20;

} // namespace

// Must exist before the first publisher is made and outlive the last: libmosquitto wants
// mosquitto_lib_init() ahead of its other functions.
mqtt_library_scope::mqtt_library_scope()
{
    mosquitto_lib_init();
}

mqtt_library_scope::~mqtt_library_scope()
{
    mosquitto_lib_cleanup();
}

// Thread and connection get no parent: Qt moves no object that has one to another thread, and
// stop() has to be able to leave both behind. queue_ takes its copy before the pointer is moved
// on, because members are initialised in the header's order.
mqtt_publisher::mqtt_publisher(const mqtt_settings& settings, std::shared_ptr<mqtt_queue> queue, QObject* parent)
    : QObject(parent)
    , counters_(std::make_shared<mqtt_counters>())
    , queue_(queue)
    , thread_(new QThread)
    , connection_(new mqtt_connection(settings, std::move(queue), counters_))
{
    thread_->setObjectName(QStringLiteral("mqtt"));
    // The connection's timers move along as its children; a QTimer can only be started in the
    // thread it lives in.
    connection_->moveToThread(thread_);
    connect(connection_, &mqtt_connection::configuration_refused, this, &mqtt_publisher::configuration_refused);
    // Deferred deletions still run while a thread finishes, so the connection is destroyed in its
    // own thread.
    QObject::connect(thread_, &QThread::finished, connection_, &QObject::deleteLater);
    hand_over_.setSingleShot(true);
    hand_over_.setInterval(hand_over_ms);
    connect(&hand_over_, &QTimer::timeout, this, &mqtt_publisher::hand_over_readings);
}

mqtt_publisher::~mqtt_publisher()
{
    stop(0);
}

void mqtt_publisher::start()
{
    if (!thread_ || thread_->isRunning())
        return;
    // Tells stop() a thread that never ran from one that has already ended and deleted the
    // connection.
    started_ = true;
    thread_->start();
    QMetaObject::invokeMethod(connection_, &mqtt_connection::begin, Qt::QueuedConnection);
}

void mqtt_publisher::publish(const QString& topic, const QByteArray& payload, bool retained)
{
    if (!connection_)
        return;
    hand_over_readings(); // in the order they were made
    // The lambda holds the connection and not this object, which may be gone by the time it runs.
    mqtt_connection* connection = connection_;
    QMetaObject::invokeMethod(
        connection_, [connection, topic, payload, retained] { connection->send(topic, payload, retained); },
        Qt::QueuedConnection);
}

void mqtt_publisher::publish_reading(const QString& values_topic, const QString& backlog_topic, const QByteArray& payload)
{
    publish_readings({{values_topic, backlog_topic, payload}});
}

void mqtt_publisher::publish_readings(const std::vector<reading_message>& readings)
{
    if (!connection_ || readings.empty())
        return;
    std::vector<mqtt_queue::push_result> pushed;
    if (queue_)
        pushed = queue_->push_all(readings);
    for (std::size_t k = 0; k < readings.size(); ++k) {
        reading_to_send reading{readings[k].values_topic, readings[k].payload, std::nullopt, 0};
        // Without a queue pushed is empty, so the reading keeps no queue id and goes live only.
        if (k < pushed.size()) {
            reading.queue_id = pushed[k].id;
            reading.dropped = pushed[k].dropped;
        }
        readings_waiting_.push_back(std::move(reading));
    }
    // A running timer is not restarted: readings made at 0 and 15 ms both leave at 20 ms, and a
    // steady stream cannot put the hand-over off.
    if (!hand_over_.isActive())
        hand_over_.start();
}

void mqtt_publisher::hand_over_readings()
{
    hand_over_.stop();
    if (readings_waiting_.empty() || !connection_)
        return;
    mqtt_connection* connection = connection_;
    QMetaObject::invokeMethod(
        connection_, [connection, readings = std::move(readings_waiting_)] { connection->send_readings(readings); },
        Qt::QueuedConnection);
    // A moved-from vector may hold anything valid; this makes it surely empty for the next
    // readings.
    readings_waiting_.clear();
}

bool mqtt_publisher::stop(int wait_ms)
{
    if (!thread_)
        return true;
    // Posted ahead of shut_down, so the last readings reach the connection first.
    hand_over_readings();
    if (thread_->isRunning()) {
        QMetaObject::invokeMethod(connection_, &mqtt_connection::shut_down, Qt::QueuedConnection);
        if (!thread_->wait(QDeadlineTimer(wait_ms))) {
            // Still inside a name lookup: leave thread and client to the
            // end of the process rather than destroy a running thread.
            thread_ = nullptr;
            connection_ = nullptr;
            return false;
        }
    } else if (!started_) {
        delete connection_; // nothing ever ran in the thread
    } // else the thread's end has deleted it
    delete thread_;
    thread_ = nullptr;
    connection_ = nullptr;
    return true;
}
