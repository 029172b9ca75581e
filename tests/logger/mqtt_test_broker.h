// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real mosquitto on a loopback port of its own, and a subscriber that
// records what arrives, for the logger's end-to-end tests.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <mutex>
#include <vector>

struct mosquitto;
struct mosquitto_message;

class test_broker {
public:
    test_broker();
    ~test_broker();
    // Starts mosquitto on the port (a free one chosen at the first start),
    // anonymous and without persistence; or with a configuration of the
    // caller's (listeners and all).
    bool start(QString& error);
    void set_configuration(const QString& text) { configuration_ = text; }
    QString folder() const { return dir_.path(); }
    // What it logged (for a failing test to show).
    QByteArray log() const;
    void stop();
    quint16 port() const { return port_; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

    // Picks the port now, before the broker starts (a logger may come first).
    void choose_port();
    static quint16 free_port();

private:
    QTemporaryDir dir_;
    QString configuration_;
    QProcess process_;
    quint16 port_ = 0;
};

struct received_message {
    QString topic;
    QByteArray payload;
    bool retained = false;
};

// Subscribes to a filter on every (re)connect; libmosquitto's own thread.
// With a client id, its session outlives a connection (and, with a broker
// that keeps its state, the broker's restart): nothing sent in between is
// missed.
class test_subscriber {
public:
    test_subscriber(quint16 port, const QString& filter, const QByteArray& persistent_id = {});
    ~test_subscriber();
    std::vector<received_message> messages() const;
    std::vector<received_message> on_topic(const QString& topic) const;
    void clear();

private:
    static void on_connect(mosquitto* client, void* self, int code);
    static void on_message(mosquitto* client, void* self, const mosquitto_message* message);

    QByteArray filter_;
    mosquitto* client_ = nullptr;
    mutable std::mutex lock_;
    std::vector<received_message> messages_;
};
