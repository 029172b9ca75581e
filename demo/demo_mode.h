#pragma once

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
    demo_environment();
    ~demo_environment();

    // False with a reason when the simulated bus cannot be started.
    bool start(QString& error);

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
};
