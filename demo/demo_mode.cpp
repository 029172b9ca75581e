#include "demo_mode.h"

#include "base/paths.h"
#include "meters/settings_file.h"
#include "sim_lan_meters.h"
#include "sim_serial_bus.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

demo_environment::demo_environment() = default;
demo_environment::~demo_environment() = default;

QString demo_environment::serial_device() const
{
    return bus_ ? bus_->device_path() : QString();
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

    bus_ = std::make_unique<sim_serial_bus>();
    if (!bus_->start()) {
        error = QStringLiteral("the simulated serial bus could not start: %1").arg(bus_->error_string());
        return false;
    }
    // The pseudo-terminal is new every time: port 1 follows it.
    store_->setValue(QStringLiteral("SerialPorts/1"), bus_->device_path());
    store_->sync();

    sim_lan_options lan_options;
    lan_options.count = 2;
    lan_ = std::make_unique<sim_lan_meters>(lan_options);
    if (!lan_->start()) {
        // Another demo may hold the LAN ports; the serial meters still work.
        std::fprintf(stderr, "zarvik-reader: simulated LAN meters not started: %s\n",
                     qPrintable(lan_->error_string()));
        lan_.reset();
    }

    if (!QFileInfo::exists(join_path(data_folder_, QStringLiteral("meters.txt"))))
        write_first_settings();
    std::fprintf(stderr, "zarvik-reader: demo mode, simulated bus on %s (port 1), settings in %s\n",
                 qPrintable(bus_->device_path()), qPrintable(data_folder_));
    return true;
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
        meter(meter_types::n4_lan, QStringLiteral("127.0.0.2")),
        meter(meter_types::n4_lan, QStringLiteral("127.0.0.3")),
    };
    values.active_index = 1;
    write_settings(join_path(data_folder_, QStringLiteral("meters.txt")), values);
}
