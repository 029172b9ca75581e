// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo_mode.h"

#include "base/paths.h"
#include "demo_udp_endpoint.h"
#include "in_process_serial_port.h"
#include "meters/settings_file.h"
#include "sim_lan_meters.h"
#include "sim_serial_bus.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

// Builds a small world of simulated meters around the program: a folder with its own settings
// store, a serial bus, and LAN meters on consecutive addresses. start() makes them in that order
// and gives up only when the folder or the bus fails; a LAN failure is kept as text for
// start_notice(). serial_device() and lan_endpoint() depend on what start() has made, so it has to
// run before them.
demo_environment::demo_environment(QHostAddress first_lan_address)
    : first_lan_address_(std::move(first_lan_address))
{
}

demo_environment::~demo_environment() = default;

QString demo_environment::serial_device() const
{
    // The port's own name comes first because an in-process line has no device path. Before
    // start() both pointers are null and the result is empty.
    if (own_port_)
        return own_port_->device_name();
    return bus_ ? bus_->device_path() : QString();
}

udp_endpoint& demo_environment::lan_endpoint(udp_endpoint& real)
{
#ifdef Q_OS_WIN
    // Made once, from the addresses known at the first call. Asked for before start(), it would
    // keep an empty list and pass discovery on as a plain broadcast. Later calls return the same
    // endpoint whatever is passed in.
    if (!own_endpoint_) {
        QStringList meters;
        if (lan_) {
            for (const QHostAddress& meter : lan_->addresses())
                meters << meter.toString();
        }
        own_endpoint_ = std::make_unique<demo_udp_endpoint>(real, discovery_address(), meters);
    }
    return *own_endpoint_;
#else
    return real;
#endif
}

bool demo_environment::start(QString& error)
{
    data_folder_ = join_path(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), QStringLiteral("demo"));
    if (!QDir().mkpath(data_folder_)) {
        error = QStringLiteral("cannot create the demo folder %1").arg(data_folder_);
        return false;
    }
    store_ = std::make_unique<QSettings>(join_path(data_folder_, QStringLiteral("ZarvikReader-demo.conf")),
                                         QSettings::IniFormat);

#ifdef Q_OS_UNIX
    bus_ = std::make_unique<sim_serial_bus>();
#else
    auto line = std::make_unique<sim_in_process_line>();
    // The port refers to the line itself, so it is made before the pointer is moved into the bus.
    // The move changes the owner, not the line's place in memory, and the reference stays good.
    own_port_ = std::make_unique<in_process_serial_port>(*line);
    bus_ = std::make_unique<sim_serial_bus>(sim_serial_options{}, std::move(line));
#endif
    if (!bus_->start()) {
        error = QStringLiteral("the simulated serial bus could not start: %1").arg(bus_->error_string());
        return false;
    }
    // The device is new every time (a new pseudo-terminal): port 1 follows it.
    store_->setValue(QStringLiteral("SerialPorts/1"), serial_device());
    store_->sync();

    sim_lan_options lan_options;
    lan_options.count = 2;
    lan_options.first_address = first_lan_address_;
    lan_ = std::make_unique<sim_lan_meters>(lan_options);
    lan_failure_.clear();
    if (!lan_->start()) {
        // Another demo may hold the LAN ports; the serial meters still work.
        lan_failure_ = lan_->error_string();
        std::fprintf(stderr, "zarvik-reader: simulated LAN meters not started: %s\n", qPrintable(lan_failure_));
        // With lan_ null, lan_endpoint() finds no addresses to send to in turn.
        lan_.reset();
    }

    // Settings from an earlier run are kept, with the LAN addresses written then.
    if (!QFileInfo::exists(join_path(data_folder_, QStringLiteral("meters.txt"))))
        write_first_settings();
    std::fprintf(stderr, "zarvik-reader: demo mode, simulated bus on %s (port 1), settings in %s\n",
                 qPrintable(serial_device()), qPrintable(data_folder_));
    return true;
}

QString demo_environment::start_notice() const
{
    if (lan_failure_.isEmpty())
        return {};
    return QStringLiteral("Demo without its LAN meters (another demo running?): %1").arg(lan_failure_);
}

void demo_environment::write_first_settings() const
{
    settings_values values;
    values.log_directory = data_folder_;
    values.local_ip = local_address();
    // Named as a scan or a discovery names them.
    const auto meter = [](meter_type type, const QString& address) {
        return meter_entry{type, address + u'-' + meter_model_name(type), address};
    };
    values.meters = {
        placeholder_meter(),
        meter(meter_types::s1, QStringLiteral("5")),
        meter(meter_types::s2a, QStringLiteral("7")),
        meter(meter_types::s2b, QStringLiteral("7")),
        meter(meter_types::n4_serial, QStringLiteral("12")),
        meter(meter_types::n4_lan, first_lan_address_.toString()),
        meter(meter_types::n4_lan, QHostAddress(first_lan_address_.toIPv4Address() + 1).toString()),
    };
    // Index 0 is the placeholder, so 1 selects the s1 meter at address 5.
    values.active_index = 1;
    write_settings(join_path(data_folder_, QStringLiteral("meters.txt")), values);
}
