// The reader polling one serial meter on the simulated bus: its CPU share of
// one core and the gaps between the requests the bus receives.
#include "meters/settings_file.h"
#include "sim_serial_bus.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

// utime + stime of a process in seconds, from /proc/<pid>/stat.
std::optional<double> cpu_seconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The command name is in parentheses and may hold blanks: count fields
    // after its closing parenthesis (the state is field 3).
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    constexpr int utime = 14 - 3, stime = 15 - 3;
    if (fields.size() <= stime)
        return std::nullopt;
    const double ticks = fields[utime].toDouble() + fields[stime].toDouble();
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// How often the process gave up the CPU of its own accord (a wake-up each),
// from /proc/<pid>/status.
std::optional<qint64> voluntary_switches(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray key = "voluntary_ctxt_switches:";
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().toLongLong();
    }
    return std::nullopt;
}

// Linear interpolation between the nearest ranks; `sorted` is not empty.
double percentile(const std::vector<double>& sorted, double share)
{
    const double rank = share * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(rank));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (rank - static_cast<double>(below));
}

void wait_ms(qint64 ms)
{
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(ms), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool write_text(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

int fail(const QString& what)
{
    std::fprintf(stderr, "zarvik-bench-polling: %s\n", qPrintable(what));
    return 1;
}

// meters.txt for a reader polling the "Zarvik-S1" at 5 on the table screen.
settings_values polling_settings(const QString& folder)
{
    settings_values values;
    values.log_directory = folder;
    values.local_ip = QStringLiteral("127.0.0.1");
    values.meters = {
        placeholder_meter(),
        meter_entry{0, QStringLiteral("5-Zarvik-S1"), QStringLiteral("5")},
    };
    values.active_index = 1;
    return values;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zarvik-bench-polling"));

    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("Measures the reader's CPU share and request pacing while it polls one serial meter "
                       "on the simulated bus."));
    options.addHelpOption();
    const QCommandLineOption seconds_option(QStringLiteral("seconds"), QStringLiteral("Measuring time (default 20)."),
                                            QStringLiteral("seconds"), QStringLiteral("20"));
    const QCommandLineOption warm_up_option(QStringLiteral("warm-up"),
                                            QStringLiteral("Time before measuring (default 3)."),
                                            QStringLiteral("seconds"), QStringLiteral("3"));
    const QCommandLineOption reader_option(QStringLiteral("reader"),
                                           QStringLiteral("The reader to measure (default: beside this program)."),
                                           QStringLiteral("path"));
    const QCommandLineOption x11_option(QStringLiteral("x11"),
                                        QStringLiteral("Run the reader on the display instead of offscreen."));
    options.addOptions({seconds_option, warm_up_option, reader_option, x11_option});
    options.process(app);

    bool ok = false;
    const double seconds = options.value(seconds_option).toDouble(&ok);
    if (!ok || seconds <= 0)
        return fail(QStringLiteral("--seconds wants a positive number"));
    const double warm_up = options.value(warm_up_option).toDouble(&ok);
    if (!ok || warm_up < 0)
        return fail(QStringLiteral("--warm-up wants a number of seconds"));
    const QString reader = options.isSet(reader_option)
        ? options.value(reader_option)
        : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zarvik-reader"));
    if (!QFileInfo(reader).isExecutable())
        return fail(QStringLiteral("no reader at %1 (build zarvik-reader, or give --reader)").arg(reader));

    sim_serial_bus bus;
    if (!bus.start())
        return fail(QStringLiteral("the simulated bus did not start: %1").arg(bus.error_string()));
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> request_ns;
    qint64 answered = 0;
    QObject::connect(&bus, &sim_serial_bus::request_answered, &bus, [&] {
        request_ns.push_back(clock.nsecsElapsed());
        ++answered;
    });
    QObject::connect(&bus, &sim_serial_bus::request_ignored, &bus,
                     [&] { request_ns.push_back(clock.nsecsElapsed()); });

    // A portable copy: a help folder beside the program keeps meters.txt there too.
    QTemporaryDir root;
    if (!root.isValid())
        return fail(QStringLiteral("no temporary folder"));
    const QString program_folder = root.filePath(QStringLiteral("reader"));
    const QString config_folder = root.filePath(QStringLiteral("config"));
    const QString copy = QDir(program_folder).filePath(QStringLiteral("zarvik-reader"));
    if (!QDir().mkpath(QDir(program_folder).filePath(QStringLiteral("help")))
        || !QDir().mkpath(QDir(config_folder).filePath(QStringLiteral("Tamsor"))))
        return fail(QStringLiteral("cannot create folders under %1").arg(root.path()));
    if (!QFile::copy(reader, copy))
        return fail(QStringLiteral("cannot copy %1").arg(reader));
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
    if (!write_settings(QDir(program_folder).filePath(QStringLiteral("meters.txt")), polling_settings(program_folder)))
        return fail(QStringLiteral("cannot write meters.txt"));
    // Port 1 is the bus; discovery, should anything ask for it, stays on loopback.
    // The reader keeps its per-user settings in <config>/Tamsor/ZarvikReader.conf.
    const QByteArray user_settings = "[SerialPorts]\n1=" + bus.device_path().toLocal8Bit()
        + "\n\n[ZarvikReader]\nDiscoveryAddress=127.255.255.255\n";
    if (!write_text(QDir(config_folder).filePath(QStringLiteral("Tamsor/ZarvikReader.conf")), user_settings))
        return fail(QStringLiteral("cannot write the per-user settings"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config_folder);
    if (!options.isSet(x11_option))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    else
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(program_folder);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(copy, {});
    if (!process.waitForStarted(10000))
        return fail(QStringLiteral("the reader did not start: %1").arg(process.errorString()));
    const qint64 pid = process.processId();

    // Start-up (fonts, settings, first screen) is not what is measured: the
    // warm-up begins with the first request on the bus.
    const qint64 started_ns = clock.nsecsElapsed();
    QElapsedTimer waiting;
    waiting.start();
    while (request_ns.empty() && process.state() == QProcess::Running && waiting.elapsed() < 30000)
        wait_ms(20);
    if (request_ns.empty()) {
        process.kill();
        process.waitForFinished(5000);
        return fail(QStringLiteral("the reader sent no request within 30 s"));
    }
    const double startup_s = static_cast<double>(request_ns.front() - started_ns) / 1e9;
    wait_ms(static_cast<qint64>(warm_up * 1000));
    if (process.state() != QProcess::Running)
        return fail(QStringLiteral("the reader ended during the warm-up (exit code %1)").arg(process.exitCode()));

    const auto cpu_before = cpu_seconds(pid);
    const auto switches_before = voluntary_switches(pid);
    const qint64 from_ns = clock.nsecsElapsed();
    const std::size_t first_request = request_ns.size();
    const qint64 answered_before = answered;
    wait_ms(static_cast<qint64>(seconds * 1000));
    const auto cpu_after = cpu_seconds(pid);
    const auto switches_after = voluntary_switches(pid);
    const qint64 to_ns = clock.nsecsElapsed();
    const std::size_t end_request = request_ns.size();
    const qint64 answered_after = answered;
    const bool still_running = process.state() == QProcess::Running;

    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    if (!still_running || !cpu_before || !cpu_after)
        return fail(QStringLiteral("the reader ended while being measured"));

    const double wall = static_cast<double>(to_ns - from_ns) / 1e9;
    const std::vector<qint64> measured(request_ns.begin() + static_cast<std::ptrdiff_t>(first_request),
                                       request_ns.begin() + static_cast<std::ptrdiff_t>(end_request));
    std::vector<double> gaps_ms;
    for (std::size_t i = 1; i < measured.size(); ++i)
        gaps_ms.push_back(static_cast<double>(measured[i] - measured[i - 1]) / 1e6);
    std::sort(gaps_ms.begin(), gaps_ms.end());

    std::printf("reader: %s (%s)\n", qPrintable(reader), options.isSet(x11_option) ? "x11" : "offscreen");
    std::printf("first request: %.2f s after the start\n", startup_s);
    std::printf("measured: %.1f s after a %.1f s warm-up\n", wall, warm_up);
    std::printf("cpu: %.2f %% of one core\n", (*cpu_after - *cpu_before) / wall * 100.0);
    if (switches_before && switches_after)
        std::printf("wake-ups: %.1f/s\n", static_cast<double>(*switches_after - *switches_before) / wall);
    std::printf("requests: %zu (%.2f/s), answered %lld\n", measured.size(),
                static_cast<double>(measured.size()) / wall, static_cast<long long>(answered_after - answered_before));
    if (gaps_ms.empty()) {
        std::printf("gaps: none\n");
        return 2;
    }
    std::printf("gap p10: %.1f ms\n", percentile(gaps_ms, 0.10));
    std::printf("gap median: %.1f ms\n", percentile(gaps_ms, 0.50));
    std::printf("gap p90: %.1f ms\n", percentile(gaps_ms, 0.90));
    return 0;
}
