// SPDX-License-Identifier: GPL-3.0-or-later
// zarvik-logger: every meter of the meter list, logged without a window.
#include "base/deferred_sync.h"
#include "base/program_folders.h"
#include "base/program_version.h"
#include "base/stop_signals.h"
#include "base/system_clocks.h"
#include "base/wine.h"
#include "comm/port/qt_udp_endpoint.h"
#include "comm/port/serial_device.h"
#include "comm/port/system_serial_port.h"
#include "comm/lan_schedule.h"
#include "comm/meter_poller.h"
#include "comm/link_status_text.h"
#include "logger/clock_keeper.h"
#include "logger/ha_announced.h"
#include "logger/journal.h"
#include "logger/logger_metrics.h"
#include "logger/logger_run.h"
#include "logger/logger_startup.h"
#include "logger/http_server.h"
#include "logger/mqtt_publisher.h"
#include "logger/mqtt_queue.h"
#include "logger/mqtt_topics.h"
#include "logger/round_rules.h"
#include "logger/service_notifier.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSettings>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <tuple>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

// Builds the logger's objects, joins them by signals and runs the event loop. A round travels from
// the engine to the run, which gets the optional MQTT publisher, and to the metrics collector; the
// HTTP servers read the run, the collector and the publisher through one callback. A meter is
// known by its index in the configured list, so the engine's target list keeps that order and
// length. Objects borrow earlier ones by pointer or reference, so the order of declaration in main
// is also the order of lifetime. Signals are connected before the publisher and the polling start.
QString describe_run(const logger_startup& startup, std::size_t serial_count, std::size_t lan_count,
                     const QString& serial_device)
{
    const logger_config& c = startup.config;
    QString text = QStringLiteral("logging %1 meter(s) from %2 into %3, a line per meter every %4 s at most")
                       .arg(c.meters.size())
                       .arg(startup.settings_path, c.log_directory)
                       .arg(c.interval_seconds);
    // The serial part appears only with meters on the bus. They are asked one after another, so
    // the time of a full round follows from their number and the step between requests, rounded
    // here to whole seconds.
    if (serial_count > 0)
        text += QStringLiteral("; serial port %1 (%2): %3 meter(s), a round of all every %4 s")
                    .arg(c.port_number)
                    .arg(serial_device)
                    .arg(serial_count)
                    .arg(std::lround(serial_round_seconds(serial_count, poll_step_seconds)));
    if (lan_count > 0)
        text += QStringLiteral("; LAN: %1 meter(s)").arg(lan_count);
    return text;
}

// How the LAN meters are asked, and what their replies have room for.
QString lan_pacing_text(std::size_t lan_count, double interval, qint64 buffer)
{
    // The plan comes from the same count and interval as the polling, and the spacing is shown in
    // milliseconds: 0.25 s between batches reads as 250 ms. A single batch has no spacing to tell.
    const lan_batch_plan plan = plan_lan_batches(lan_count, interval);
    const qint64 wanted = lan_receive_buffer_bytes(lan_count);
    QString text = plan.batches > 1
        ? QStringLiteral("LAN: %1 meters asked in %2 batches %3 ms apart").arg(lan_count).arg(plan.batches)
              .arg(std::lround(plan.spacing_seconds * 1000))
        : QStringLiteral("LAN: %1 meter(s) asked at once").arg(lan_count);
    text += QStringLiteral("; UDP receive buffer %1 KiB").arg(buffer / 1024);
    // The wanted size is mentioned only when the system granted less. Both sizes are divided by
    // 1024 as whole numbers, so 212992 bytes read as 208 KiB.
    if (buffer < wanted)
        text += QStringLiteral(" of the %1 KiB asked (the system's net.core.rmem_max)").arg(wanted / 1024);
    return text;
}

