// zarvik-logger: every meter of the meter list, logged without a window.
#include "base/program_folders.h"
#include "base/system_clocks.h"
#include "comm/port/qt_udp_endpoint.h"
#include "comm/port/serial_device.h"
#include "comm/port/system_serial_port.h"
#include "logger/logger_bus.h"
#include "logger/logger_lan.h"
#include "logger/logger_log.h"
#include "logger/logger_run.h"
#include "logger/logger_startup.h"
#include "logger/mqtt_publisher.h"
#include "logger/stop_signals.h"

#include <QCoreApplication>
#include <QSettings>

#include <cstdio>
#include <memory>

namespace {

QString describe_run(const logger_startup& startup, std::size_t serial_count, std::size_t lan_count,
                     const QString& serial_device)
{
    const logger_config& c = startup.config;
    QString text = QStringLiteral("logging %1 meter(s) from %2 into %3, a line per meter every %4 s at most")
                       .arg(c.meters.size())
                       .arg(startup.settings_path, c.log_directory)
                       .arg(c.interval_seconds);
    if (serial_count > 0)
        text += QStringLiteral("; serial port %1 (%2): %3 meter(s), a round of all every %4 s")
                    .arg(c.port_number)
                    .arg(serial_device)
                    .arg(serial_count)
                    .arg(8 * serial_count);
    if (lan_count > 0)
        text += QStringLiteral("; LAN: %1 meter(s)").arg(lan_count);
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The window's names: the same per-user settings and data folder.
    QCoreApplication::setApplicationName(QStringLiteral("ZarvikReader"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tamsor"));
    stop_signals signals_in;

    const logger_options_result parsed = parse_logger_options(QCoreApplication::arguments());
    if (parsed.show_help) {
        std::fputs(parsed.help_text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!parsed.options) {
        log_event(parsed.error);
        return exit_bad_input;
    }
    const logger_options& options = *parsed.options;

    // Only without --settings is the window's data folder looked up (and made).
    const QString data_folder = options.settings_file.isEmpty()
        ? locate_program_folders(QCoreApplication::applicationDirPath()).data
        : QString();
    logger_startup_result prepared = prepare_logger(options, data_folder);
    if (!prepared.startup) {
        log_event(prepared.error);
        return exit_bad_input;
    }
    const logger_startup& startup = *prepared.startup;
    for (const QString& note : startup.notes)
        log_event(note);

    QSettings user_store(user_settings_file(), QSettings::IniFormat);
    const std::map<int, QString> port_devices = options.port_devices;
    system_serial_port serial([&](int number) {
        const auto given = port_devices.find(number);
        return given != port_devices.end() ? given->second : serial_device_for_port(number, &user_store);
    });
    qt_udp_endpoint udp;
    system_monotonic_clock monotonic;
    system_local_clock local;

    std::vector<bus_meter> bus_meters;
    std::vector<lan_meter> lan_meters;
    for (std::size_t i = 0; i < startup.config.meters.size(); ++i) {
        const logged_meter& m = startup.config.meters[i];
        if (m.on_lan)
            lan_meters.push_back({static_cast<int>(i), QHostAddress(m.entry.IDP.trimmed())});
        else
            bus_meters.push_back({static_cast<int>(i), m.bus_address, m.code_offset});
    }
    serial.set_port_number(startup.config.port_number);
    log_event(describe_run(startup, bus_meters.size(), lan_meters.size(), serial.device_name()));

    std::unique_ptr<mqtt_library_scope> mqtt_library;
    std::unique_ptr<mqtt_publisher> publisher;
    if (startup.mqtt) {
        mqtt_library = std::make_unique<mqtt_library_scope>();
        publisher = std::make_unique<mqtt_publisher>(*startup.mqtt);
    }
    logger_run run(startup.config, monotonic, local, publisher.get(), startup.mqtt ? startup.mqtt->prefix : QString());
    logger_bus bus(serial, monotonic, bus_meters, startup.config.port_number, startup.config.line_settings);
    logger_lan lan(udp, monotonic, local, lan_meters, startup.config.local_ip, startup.config.interval_seconds);
    QObject::connect(&bus, &logger_bus::round_completed, &run, &logger_run::on_round_completed);
    QObject::connect(&bus, &logger_bus::round_unanswered, &run, &logger_run::on_round_unanswered);
    QObject::connect(&lan, &logger_lan::round_completed, &run, &logger_run::on_round_completed);
    QObject::connect(&lan, &logger_lan::round_unanswered, &run, &logger_run::on_round_unanswered);

    QObject::connect(&signals_in, &stop_signals::stop_requested, &app, [&](const QString& name) {
        log_event(QStringLiteral("%1: stopping").arg(name));
        bus.stop();
        lan.stop();
        serial.close();
        if (publisher && !publisher->stop()) {
            log_event(QStringLiteral("MQTT: the client did not end in time"));
            // Its thread may still be inside the library: leave the library be.
            static_cast<void>(mqtt_library.release());
        }
        QCoreApplication::exit(0);
    });

    if (publisher)
        publisher->start();
    bus.start();
    if (!lan.start() && bus_meters.empty()) {
        if (publisher)
            publisher->stop();
        return 1; // nothing left to read; the service tries again later
    }
    const int status = QCoreApplication::exec();
    log_event(QStringLiteral("stopped"));
    return status;
}
