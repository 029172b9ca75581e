#pragma once

#include <QHostAddress>
#include <QSettings>
#include <QString>

#include <memory>

class sim_lan_meters;
class sim_serial_bus;

// The program with simulated meters beside it: the simulated serial bus on a
// pseudo-terminal mapped to port 1, LAN meters on loopback addresses, and a
// settings folder and per-user store of its own.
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
    // Discovery in the demo stays on the loopback network.
    static QString discovery_address() { return QStringLiteral("127.255.255.255"); }
    static QString local_address() { return QStringLiteral("127.0.0.1"); }

private:
    void write_first_settings() const;

    std::unique_ptr<sim_serial_bus> bus_;
    std::unique_ptr<sim_lan_meters> lan_;
    std::unique_ptr<QSettings> store_;
    QString data_folder_;
    QHostAddress first_lan_address_;
    QString lan_failure_;
};
