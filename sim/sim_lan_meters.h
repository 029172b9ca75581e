// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Zarvik-N4" meters on the LAN, simulated on loopback addresses: each binds
// its own address (127.0.0.2, 127.0.0.3, ... by default) on the request port
// and answers values requests and clock reads and writes; a responder on
// 127.255.255.255 answers discovery broadcasts for all of them.
//
// Only loopback addresses are ever bound, and only loopback senders
// (127.0.0.0/8) get an answer, so this can never talk to a real network.

#include "sim_meter_clock.h"
#include "sim_model_time.h"
#include "sim_value_model.h"

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class QUdpSocket;

struct sim_lan_options
{
    int count = 1;
    QHostAddress first_address{QStringLiteral("127.0.0.2")}; // the others follow it
    quint16 request_port = 28674;
    quint16 discovery_port = 28673;
    QHostAddress discovery_address{QStringLiteral("127.255.255.255")};
    bool answer_discovery = true;
    int reply_delay_ms = 0;
    double drop_share = 0.0; // 0..1: share of replies never sent
    quint32 seed = 1;
    std::optional<QDateTime> freeze_at;   // model time stands still here
    std::optional<QDateTime> clock_start; // meter clocks start here (default: now)
    double clock_drift_seconds_per_hour = 0; // every meter clock gains this much
    bool clocks_refuse_setting = false;      // every meter answers a clock setting without taking it
};

class sim_lan_meters : public QObject
{
    Q_OBJECT
public:
    explicit sim_lan_meters(const sim_lan_options& options = {}, QObject* parent = nullptr);
    ~sim_lan_meters() override;

    // Binds every meter and the discovery responder. False (see
    // error_string()) for a non-loopback address or a port already taken.
    bool start();
    void stop();
    bool is_running() const { return running_; }
    QString error_string() const { return error_; }

    QList<QHostAddress> addresses() const;
    sim_model_time& model_time() { return time_; }
    void set_reply_delay_ms(int ms) { reply_delay_ms_ = ms; }
    void set_drop_share(double share) { drop_share_ = share; }

    // The 40 floats a values reply of this meter carries now, in index order.
    std::optional<std::array<float, sim_quantity_count>> values(const QHostAddress& meter) const;
    std::optional<QDateTime> meter_clock(const QHostAddress& meter) const;
    bool set_meter_clock(const QHostAddress& meter, const QDateTime& moment);
    // The clock of one meter: its drift and whether it refuses settings.
    bool set_clock_faults(const QHostAddress& meter, double drift_seconds_per_hour, bool refuses_setting);

signals:
    void request_answered(const QHostAddress& meter, int message_code);
    void discovery_answered(const QHostAddress& client, quint16 client_port);

private:
    struct meter
    {
        QHostAddress address;
        sim_value_model model;
        sim_meter_clock clock;
        QUdpSocket* requests = nullptr;
        QUdpSocket* discovery = nullptr; // replies leave from address:discovery_port
    };

    const meter* find(const QHostAddress& address) const;
    float value_for_code(const meter& m, int code) const;
    void read_requests(meter& m);
    // `only`: the meter a discovery was sent to directly; nullptr for a broadcast.
    void read_discovery(QUdpSocket* socket, const meter* only);
    void answer_discovery(const QHostAddress& client, quint16 client_port, const meter* only);
    void send(QUdpSocket* socket, const QByteArray& data, const QHostAddress& to, quint16 port);

    sim_lan_options options_;
    std::vector<meter> meters_;
    sim_model_time time_;
    QRandomGenerator random_;
    int reply_delay_ms_ = 0;
    double drop_share_ = 0.0;
    QUdpSocket* responder_ = nullptr;
    bool running_ = false;
    QString error_;
};
