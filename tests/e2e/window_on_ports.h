// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The set-up the end-to-end window tests share: the real main window on real
// ports and real clocks, its meters.txt, logs and per-user settings in a
// folder of its own, and recorders of the messages it shows.

#include "app/main_window.h"
#include "app/window_controls.h"
#include "base/system_clocks.h"
#include "comm/port/qt_udp_endpoint.h"
#include "comm/port/serial_device.h"
#include "fakes/fake_platform.h"
#include "meters/settings_file.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class window_on_ports {
public:
    bool make_folder()
    {
        root_ = std::make_unique<QTemporaryDir>();
        messages_.texts.clear();
        return root_->isValid();
    }
    QString path(const QString& name) const { return root_->filePath(name); }
    QString settings_path() const { return path(QStringLiteral("meters.txt")); }

    // The per-user settings, made on first use.
    QSettings& store()
    {
        if (!store_)
            store_ = std::make_unique<QSettings>(path(QStringLiteral("user.ini")), QSettings::IniFormat);
        return *store_;
    }

    // meters.txt with these meters, `active_row` the one selected.
    bool write_meters(const meter_list& meters, int active_row)
    {
        settings_values values;
        values.log_directory = root_->path();
        values.local_ip = QStringLiteral("127.0.0.1");
        values.meters = meters;
        values.active_index = active_row;
        return static_cast<bool>(write_settings(settings_path(), values));
    }

    // The serial port of the kind the test runs on, finding its device as the
    // program does: the SerialPorts entry, else the system's name for port N.
    template <class port>
    port& make_serial()
    {
        QSettings* settings = &store();
        auto made = std::make_unique<port>([settings](int number) { return serial_device_for_port(number, settings); });
        port& kept = *made;
        serial_ = std::move(made);
        return kept;
    }

    void open_window()
    {
        udp_ = std::make_unique<qt_udp_endpoint>();
        udp_->set_reported_local_address(QStringLiteral("127.0.0.1"));
        monotonic_ = std::make_unique<system_monotonic_clock>();
        platform_services platform;
        platform.monotonic = monotonic_.get();
        platform.local = &local_;
        platform.messages = &messages_;
        platform.desktop = &desktop_;
        platform.dialogs = &dialogs_;
        platform.user_store = &store();
        platform.serial = serial_.get();
        platform.udp = udp_.get();
        platform.program_folder = root_->path();
        platform.data_folder = root_->path();
        platform.discovery_address = QStringLiteral("127.255.255.255");
        window_ = std::make_unique<Form_main_window>(platform);
        window_->Form_Load();
        window_->show();
    }

    udp_endpoint& udp() { return *udp_; }

    bool has_window() const { return window_ != nullptr; }
    Form_main_window& window() { return *window_; }
    const Form_main_window& window() const { return *window_; }

    // The texts of the 40 value cells, in order.
    QStringList cells() const
    {
        QStringList texts;
        for (const auto* cell : ui(*window_).table->lblData)
            texts << cell->text();
        return texts;
    }

    const QStringList& messages() const { return messages_.texts; }

    // The window first, then its ports and store, then the folder.
    void close()
    {
        window_.reset();
        udp_.reset();
        serial_.reset();
        store_.reset();
    }
    void remove_folder() { root_.reset(); }

private:
    std::unique_ptr<QTemporaryDir> root_;
    std::unique_ptr<QSettings> store_;
    std::unique_ptr<system_monotonic_clock> monotonic_;
    system_local_clock local_;
    recording_messages messages_;
    recording_desktop desktop_;
    no_dialogs dialogs_;
    std::unique_ptr<serial_port> serial_;
    std::unique_ptr<qt_udp_endpoint> udp_;
    std::unique_ptr<Form_main_window> window_;
};
