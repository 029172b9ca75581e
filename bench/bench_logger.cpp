// SPDX-License-Identifier: GPL-3.0-or-later
// zarvik-logger reading simulated meters (a bus of serial meters on a
// pseudo-terminal and LAN meters on loopback), publishing to a local
// mosquitto: its CPU share of one core, memory, wake-ups, the CSV lines each
// meter got against its interval, and what its UDP socket dropped, measured
// from outside its process.
#include "meters/settings_file.h"
#include "bench_support.h"
#include "fakes/free_loopback_addresses.h"
#include "fakes/udp_socket_drops.h"
#include "sim_lan_meters.h"
#include "sim_serial_bus.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <optional>
#include <tuple>
#include <vector>

namespace {

// Returns 1 for main to pass on. On that way out the destructors of main's locals end the logger,
// the broker and strace if they still run.
int fail(const QString& what)
{
    std::fprintf(stderr, "zarvik-bench-logger: %s\n", qPrintable(what));
    return 1;
}

// Port 0 lets the system pick a free one. The listener closes on return, which leaves the port to
// the program that is started with it next. 0 means that listening failed.
quint16 free_port()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

// Data lines: the header does not count.
qsizetype csv_lines(const QString& path)
{
    // A file that cannot be opened counts as 0 lines, so a meter that has no log yet can be
    // compared with itself later.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // Counts line ends, so a last line still being written is left out. A header and three lines
    // have 4 line ends and give 3; an empty file would give -1 and is held at 0.
    return std::max<qsizetype>(0, file.readAll().count("\r\n") - 1);
}

// The sum over all UDP sockets of the process, counted since they were opened, so a caller takes
// the difference of two calls. No value means that the sockets could not be read, which is not the
// same as 0 drops.
std::optional<qint64> udp_drops(qint64 pid)
{
    const auto sockets = udp_sockets_of_process(pid);
    if (!sockets)
        return std::nullopt;
    qint64 drops = 0;
    for (const udp_socket_figures& s : *sockets)
        drops += s.drops;
    return drops;
}

// Lines written per meter within a group: a gap between least and most shows that some meters were
// read less often than others.
struct spread {
    qsizetype least = 0, most = 0;
    double mean = 0;
};

spread spread_of(const std::vector<qsizetype>& counts)
{
    // No meters of a kind gives zeros; min_element on an empty list would have nothing to point
    // at, and the mean would divide by 0.
    if (counts.empty())
        return {};
    spread s{*std::min_element(counts.begin(), counts.end()), *std::max_element(counts.begin(), counts.end()), 0};
    for (const qsizetype c : counts)
        s.mean += static_cast<double>(c);
    s.mean /= static_cast<double>(counts.size());
    return s;
}

// Asks the logger's API every so often over one kept-alive connection, as
// the page open in a browser does, and times the answers.
class api_fetcher final : public QObject {
public:
    // The request is built once and sent unchanged each time. It has no Connection header, as
    // HTTP/1.1 keeps a connection open by default. The first request goes out after one interval,
    // not at once.
    api_fetcher(quint16 port, QByteArray path, int every_ms)
        : port_(port)
        , request_("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n")
    {
        connect(&socket_, &QTcpSocket::readyRead, this, &api_fetcher::arrived);
        connect(&timer_, &QTimer::timeout, this, &api_fetcher::ask);
        timer_.start(every_ms);
    }
    // answers counts every complete answer, whatever its status; failures also counts answers
    // other than 200, requests left unanswered and failed connections. One request can therefore
    // be in both.
    int answers = 0;
    int failures = 0;
    qint64 body_bytes = 0; // of the last answer
    // Summed over all complete answers; main divides it by answers for the average.
    double total_ms = 0;

private:
    // Runs at each tick of the timer and has at most one request under way. arrived() finishes
    // what is begun here.
    void ask()
    {
        // Dropping the connection keeps a late answer from being taken for the answer to the next
        // request. The new request then goes over a new connection.
        if (waiting_) {
            ++failures; // the last one still unanswered
            socket_.abort();
            waiting_ = false;
        }
        // True at the first request, after an unanswered one and when the logger has closed the
        // connection. abort() brings the socket back to its unconnected state, from which
        // connectToHost can start again.
        if (socket_.state() != QAbstractSocket::ConnectedState) {
            socket_.abort();
            socket_.connectToHost(QHostAddress::LocalHost, port_);
            if (!socket_.waitForConnected(1000)) {
                ++failures;
                return;
            }
        }
        buffer_.clear();
        waiting_ = true;
        // Started after the connection stands, so connecting is not part of the answer times.
        asked_.start();
        socket_.write(request_);
    }

