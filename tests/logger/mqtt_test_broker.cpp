// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt_test_broker.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <mosquitto.h>
#include <pwd.h>
#include <unistd.h>

// Runs a mosquitto process for a test and records what a subscriber receives from it. The broker
// side writes a configuration into its temporary folder, launches the program and waits until the
// port accepts a connection. The subscriber side works on libmosquitto's thread, whose callbacks
// fill a list under a lock while the test reads copies of it.
test_broker::test_broker() = default;

test_broker::~test_broker()
{
    stop();
}

quint16 test_broker::free_port()
{
    // Port 0 lets the system choose. The server closes on return, which frees the port for
    // mosquitto to bind; 0 comes back if listening failed.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

void test_broker::choose_port()
{
    // Chosen once and then kept, so a broker started again returns on the port its clients already
    // know.
    if (port_ == 0)
        port_ = free_port();
}

bool test_broker::start(QString& error)
{
    choose_port();
    const QString config = dir_.filePath(QStringLiteral("mosquitto.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = QStringLiteral("cannot write %1").arg(config);
        return false;
    }
    // Its log goes to a file beside the configuration, out of the test's output.
    // Started as root, mosquitto would become the "mosquitto" user, who can
    // neither write that log nor keep its state in the test's folder: it
    // stays the user who runs the test (an option it ignores unless root).
    const passwd* me = getpwuid(geteuid());
    const QString user = me ? QStringLiteral("user %1\n").arg(QString::fromLocal8Bit(me->pw_name)) : QString();
    // A caller's configuration replaces the default text whole. It must listen on port_, which the
    // probe below tries, and end with a line break, since the user and log lines are joined
    // straight onto it.
    const QString text = !configuration_.isEmpty()
        ? configuration_
        : QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\n").arg(port_);
    file.write((text + user + QStringLiteral("log_dest file %1\n").arg(dir_.filePath(QStringLiteral("mosquitto.log")))).toUtf8());
    file.close();
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), config});
    // This shows only that the process was launched; a configuration it refuses shows up in the
    // probe below.
    if (!process_.waitForStarted(5000)) {
        error = QStringLiteral("mosquitto does not start: %1").arg(process_.errorString());
        return false;
    }
    // Ready when it takes connections.
    const bool listening = QTest::qWaitFor([&] {
        // Each try uses a new socket and waits up to 100 ms; the tries go on for about 5 seconds.
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port_);
        return probe.waitForConnected(100);
    }, 5000);
    if (!listening)
        error = QStringLiteral("mosquitto does not listen on port %1").arg(port_);
    return listening;
}

QByteArray test_broker::log() const
{
    QFile file(dir_.filePath(QStringLiteral("mosquitto.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void test_broker::stop()
{
    // A stop before any start, or a second one, does nothing, so the destructor can call it after
    // a test already has.
    if (process_.state() == QProcess::NotRunning)
        return;
    // Asked to end first, so that it can close down in order; killed only after 5 seconds.
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(2000);
    }
}

test_subscriber::test_subscriber(quint16 port, const QString& filter, const QByteArray& persistent_id)
    : filter_(filter.toUtf8())
{
    client_ = persistent_id.isEmpty() ? mosquitto_new(nullptr, true, this)
                                      : mosquitto_new(persistent_id.constData(), false, this);
    // The callbacks are set before the loop starts, so the first connection already finds them.
    mosquitto_connect_callback_set(client_, &test_subscriber::on_connect);
    mosquitto_message_callback_set(client_, &test_subscriber::on_message);
    mosquitto_reconnect_delay_set(client_, 1, 1, false);
    mosquitto_connect_async(client_, "127.0.0.1", port, 10);
    mosquitto_loop_start(client_);
}

test_subscriber::~test_subscriber()
{
    // The order matters: the network thread uses client_, so it must have ended before the client
    // is destroyed.
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, true);
    mosquitto_destroy(client_);
}

void test_subscriber::on_connect(mosquitto* client, void* self, int code)
{
    if (code == 0)
        mosquitto_subscribe(client, nullptr, static_cast<test_subscriber*>(self)->filter_.constData(), 1);
}

void test_subscriber::on_message(mosquitto*, void* self, const mosquitto_message* message)
{
    auto* me = static_cast<test_subscriber*>(self);
    const std::lock_guard guard(me->lock_);
    // Topic and payload are copied because libmosquitto frees the message once the callback
    // returns.
    me->messages_.push_back({QString::fromUtf8(message->topic),
                             QByteArray(static_cast<const char*>(message->payload), message->payloadlen),
                             message->retain});
}

std::vector<received_message> test_subscriber::messages() const
{
    const std::lock_guard guard(lock_);
    return messages_;
}

std::vector<received_message> test_subscriber::on_topic(const QString& topic) const
{
    std::vector<received_message> found;
    // messages() takes the lock itself and returns a copy. Holding lock_ here as well would
    // deadlock, as the mutex is not recursive.
    for (const received_message& m : messages()) {
        if (m.topic == topic)
            found.push_back(m);
    }
    return found;
}

void test_subscriber::clear()
{
    const std::lock_guard guard(lock_);
    messages_.clear();
}
