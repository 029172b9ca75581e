// zarvik-logger reading 3 serial meters on the simulated bus and 2 LAN
// meters on loopback, publishing to a local mosquitto: its CPU share of one
// core and its memory, measured from outside its process.
#include "meters/settings_file.h"
#include "bench_support.h"
#include "sim_lan_meters.h"
#include "sim_serial_bus.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

int fail(const QString& what)
{
    std::fprintf(stderr, "zarvik-bench-logger: %s\n", qPrintable(what));
    return 1;
}

quint16 free_port()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zarvik-bench-logger"));
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral(
        "Measures zarvik-logger's CPU share and memory while it reads 3 serial and 2 LAN simulated meters."));
    options.addHelpOption();
    const measuring_options measuring(60, 5, QStringLiteral("logger"), QStringLiteral("zarvik-logger"));
    const QCommandLineOption no_mqtt_option(QStringLiteral("no-mqtt"), QStringLiteral("Do not start a broker."));
    measuring.add_to(options);
    options.addOption(no_mqtt_option);
    options.process(app);

    QString unusable;
    const auto plan = measuring.read(options, &unusable);
    if (!plan)
        return fail(unusable);
    const double seconds = plan->seconds;
    const double warm_up = plan->warm_up;
    const QString logger = plan->program;

    // The bus: a Zarvik-S1 at 5, the two-channel meter at 7 (channel A only
    // is listed) and a serial Zarvik-N4 at 12.
    sim_serial_bus bus;
    if (!bus.start())
        return fail(QStringLiteral("the simulated bus did not start: %1").arg(bus.error_string()));
    qint64 requests = 0;
    QObject::connect(&bus, &sim_serial_bus::request_answered, &bus, [&] { ++requests; });
    sim_lan_options lan_options;
    lan_options.count = 2;
    lan_options.first_address = QHostAddress(QStringLiteral("127.0.3.21"));
    lan_options.answer_discovery = false;
    sim_lan_meters lan(lan_options);
    if (!lan.start())
        return fail(QStringLiteral("the LAN meters did not start: %1").arg(lan.error_string()));
    qint64 lan_replies = 0;
    QObject::connect(&lan, &sim_lan_meters::request_answered, &lan, [&] { ++lan_replies; });

    QTemporaryDir root;
    if (!root.isValid() || !QDir().mkpath(root.filePath(QStringLiteral("logs"))))
        return fail(QStringLiteral("no temporary folder"));
    settings_values settings;
    settings.log_directory = root.filePath(QStringLiteral("logs"));
    settings.log_interval_text = QStringLiteral("2");
    settings.meters = {placeholder_meter(),
                       meter_entry{0, QStringLiteral("5-Zarvik-S1"), QStringLiteral("5")},
                       meter_entry{1, QStringLiteral("7-Zarvik-S2A"), QStringLiteral("7")},
                       meter_entry{3, QStringLiteral("12-Zarvik-N4"), QStringLiteral("12")},
                       meter_entry{4, QStringLiteral("127.0.3.21-Zarvik-N4"), QStringLiteral("127.0.3.21")},
                       meter_entry{4, QStringLiteral("127.0.3.22-Zarvik-N4"), QStringLiteral("127.0.3.22")}};
    const QString settings_path = root.filePath(QStringLiteral("meters.txt"));
    if (!write_settings(settings_path, settings))
        return fail(QStringLiteral("cannot write meters.txt"));

    QStringList arguments{QStringLiteral("--settings"), settings_path, QStringLiteral("--port"),
                          QStringLiteral("1=") + bus.device_path()};
    QProcess broker;
    const bool with_mqtt = !options.isSet(no_mqtt_option);
    if (with_mqtt) {
        if (QStandardPaths::findExecutable(QStringLiteral("mosquitto")).isEmpty())
            return fail(QStringLiteral("no mosquitto to publish to (install it, or give --no-mqtt)"));
        const quint16 port = free_port();
        const QString config = root.filePath(QStringLiteral("mosquitto.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("cannot write %1").arg(config));
        file.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\n").arg(port).toUtf8());
        file.close();
        broker.setStandardOutputFile(QProcess::nullDevice());
        broker.setStandardErrorFile(QProcess::nullDevice());
        broker.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), config});
        if (!broker.waitForStarted(5000))
            return fail(QStringLiteral("mosquitto did not start"));
        wait_ms(300);
        arguments << QStringLiteral("--mqtt") << QStringLiteral("127.0.0.1:%1").arg(port);
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.path());
    environment.insert(QStringLiteral("XDG_STATE_HOME"), root.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(root.filePath(QStringLiteral("logger.log")));
    process.start(logger, arguments);
    if (!process.waitForStarted(10000))
        return fail(QStringLiteral("the logger did not start: %1").arg(process.errorString()));
    const qint64 pid = process.processId();
    wait_ms(static_cast<qint64>(warm_up * 1000));
    if (process.state() != QProcess::Running)
        return fail(QStringLiteral("the logger ended during the warm-up (exit code %1)").arg(process.exitCode()));

    const auto cpu_before = cpu_seconds(pid);
    const qint64 requests_before = requests;
    const qint64 lan_before = lan_replies;
    QElapsedTimer wall_clock;
    wall_clock.start();
    qint64 rss_max = 0;
    while (wall_clock.elapsed() < static_cast<qint64>(seconds * 1000)) {
        wait_ms(1000);
        rss_max = std::max(rss_max, resident_kib(pid).value_or(0));
    }
    const auto cpu_after = cpu_seconds(pid);
    const double wall = static_cast<double>(wall_clock.elapsed()) / 1000.0;
    const auto peak = peak_resident_kib(pid);
    const bool still_running = process.state() == QProcess::Running;
    process.terminate();
    const bool ended = process.waitForFinished(5000);
    if (!ended)
        process.kill();
    if (broker.state() != QProcess::NotRunning) {
        broker.terminate();
        broker.waitForFinished(5000);
    }
    if (!still_running || !cpu_before || !cpu_after)
        return fail(QStringLiteral("the logger ended while being measured"));

    std::printf("logger: %s, 3 serial + 2 LAN meters, interval 2 s, %s\n", qPrintable(logger),
                with_mqtt ? "publishing to a local mosquitto" : "no MQTT");
    std::printf("measured: %.1f s after a %.1f s warm-up\n", wall, warm_up);
    std::printf("cpu: %.3f %% of one core\n", (*cpu_after - *cpu_before) / wall * 100.0);
    std::printf("rss: %.1f MB at most while measured, peak %.1f MB\n", static_cast<double>(rss_max) / 1024.0,
                static_cast<double>(peak.value_or(0)) / 1024.0);
    std::printf("serial requests answered: %lld (%.2f/s); LAN replies: %lld\n",
                static_cast<long long>(requests - requests_before),
                static_cast<double>(requests - requests_before) / wall, static_cast<long long>(lan_replies - lan_before));
    std::printf("clean stop: %s, exit code %d\n", ended ? "yes" : "no", process.exitCode());
    return 0;
}