    // An answer can come in several pieces. Each call adds what has come and returns until the
    // head and the whole body are there; the next readyRead tries again with the longer buffer.
    void arrived()
    {
        buffer_ += socket_.readAll();
        const qsizetype head_end = buffer_.indexOf("\r\n\r\n");
        if (!waiting_ || head_end < 0)
            return;
        // Header names may come in any case, so the head is lowered before it is searched; the
        // status line is compared in lower case below for the same reason.
        const QByteArray head = buffer_.left(head_end).toLower();
        const qsizetype length_at = head.indexOf("content-length:");
        // The end of the body is known by its length alone. An answer without this header is never
        // complete here, and the next tick counts it as unanswered.
        if (length_at < 0)
            return;
        // sizeof counts the closing zero of the literal, hence the - 1: value_at is the first byte
        // after the colon.
        const qsizetype value_at = length_at + qsizetype(sizeof "content-length:") - 1;
        const qint64 length = head.mid(value_at, head.indexOf("\r\n", value_at) - value_at).trimmed().toLongLong();
        // The 4 bytes are the blank line after the head: a head of 120 bytes and a length of 512
        // are complete at 636 bytes.
        if (buffer_.size() < head_end + 4 + length)
            return;
        waiting_ = false;
        ++answers;
        body_bytes = length;
        total_ms += static_cast<double>(asked_.nsecsElapsed()) / 1e6;
        if (!head.startsWith("http/1.1 200"))
            ++failures;
    }

    quint16 port_;
    QByteArray request_;
    QTcpSocket socket_;
    QTimer timer_;
    QElapsedTimer asked_;
    QByteArray buffer_;
    // True from sending a request until its whole answer is in. Data that comes while it is false
    // is ignored.
    bool waiting_ = false;
};

} // namespace