// Tells the journal once when the serial port stops working, with the
// system's reason, and once when it works again.
auto port_failure_logger(qint16 port_number)
{
    // The flag lives inside the closure and lasts as long as the connection that holds it. It
    // starts as false, so a port that opens at the first try gives no line; the "is open" line
    // comes only after a failure was told.
    return [port_number, failing = false](const link_status& status) mutable {
        const bool now_failing = status.failure != port_failure::none;
        // Statuses that repeat the known state end here, so a port that fails at every request
        // fills no journal.
        if (now_failing == failing)
            return;
        failing = now_failing;
        if (failing)
            log_event(log_priority::error, QStringLiteral("serial port %1: %2; retrying with every request")
                          .arg(port_number)
                          .arg(port_failure_text(status)));
        else
            log_event(QStringLiteral("serial port %1 (%2) is open").arg(port_number).arg(status.target));
    };
}

// A thousand meters keep a thousand log files open: the soft limit of open
// files (1024 by default) goes up to the hard one.
void raise_open_file_limit()
{
#ifdef Q_OS_UNIX
    rlimit limit{};
    // The soft limit may be raised up to the hard one without privileges. If either call fails,
    // the process simply goes on with the limit it had.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
#endif
}

// Without TZ, glibc looks at /etc/localtime again (a stat) for every local
// time Qt asks for: two system calls per reading. With TZ naming the same
// file it reads it once; a change of the system's time zone then needs a
// restart (summer time is in the file and goes on as before).
void keep_the_time_zone()
{
#ifdef Q_OS_LINUX
    // A time zone the user has set is kept; an unset and an empty TZ are treated alike. The
    // leading colon makes glibc take the rest as a file name.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
#endif
}

} // namespace

