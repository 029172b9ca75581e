// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>
#include <QSettings>
#include <QString>

#include <memory>

class serial_port;
class sim_lan_meters;
class sim_serial_bus;
class udp_endpoint;

// The program with simulated meters beside it: the simulated serial bus on a
// pseudo-terminal mapped to port 1 (on Windows, which has none, wired to a
// serial port of its own in the same process), LAN meters on loopback
// addresses, and a settings folder and per-user store of its own.
class demo_environment {
public:
    // The LAN meters bind first_lan_address and the ones after it.
    explicit demo_environment(QHostAddress first_lan_address = QHostAddress(QStringLiteral("127.0.0.2")));
    ~demo_environment();

    // False with a reason when the simulated bus cannot be started. The LAN
    // meters may not start (another demo holds their ports): see start_notice.
    bool start(QString& error);
    // What the window should say about a start that went only part of the
    // way; empty when everything started.
    QString start_notice() const;

    QString data_folder() const { return data_folder_; }
    QSettings* user_store() const { return store_.get(); }
    QString serial_device() const;
    sim_serial_bus* bus() const { return bus_.get(); }
    // The port the demo's bus is read through when it comes with one (no
    // pseudo-terminal); null when the system's port opens serial_device().
    serial_port* serial_port_of_its_own() const { return own_port_.get(); }
    // The endpoint the window is to use over the real one: on Windows, where
    // a loopback broadcast may not reach them, discovery asks each simulated
    // meter in turn. Lives as long as the demo.
    udp_endpoint& lan_endpoint(udp_endpoint& real);
    // Discovery in the demo stays on the loopback network.
    static QString discovery_address() { return QStringLiteral("127.255.255.255"); }
    static QString local_address() { return QStringLiteral("127.0.0.1"); }

private:
    void write_first_settings() const;

    std::unique_ptr<serial_port> own_port_;
    std::unique_ptr<sim_serial_bus> bus_;
    std::unique_ptr<udp_endpoint> own_endpoint_;
    std::unique_ptr<sim_lan_meters> lan_;
    std::unique_ptr<QSettings> store_;
    QString data_folder_;
    QHostAddress first_lan_address_;
    QString lan_failure_;
};