// The logger runs as a process of its own while its meters are played here, so the CPU time,
// memory and wake-ups read by its process id hold nothing of the simulation. Counters are read
// after the warm-up and again at the end, and the results are the differences.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zarvik-bench-logger"));
    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("Measures zarvik-logger's CPU share, memory, wake-ups, lines and socket drops while it reads "
                       "simulated serial and LAN meters."));
    options.addHelpOption();
    const measuring_options measuring(60, 10, QStringLiteral("logger"), QStringLiteral("zarvik-logger"));
    const QCommandLineOption no_mqtt_option(QStringLiteral("no-mqtt"), QStringLiteral("Do not start a broker."));
    const QCommandLineOption serial_option(QStringLiteral("serial"),
                                           QStringLiteral("Zarvik-S1 meters on the bus, at addresses 1 to N (default 3)."),
                                           QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption lan_option(QStringLiteral("lan"), QStringLiteral("LAN meters (default 2)."),
                                        QStringLiteral("N"), QStringLiteral("2"));
    const QCommandLineOption interval_option(QStringLiteral("interval"),
                                             QStringLiteral("The logger's interval in seconds (default 2)."),
                                             QStringLiteral("SECONDS"), QStringLiteral("2"));
    const QCommandLineOption strace_option(
        QStringLiteral("strace"),
        QStringLiteral("Count the logger's system calls while measured (strace -c -f) into FILE."), QStringLiteral("FILE"));
    const QCommandLineOption http_option(
        QStringLiteral("http"), QStringLiteral("The logger serves its page and API (--http) on a free loopback port."));
    const QCommandLineOption fetch_option(
        QStringLiteral("fetch-every"),
        QStringLiteral("With --http: ask PATH (default /api/meters, --fetch-path) every SECONDS while measured, as the "
                       "open page does."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption fetch_path_option(QStringLiteral("fetch-path"),
                                               QStringLiteral("What --fetch-every asks (default /api/meters)."),
                                               QStringLiteral("PATH"), QStringLiteral("/api/meters"));
    measuring.add_to(options);
    options.addOptions({no_mqtt_option, serial_option, lan_option, interval_option, strace_option, http_option,
                        fetch_option, fetch_path_option});
    options.process(app);

    QString unusable;
    const auto plan = measuring.read(options, &unusable);
    if (!plan)
        return fail(unusable);
    bool ok_serial = false, ok_lan = false, ok_interval = false;
    const int serial_count = options.value(serial_option).toInt(&ok_serial);
    const int lan_count = options.value(lan_option).toInt(&ok_lan);
    const int interval = options.value(interval_option).toInt(&ok_interval);
    // Distinct address bytes on a pseudo-terminal: 31 meters at most.
    if (!ok_serial || serial_count < 0 || serial_count > 31)
        return fail(QStringLiteral("--serial wants 0 to 31"));
    if (!ok_lan || lan_count < 0 || lan_count > max_loopback_block)
        return fail(QStringLiteral("--lan wants 0 to %1").arg(max_loopback_block));
    if (!ok_interval || interval < 1)
        return fail(QStringLiteral("--interval wants whole seconds, 1 or more"));
    if (serial_count + lan_count == 0)
        return fail(QStringLiteral("no meters"));
    // 0 means that nothing is fetched; any interval accepted below is at least 0.1 s.
    double fetch_every = 0;
    if (options.isSet(fetch_option)) {
        bool ok_fetch = false;
        fetch_every = options.value(fetch_option).toDouble(&ok_fetch);
        // Without --http there is no port to ask, so the option is refused rather than ignored.
        if (!ok_fetch || fetch_every < 0.1 || !options.isSet(http_option))
            return fail(QStringLiteral("--fetch-every wants --http and 0.1 seconds or more"));
    }

    // Holds the settings, the CSV files, the broker's configuration and the logger's messages. It
    // is declared before the processes, so on any return they have ended by the time the folder is
    // removed.
    QTemporaryDir root;
    if (!root.isValid() || !QDir().mkpath(root.filePath(QStringLiteral("logs"))))
        return fail(QStringLiteral("no temporary folder"));
    settings_values settings;
    settings.log_directory = root.filePath(QStringLiteral("logs"));
    settings.log_interval_text = QString::number(interval);
    settings.meters = {placeholder_meter()};
    // The simulated meters alone, serial ones first and LAN ones after them. The CSV files are
    // found by these names and the results are split by this order. settings.meters has one more
    // entry in front, so the indices of the two lists differ.
    QStringList descriptions;

    std::unique_ptr<sim_serial_bus> bus;
    qint64 requests = 0;
    if (serial_count > 0) {
        sim_serial_options serial;
        serial.s1_address = 1;
        serial.s2_address = 0;
        serial.n4_address = 0;
        // With 3 meters the first has address 1 and this adds 2 and 3; the settings below then
        // name the same addresses 1 to 3.
        for (int a = 2; a <= serial_count; ++a)
            serial.more_s1_addresses.push_back(a);
        bus = std::make_unique<sim_serial_bus>(serial);
        if (!bus->start())
            return fail(QStringLiteral("the simulated bus did not start: %1").arg(bus->error_string()));
        QObject::connect(bus.get(), &sim_serial_bus::request_answered, bus.get(), [&] { ++requests; });
        for (int a = 1; a <= serial_count; ++a) {
            descriptions << QStringLiteral("%1-Zarvik-S1").arg(a);
            settings.meters.push_back(meter_entry{0, descriptions.last(), QString::number(a)});
        }
    }
    std::unique_ptr<sim_lan_meters> lan;
    qint64 lan_replies = 0;
    if (lan_count > 0) {
        sim_lan_options lan_options;
        lan_options.count = lan_count;
        // The logger is told every address in its settings, so the meters need not answer
        // discovery.
        lan_options.first_address = free_loopback_block(lan_count);
        lan_options.answer_discovery = false;
        if (lan_options.first_address.isNull())
            return fail(QStringLiteral("no free block of %1 loopback addresses").arg(lan_count));
        lan = std::make_unique<sim_lan_meters>(lan_options);
        if (!lan->start())
            return fail(QStringLiteral("the LAN meters did not start: %1").arg(lan->error_string()));
        QObject::connect(lan.get(), &sim_lan_meters::request_answered, lan.get(), [&] { ++lan_replies; });
        for (const QHostAddress& a : lan->addresses()) {
            descriptions << a.toString() + QStringLiteral("-Zarvik-N4");
            settings.meters.push_back(meter_entry{4, descriptions.last(), a.toString()});
        }
    }
    const QString settings_path = root.filePath(QStringLiteral("meters.txt"));
    if (!write_settings(settings_path, settings))
        return fail(QStringLiteral("cannot write meters.txt"));

    QStringList arguments{QStringLiteral("--settings"), settings_path};
    // Ties port 1 to the pseudo-terminal of the simulated bus. With LAN meters alone no port is
    // given.
    if (bus)
        arguments << QStringLiteral("--port") << QStringLiteral("1=") + bus->device_path();
    QProcess broker;
    const bool with_mqtt = !options.isSet(no_mqtt_option);
    if (with_mqtt) {
        // Looked up first, so that a missing broker gets a message that says what to do.
        if (QStandardPaths::findExecutable(QStringLiteral("mosquitto")).isEmpty())
            return fail(QStringLiteral("no mosquitto to publish to (install it, or give --no-mqtt)"));
        const quint16 port = free_port();
        const QString config = root.filePath(QStringLiteral("mosquitto.conf"));
        // Listens on loopback only, takes clients without a password and keeps nothing on disk.
        if (!write_text(config, QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\n")
                                    .arg(port)
                                    .toUtf8()))
            return fail(QStringLiteral("cannot write %1").arg(config));
        broker.setStandardOutputFile(QProcess::nullDevice());
        broker.setStandardErrorFile(QProcess::nullDevice());
        broker.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), config});
        if (!broker.waitForStarted(5000))
            return fail(QStringLiteral("mosquitto did not start"));
        // waitForStarted tells that the process runs, not that it listens yet; this gives it a
        // moment before the logger wants to connect.
        wait_ms(300);
        arguments << QStringLiteral("--mqtt") << QStringLiteral("127.0.0.1:%1").arg(port);
    }

    quint16 http_port = 0;
    if (options.isSet(http_option)) {
        http_port = free_port();
        arguments << QStringLiteral("--http") << QStringLiteral("127.0.0.1:%1").arg(http_port);
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points the logger's configuration and state folders into the temporary one, away from those
    // of the user who runs the benchmark. STATE_DIRECTORY is what systemd sets for a service and
    // could be inherited from one.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.path());
    environment.insert(QStringLiteral("XDG_STATE_HOME"), root.path());
    environment.remove(QStringLiteral("STATE_DIRECTORY"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    const QString log_file = root.filePath(QStringLiteral("logger.log"));
    // Kept in a file because the messages are searched after the logger has ended.
    process.setStandardErrorFile(log_file);
    process.start(plan->program, arguments);
    if (!process.waitForStarted(10000))
        return fail(QStringLiteral("the logger did not start: %1").arg(process.errorString()));
    // Kept from here on: QProcess gives 0 once the process has ended, while the figures below are
    // all read by this number.
    const qint64 pid = process.processId();
    wait_ms(static_cast<qint64>(plan->warm_up * 1000));
    if (process.state() != QProcess::Running)
        return fail(QStringLiteral("the logger ended during the warm-up (exit code %1)").arg(process.exitCode()));

    // One count per meter, in the order of descriptions, so that the lists from before and after
    // can be subtracted index by index.
    const auto count_lines = [&] {
        std::vector<qsizetype> lines;
        for (const QString& desc : std::as_const(descriptions))
            lines.push_back(csv_lines(QDir(settings.log_directory).filePath(desc + QStringLiteral(".csv"))));
        return lines;
    };
    const std::vector<qsizetype> lines_before = count_lines();
    const auto cpu_before = cpu_seconds(pid);
    const auto drops_before = udp_drops(pid);
    const qint64 requests_before = requests;
    const qint64 lan_before = lan_replies;
    // Attached for the measured time only: strace slows what it watches, so
    // the CPU share of such a run is not the logger's own.
    QProcess strace;
    if (options.isSet(strace_option)) {
        strace.setStandardOutputFile(QProcess::nullDevice());
        strace.setStandardErrorFile(QProcess::nullDevice());
        strace.start(QStringLiteral("strace"), {QStringLiteral("-c"), QStringLiteral("-f"), QStringLiteral("-o"),
                                                options.value(strace_option), QStringLiteral("-p"), QString::number(pid)});
        if (!strace.waitForStarted(5000))
            return fail(QStringLiteral("strace did not start"));
        wait_ms(500);
    }
    std::unique_ptr<api_fetcher> fetcher;
    if (fetch_every > 0)
        fetcher = std::make_unique<api_fetcher>(http_port, options.value(fetch_path_option).toUtf8(),
                                                static_cast<int>(fetch_every * 1000));
    // The first sample sets the starting point, so wake-ups of the warm-up are not counted.
    thread_watch threads(pid);
    threads.sample();
    QElapsedTimer wall_clock;
    wall_clock.start();
    qint64 rss_max = 0;
    // Memory is read about once a second, the threads about every 100 ms. Adding 1000 to the due
    // time, rather than to the time now, keeps late readings from shifting all later ones. A
    // failed reading counts as 0 and leaves the maximum as it is.
    qint64 next_rss = 0;
    while (wall_clock.elapsed() < static_cast<qint64>(plan->seconds * 1000)) {
        wait_ms(100);
        threads.sample();
        if (wall_clock.elapsed() >= next_rss) {
            rss_max = std::max(rss_max, resident_kib(pid).value_or(0));
            next_rss += 1000;
        }
    }
    // Read as soon as the loop ends, before the CSV files are counted again.
    const auto cpu_after = cpu_seconds(pid);
    std::optional<std::tuple<int, int, qint64, double>> fetched;
    // The figures go with the fetcher, so they are copied out before it is destroyed. Destroying
    // it stops the timer and closes the connection, and no request falls into the shutdown.
    if (fetcher)
        fetched = std::tuple{fetcher->answers, fetcher->failures, fetcher->body_bytes, fetcher->total_ms};
    fetcher.reset();
    const auto drops_after = udp_drops(pid);
    const std::vector<qsizetype> lines_after = count_lines();
    // strace lets go before the logger is told to stop, so the system calls of the shutdown are
    // not in its counts.
    if (strace.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(strace.processId()), SIGINT); // it writes its counts as it detaches
        strace.waitForFinished(10000);
    }
    const double wall = static_cast<double>(wall_clock.elapsed()) / 1000.0;
    // Read while the logger still runs, as a process that has ended has no memory figures left.
    // The check below is made before terminate for the same reason.
    const auto peak = peak_resident_kib(pid);
    const bool still_running = process.state() == QProcess::Running && threads.sample();
    // Asks the logger to stop as a service manager would, with SIGTERM; it is killed if it has not
    // ended in 5 s. The broker is stopped after it, so the logger has its broker until its own
    // end.
    process.terminate();
    const bool ended = process.waitForFinished(5000);
    if (!ended)
        process.kill();
    if (broker.state() != QProcess::NotRunning) {
        broker.terminate();
        broker.waitForFinished(5000);
    }
    // Looked at only now, so that a failed run too has stopped its processes first.
    if (!still_running || !cpu_before || !cpu_after)
        return fail(QStringLiteral("the logger ended while being measured"));

    std::vector<qsizetype> serial_lines, lan_lines;
    // What was written in between, per meter. With 3 serial and 2 LAN meters, indices 0 to 2 are
    // serial and 3 to 4 are LAN.
    for (std::size_t i = 0; i < lines_after.size(); ++i)
        (static_cast<int>(i) < serial_count ? serial_lines : lan_lines).push_back(lines_after[i] - lines_before[i]);
    QFile log(log_file);
    const QByteArray said = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();

    std::printf("logger: %s, %d serial + %d LAN meters, interval %d s, %s\n", qPrintable(plan->program), serial_count,
                lan_count, interval, with_mqtt ? "publishing to a local mosquitto" : "no MQTT");
    std::printf("measured: %.1f s after a %.1f s warm-up\n", wall, plan->warm_up);
    // CPU seconds over wall seconds: 0.3 s used in 60 s is 0.5 %.
    std::printf("cpu: %.3f %% of one core\n", (*cpu_after - *cpu_before) / wall * 100.0);
    std::printf("rss: %.1f MB at most while measured, peak %.1f MB\n", static_cast<double>(rss_max) / 1024.0,
                static_cast<double>(peak.value_or(0)) / 1024.0);
    std::printf("wake-ups: %.1f/s over all threads (%d threads at the end, %d at most)\n",
                static_cast<double>(threads.wake_ups()) / wall, threads.threads_now(), threads.most_threads());
    if (serial_count > 0) {
        const spread s = spread_of(serial_lines);
        std::printf("serial: %lld requests answered (%.2f/s); lines per meter %lld to %lld (mean %.2f)\n",
                    static_cast<long long>(requests - requests_before),
                    static_cast<double>(requests - requests_before) / wall, static_cast<long long>(s.least),
                    static_cast<long long>(s.most), s.mean);
    }
    if (lan_count > 0) {
        const spread s = spread_of(lan_lines);
        // The number of intervals is what the lines per meter are held against: 60 s at an
        // interval of 2 s is 30.0, so about 30 lines show that a meter kept up.
        std::printf("LAN: %lld replies; lines per meter %lld to %lld (mean %.2f), %.1f intervals measured\n",
                    static_cast<long long>(lan_replies - lan_before), static_cast<long long>(s.least),
                    static_cast<long long>(s.most), s.mean, wall / interval);
    }
    if (fetched) {
        const auto [answers, failures, bytes, total_ms] = *fetched;
        // The average is over complete answers; with none it is shown as 0 instead of dividing by
        // 0.
        std::printf("%s every %.1f s: %d answers of %lld bytes, %.2f ms each on average, %d failed\n",
                    qPrintable(options.value(fetch_path_option)), fetch_every, answers, static_cast<long long>(bytes),
                    answers > 0 ? total_ms / answers : 0.0, failures);
    }
    // Left out when either reading failed, so that unknown is not shown as 0.
    if (drops_before && drops_after)
        std::printf("UDP socket drops: %lld\n", static_cast<long long>(*drops_after - *drops_before));
    // Counts the phrase in all that the logger wrote to stderr, warm-up and shutdown included; a
    // meter reported twice counts twice.
    std::printf("meters reported as not answering: %lld\n", static_cast<long long>(said.count("does not answer")));
    std::printf("clean stop: %s, exit code %d\n", ended ? "yes" : "no", process.exitCode());
    return 0;
}