// Returns 0 after help, version or a requested stop, exit_bad_input for a setup that a restart
// cannot cure, and 1 when only LAN meters are configured and no UDP endpoint can be had.
int main(int argc, char* argv[])
{
    log_qt_messages();
    raise_open_file_limit();
    // Changes the environment before the objects below exist, because setting a variable while
    // another thread reads the environment is a data race.
    keep_the_time_zone();
    QCoreApplication app(argc, argv);
    const wine_timer_thread_keeper wine_timers;
    // The window's names: the same per-user settings and data folder.
    QCoreApplication::setApplicationName(QStringLiteral("ZarvikReader"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tamsor"));
    stop_signals signals_in(QList<int>{SIGTERM, SIGINT});

    const logger_options_result parsed = parse_logger_options(QCoreApplication::arguments());
    if (parsed.show_help) {
        // The text goes out through fputs and not as a printf format, since the help may hold
        // percent signs of its own, as in %LOCALAPPDATA%.
        std::fputs(parsed.help_text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parsed.show_version) {
        std::fputs(parsed.version_text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!parsed.options) {
        log_event(log_priority::error, parsed.error);
        return exit_bad_input;
    }
    // This refers into the parse result, which therefore has to stay alive, as does the prepared
    // startup further down: the objects built from them are used until main returns.
    const logger_options& options = *parsed.options;

    // Earlier Windows builds kept the state in a folder of Linux's custom.
    const state_folder_choice state = move_former_state_folder(former_logger_state_folder(), intended_logger_state_folder());
    // A note is plain information when the state ended up in the intended folder, and a warning
    // when another folder has to be used.
    if (!state.note.isEmpty())
        log_event(state.folder == intended_logger_state_folder() ? log_priority::info : log_priority::warning,
                  state.note);

    // Only without --settings is the window's data folder looked up (and made).
    const QString data_folder = options.settings_file.isEmpty()
        ? locate_program_folders(QCoreApplication::applicationDirPath()).data
        : QString();
    logger_startup_result prepared = prepare_logger(options, data_folder);
    if (!prepared.startup) {
        log_event(log_priority::error, prepared.error);
        return exit_bad_input;
    }
    const logger_startup& startup = *prepared.startup;
    for (const QString& note : startup.notes)
        log_event(log_priority::warning, note);

    QSettings user_store(user_settings_file(), QSettings::IniFormat);
    const std::map<int, QString> port_devices = options.port_devices;
    // A --port mapping wins over the per-user setting: with --port 1=/dev/ttyUSB0 number 1 gives
    // that device and the store is not asked. The closure holds the map and the store by
    // reference, so both are declared before the port.
    system_serial_port serial([&](int number) {
        const auto given = port_devices.find(number);
        return given != port_devices.end() ? given->second : serial_device_for_port(number, &user_store);
    });
    qt_udp_endpoint udp;
    system_monotonic_clock monotonic;
    system_local_clock local;

    // The engine's list is the logger's: a round of the list's meter i is meter i's.
    std::vector<poll_target> targets;
    std::size_t serial_count = 0;
    for (const logged_meter& m : startup.config.meters) {
        // Each configured meter gets a target, in list order and without skipping any; otherwise
        // the indices in the engine's signals would point at the wrong meters. LAN meters go by
        // their resolved address, the others by the trimmed bus address.
        targets.push_back({m.entry.Sug, m.on_lan ? m.lan_address : m.entry.IDP.trimmed()});
        serial_count += m.on_lan ? 0 : 1;
    }
    const std::size_t lan_count = targets.size() - serial_count;
    // Has to come before the device name is asked for, because the resolver above finds the device
    // by port number.
    serial.set_port_number(startup.config.port_number);
    log_event(describe_run(startup, serial_count, lan_count, serial.device_name()));
    // A port that can never be one (a file, /dev/null) is told once; its
    // meters are not asked, and the others are read as usual.
    const QString no_port = serial_count > 0 ? not_a_serial_device(serial.device_name()) : QString();
    if (!no_port.isEmpty()) {
        log_event(log_priority::error,
                  QStringLiteral("serial port %1: %2 is %3, no serial port; its %4 meter(s) are offline and not read "
                                 "(give the right device with --port %1=DEVICE)")
                      .arg(startup.config.port_number)
                      .arg(serial.device_name(), no_port)
                      .arg(serial_count));
        // The address is cleared and the target stays in the list. Erasing it would shift the
        // index of each later meter.
        for (std::size_t i = 0; i < targets.size(); ++i) {
            if (!startup.config.meters[i].on_lan)
                targets[i].address.clear(); // no bus address: the engine leaves it out
        }
    }
    const QString too_short = interval_warning(serial_count, startup.config.interval_seconds,
                                               poll_step_seconds);
    if (!too_short.isEmpty())
        log_event(log_priority::warning, QStringLiteral("warning: ") + too_short);

    // Every CSV line and queued reading on the disk within a second, synced
    // by a thread of its own so that reading the meters never waits for it.
    QStringList written_folders{startup.config.log_directory};
    // The queue folder joins the list only when it exists or could be made. The queue's own open()
    // below reports a folder that cannot be used.
    if (startup.mqtt && QDir().mkpath(startup.mqtt->queue_folder))
        written_folders.append(startup.mqtt->queue_folder);
    // Declared before the queue, the publisher and the run, which get a pointer to it, so it is
    // destroyed after them.
    deferred_sync syncs(written_folders);
    syncs.start();

    // Declared before the publisher so that it is destroyed after it: the library has to outlast
    // the client that uses it.
    std::unique_ptr<mqtt_library_scope> mqtt_library;
    std::unique_ptr<mqtt_publisher> publisher;
    if (startup.mqtt) {
        auto queue = std::make_shared<mqtt_queue>(startup.mqtt->queue_folder, startup.mqtt->queue_max_bytes, &syncs);
        QString error;
        const bool opened = queue->open(error);
        // The notes are told before the result is looked at, so that they reach the journal even
        // when opening failed.
        for (const QString& note : queue->take_notes())
            log_event(log_priority::warning, note);
        if (!opened) {
            log_event(log_priority::error, error);
            return exit_bad_input;
        }
        // The count has to be read here, because the queue is moved into the publisher a few lines
        // down and this pointer is empty afterwards.
        if (queue->waiting() > 0)
            log_event(QStringLiteral("MQTT: %1 reading(s) from before wait in %2 for the broker")
                          .arg(queue->waiting())
                          .arg(queue->folder()));
        mqtt_library = std::make_unique<mqtt_library_scope>();
        publisher = std::make_unique<mqtt_publisher>(*startup.mqtt, std::move(queue));
    }
    // The run only borrows the publisher, and gets a null pointer and an empty prefix when MQTT is
    // off.
    logger_run run(startup.config, monotonic, local, publisher.get(), startup.mqtt ? startup.mqtt->prefix : QString(),
                   &syncs);
    // The engine leaves out the meters without an address, so their offline state is set here and
    // does not wait for a link status.
    if (!no_port.isEmpty())
        run.on_serial_port_failed(true);
    if (publisher) {
        QStringList status_topics;
        // Collects the status topics of the meters configured now. They are handed over with a
        // file in the state folder, so that the topics of meters gone since an earlier run can be
        // taken back.
        for (int i = 0; i < run.meter_count(); ++i)
            status_topics.append(run.status_topic(i));
        const int taken_back = take_back_removed_status_topics(
            *publisher, status_topics, QDir(logger_state_folder()).filePath(QStringLiteral("status-topics")));
        if (taken_back > 0)
            log_event(QStringLiteral("MQTT: the status of %1 meter(s) no longer on the list taken back").arg(taken_back));
    }
    // The announcement uses the same topics the run publishes on, taken from the run by index and
    // not built a second time here.
    if (publisher && options.ha_discovery_prefix) {
        std::vector<ha_meter> announced;
        for (std::size_t i = 0; i < startup.config.meters.size(); ++i) {
            const logged_meter& m = startup.config.meters[i];
            const int index = static_cast<int>(i);
            announced.push_back({m.entry.Sug, m.entry.Desc, m.entry.IDP, m.model, run.values_topic(index), run.status_topic(index)});
        }
        announce_to_home_assistant(*publisher, *options.ha_discovery_prefix, logger_status_topic(startup.mqtt->prefix),
                                   announced, QDir(logger_state_folder()).filePath(QStringLiteral("ha-discovery-topics")));
    }
    // The engine borrows both ports and both clocks. It is declared after the run, so it is gone
    // before the run that receives its signals.
    meter_poller engine(&serial, &udp, monotonic, local, QString());
    engine.set_comm_number_text(QString::number(startup.config.port_number));
    engine.set_line_settings_text(startup.config.line_settings);
    QObject::connect(&engine, &meter_poller::reading, &run, &logger_run::on_reading);
    QObject::connect(&engine, &meter_poller::round_unanswered, &run, &logger_run::on_round_unanswered);
    QObject::connect(&engine, &meter_poller::link_status_changed, &run, port_failure_logger(startup.config.port_number));
    // The serial meters are offline while their port is closed or cannot open.
    QObject::connect(&engine, &meter_poller::link_status_changed, &run,
                     [&run, failing = false](const link_status& status) mutable {
                         // The run hears only of changes: three failing statuses in a row give one
                         // call with true, and the next good one gives one call with false.
                         const bool now_failing = status.failure != port_failure::none;
                         if (now_failing != failing)
                             run.on_serial_port_failed(now_failing);
                         failing = now_failing;
                     });
    QObject::connect(&engine, &meter_poller::lan_sending_failed, &run, [](bool failing) {
        log_event(failing ? log_priority::error : log_priority::info,
                  failing ? QStringLiteral("LAN requests cannot be sent; retrying every interval")
                          : QStringLiteral("LAN requests go out again"));
    });


    // Stays null unless one of the two clock options was given, and the later start is skipped
    // then.
    std::unique_ptr<clock_keeper> clocks;
    if (options.keeps_clocks()) {
        std::vector<QString> topics;
        std::vector<int> every_meter;
        for (int i = 0; i < run.meter_count(); ++i) {
            topics.push_back(run.clock_topic(i));
            every_meter.push_back(i);
        }
        const clock_keeper::schedule when{options.sync_clocks_at, options.sync_clocks_now,
                                          options.clock_tolerance_seconds};
        clocks = std::make_unique<clock_keeper>(startup.config, when, local, publisher.get(), std::move(topics));
        // The keeper decides when, the engine does the checking, and the outcome comes back
        // through clock_checked. The index list is captured by value because the vector ends with
        // this block, while the connection goes on being used.
        QObject::connect(clocks.get(), &clock_keeper::checks_due, &engine,
                         [&engine, every_meter](double tolerance) { engine.check_clocks(every_meter, tolerance); });
        QObject::connect(&engine, &meter_poller::clock_checked, clocks.get(), &clock_keeper::on_clock_checked);
        // With both options the line reads "checked now and every day at 03:00", with one option
        // only its own part.
        QStringList said;
        if (options.sync_clocks_now)
            said << QStringLiteral("now");
        if (options.sync_clocks_at)
            said << QStringLiteral("every day at %1").arg(options.sync_clocks_at->toString(QStringLiteral("HH:mm")));
        log_event(QStringLiteral("meter clocks: checked %1, set when more than %2 s off; each check in %3")
                      .arg(said.join(QStringLiteral(" and ")))
                      .arg(options.clock_tolerance_seconds)
                      .arg(clocks->log_path().isEmpty() ? QStringLiteral("the journal") : clocks->log_path()));
    }

    // The HTTP side reads what the engine's signals collected, with each
    // meter's status as its MQTT status topic has it.
    std::unique_ptr<logger_metrics> metrics;
    // Declared after the metrics, so the servers are gone before the collector that their callback
    // reads.
    std::vector<std::unique_ptr<http_server>> http_servers;
    if (options.metrics || options.http) {
        std::vector<QString> levels;
        // The levels come from the run so that a meter has the same name in HTTP paths as in its
        // MQTT topics.
        for (int i = 0; i < run.meter_count(); ++i)
            levels.push_back(run.topic_level(i));
        metrics = std::make_unique<logger_metrics>(startup.config, levels, serial.device_name(), local);
        QObject::connect(&engine, &meter_poller::reading, metrics.get(), &logger_metrics::on_reading);
        QObject::connect(&engine, &meter_poller::request_done, metrics.get(), &logger_metrics::on_request_done);
        QObject::connect(&engine, &meter_poller::clock_checked, metrics.get(), &logger_metrics::on_clock_checked);
        QObject::connect(&engine, &meter_poller::link_status_changed, metrics.get(), &logger_metrics::on_link_status);
        // Called by the servers to put together fresh figures. It refers to the owning pointers,
        // the run and the clock in main, which have to outlive the servers; only the interval is
        // copied.
        const auto figures = [&metrics, &publisher, &run, &local, interval = startup.config.interval_seconds] {
            logger_figures f;
            f.now = local.now();
            f.version = QStringLiteral(ZARVIK_PROGRAM_VERSION);
            f.interval_seconds = interval;
            f.meters = metrics->meters();
            // The collector does not know a meter's condition or published reading, so both are
            // filled in from the run, which has the same meter order.
            for (std::size_t i = 0; i < f.meters.size(); ++i) {
                f.meters[i].condition = run.condition(static_cast<int>(i));
                f.meters[i].published_reading = run.published_reading(static_cast<int>(i));
            }
            f.port = metrics->port();
            if (publisher) {
                const mqtt_counters& c = publisher->counters();
                f.mqtt = mqtt_metrics{c.published, c.waiting, c.dropped, c.connected};
            }
            return f;
        };
        // Both options go through one loop: given together, they start two servers with different
        // routes but the same figures and the same access rule.
        for (const auto& [given, routes, path] : {std::tuple{options.metrics, http_routes::metrics_only, "/metrics"},
                                                  std::tuple{options.http, http_routes::everything, "/"}}) {
            if (!given)
                continue;
            auto server = std::make_unique<http_server>(routes, startup.http_access, figures);
            QString error;
            const QHostAddress address(given->first);
            // An address that cannot be listened on ends the start here, before the publisher and
            // the polling have begun.
            if (!server->listen(address, given->second, error)) {
                log_event(log_priority::error, error);
                return exit_bad_input;
            }
            log_event(QStringLiteral("%1 on http://%2:%3%4")
                          .arg(routes == http_routes::metrics_only ? QStringLiteral("metrics") : QStringLiteral("page"))
                          .arg(address.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + address.toString() + u']'
                                                                                    : address.toString())
                          .arg(server->port())
                          .arg(QLatin1String(path)));
            if (!address.isLoopback() && !startup.http_access)
                log_event(log_priority::warning,
                          QStringLiteral("warning: http://%1:%2 is open to the network without a password; give one "
                                         "with --http-user and --http-password-file")
                              .arg(address.toString())
                              .arg(server->port()));
            http_servers.push_back(std::move(server));
        }
    }

    service_notifier service;
    QObject::connect(&run, &logger_run::answering_changed, &service, &service_notifier::set_status);

    // The order matters: the engine stops before its ports are closed under it, and the run queues
    // its last messages before the publisher stops. The closure captures main's locals by
    // reference, so it can only be used while main runs.
    const auto stop = [&](int status) {
        service.stopping();
        engine.shut_down();
        udp.close();
        serial.close();
        run.on_stopping(); // queued to the client before its stop
        if (publisher && !publisher->stop()) {
            log_event(log_priority::warning, QStringLiteral("MQTT: the client did not end in time"));
            // Its thread may still be inside the library: leave the library be.
            static_cast<void>(mqtt_library.release());
        }
        QCoreApplication::exit(status);
    };
    QObject::connect(&signals_in, &stop_signals::stop_requested, &app, [&](const QString& name) {
        log_event(QStringLiteral("%1: stopping").arg(name));
        stop(0);
    });
    // A refused configuration would be refused again after a restart, so it ends with the bad
    // input code and not with 0.
    if (publisher) // so that the service shows failed instead of retrying for ever
        QObject::connect(publisher.get(), &mqtt_publisher::configuration_refused, &app, [&] { stop(exit_bad_input); });

    // Started only after its refusal signal is connected, so that an early refusal is not missed.
    if (publisher)
        publisher->start();
    every_meter_policy policy;
    policy.lan_interval_seconds = startup.config.interval_seconds;
    policy.local_address = startup.config.local_ip;
    // Restarted often, the logger must not read only the first bus meters.
    policy.first_serial_target = QRandomGenerator::global()->bounded(static_cast<quint32>(std::max<std::size_t>(serial_count, 1)));
    switch (engine.poll_every_meter(targets, policy)) {
    case lan_binding::none_needed:
    case lan_binding::bound:
        break;
    case lan_binding::bound_to_any_address:
        log_event(log_priority::warning, QStringLiteral("cannot bind the local address %1 of meters.txt; using any local address")
                      .arg(policy.local_address));
        break;
    // Without an endpoint the serial meters can still be read, so the start goes on if there are
    // any. Otherwise the publisher is stopped by hand, as the event loop and the stop closure are
    // never reached.
    case lan_binding::failed:
        log_event(log_priority::error, QStringLiteral("no UDP endpoint for the LAN meters"));
        if (serial_count == 0) {
            if (publisher)
                publisher->stop();
            return 1; // nothing left to read; the service tries again later
        }
        break;
    }
    // Asked only after the polling has started, which binds the endpoint. A size of zero or less
    // gives no line.
    if (lan_count > 0 && udp.receive_buffer_size() > 0)
        log_event(lan_pacing_text(lan_count, startup.config.interval_seconds, udp.receive_buffer_size()));
    if (clocks)
        clocks->start();
    // Readiness is reported last, when the ports, the servers and the publisher are set up and the
    // first polling is under way.
    service.ready(run.meter_count());
    // Runs until the stop closure calls exit, whose status becomes the result of the process.
    const int status = QCoreApplication::exec();
    log_event(QStringLiteral("stopped"));
    return status;
}
