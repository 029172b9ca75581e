// SPDX-License-Identifier: GPL-3.0-or-later
// The reader side by side with the floor program (its engine and one label)
// and a bare window, each polling a simulated meter of its own: CPU share,
// wake-ups over all threads, threads, and resident memory at 60 s and after
// a long run, in several rounds.
#include "bench_support.h"
#include "base/stop_signals.h"
#include "sim_lan_meters.h"
#include "sim_serial_bus.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

// Writes the reason to stderr and gives back 1, so that main can stop with one return statement.
// Leaving main that way, rather than through exit, destroys its locals, and with them the programs
// of the current round.
int fail(const QString& what)
{
    std::fprintf(stderr, "zarvik-bench-footprint: %s\n", qPrintable(what));
    return 1;
}

// One program of a round, with its own meter.
struct contender {
    QString name;
    QString program;
    QStringList arguments;
    // Declared before process on purpose: members are destroyed in reverse order, and QProcess's
    // destructor kills a child that still runs and waits for it. So the program has ended before
    // its simulated bus and its copy go. The floor program and the bare window have no copy.
    std::unique_ptr<portable_copy> copy;
    std::unique_ptr<sim_serial_bus> bus;
    QProcess process;
    // Counted since the program started, by the signals of the simulated meters in this process;
    // the rate uses the difference from requests_before.
    qint64 requests = 0;
    // False for the bare window: it gets no meter, and its silence in the first 5 s is no failure.
    bool polls = true;
    // Tells whose request a LAN meter answered; null with serial meters and for the bare window.
    QHostAddress lan_address;

    // State at the start of the measured span, about 5 s after the start; the results are
    // differences from it, so start-up work drops out.
    qint64 requests_before = 0;
    std::optional<double> cpu_before;
    std::unique_ptr<thread_watch> threads;
};

// Figures of one program in one round. The rates cover the span from about 5 s to 60 s; threads is
// the most seen in any sample of that span, threads_at_60 the count in its last one.
struct reading {
    double requests_per_s = 0;
    double cpu_percent = 0;
    double wake_ups_per_s = 0;
    double threads = 0;
    double threads_at_60 = 0;
    double rss_60_mb = 0;
    double rss_long_mb = 0;
};

struct spread {
    double min = 0, median = 0, max = 0;
};

// Takes its own copy because it sorts. The list must not be empty, since front() and back() are
// read; main passes one value per round and insists on at least one round.
spread spread_of(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // With an even count the two middle values are averaged: 1, 2, 4, 10 gives (2 + 4) / 2 = 3.
    // With an odd count the middle one is taken: 1, 5, 9 gives values[1] = 5.
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}

} // namespace

// All programs of a round run at the same time, so a disturbance on the machine falls on them
// together. A program that fails or ends early stops the whole benchmark, so the summary is made
// of complete rounds.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zarvik-bench-footprint"));

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral(
        "Measures the reader beside the floor program and a bare window, each polling a simulated meter."));
    options.addHelpOption();
    const QCommandLineOption rounds_option(QStringLiteral("rounds"), QStringLiteral("Rounds (default 3)."),
                                           QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption minutes_option(QStringLiteral("minutes"),
                                            QStringLiteral("When the second memory reading is taken (default 10)."),
                                            QStringLiteral("minutes"), QStringLiteral("10"));
    const QCommandLineOption reader_option(QStringLiteral("reader"),
                                           QStringLiteral("The reader (default: the one beside the benchmark)."),
                                           QStringLiteral("path"));
    const QCommandLineOption compare_option(
        QStringLiteral("compare"), QStringLiteral("Another build of the reader, measured beside the first."),
        QStringLiteral("path"));
    const QCommandLineOption lan_option(QStringLiteral("lan"), QStringLiteral("Poll LAN meters instead of serial ones."));
    const QCommandLineOption first_address_option(
        QStringLiteral("first-address"),
        QStringLiteral("The first of the LAN meters' loopback addresses (default 127.0.0.42)."),
        QStringLiteral("address"), QStringLiteral("127.0.0.42"));
    const QCommandLineOption traffic_option(QStringLiteral("show-traffic"),
                                            QStringLiteral("Measure the readers with their traffic view open."));
    options.addOptions(
        {rounds_option, minutes_option, reader_option, compare_option, lan_option, first_address_option, traffic_option});
    options.process(app);

    bool ok = false;
    const int rounds = options.value(rounds_option).toInt(&ok);
    if (!ok || rounds < 1)
        return fail(QStringLiteral("--rounds wants a positive number"));
    // Fractions are allowed: 1.5 puts the second memory reading at 90 000 ms. Less than 1 is
    // refused because the first reading is taken at 60 s and the second must not come before it.
    const double minutes = options.value(minutes_option).toDouble(&ok);
    if (!ok || minutes < 1)
        return fail(QStringLiteral("--minutes wants 1 or more"));
    const QDir here(QCoreApplication::applicationDirPath());
    const QString reader =
        options.isSet(reader_option) ? options.value(reader_option) : here.filePath(QStringLiteral("zarvik-reader"));
    const QString floor = here.filePath(QStringLiteral("zarvik-bench-floor"));
    const QString bare = here.filePath(QStringLiteral("zarvik-bench-bare-window"));
    QStringList readers{reader};
    if (options.isSet(compare_option))
        readers << options.value(compare_option);
    // Checked before the first round, so that a missing program is not found out after others have
    // been started.
    for (const QString& program : readers + QStringList{floor, bare}) {
        if (!QFileInfo(program).isExecutable())
            return fail(QStringLiteral("no program at %1").arg(program));
    }
    const bool lan = options.isSet(lan_option);
    const bool traffic_shown = options.isSet(traffic_option);
    const QHostAddress first_address(options.value(first_address_option));
    if (lan && (first_address.isNull() || !first_address.isLoopback()))
        return fail(QStringLiteral("--first-address wants a loopback address"));

    std::printf("%s meters, traffic view %s, %d rounds; RSS again at %.0f min\n", lan ? "LAN" : "serial",
                traffic_shown ? "shown" : "hidden", rounds, minutes);
    std::map<QString, std::vector<reading>> readings;
    // Names in the order of the programs, filled in round 1; the map alone would list them
    // alphabetically.
    QStringList order;
    // Interrupted, the programs of the round end with it, and their copies go.
    std::vector<std::unique_ptr<contender>>* running = nullptr;
    stop_signals interrupted(QList<int>{SIGINT, SIGTERM});
    // std::exit does not destroy main's locals, so the round's programs are cleared by hand first;
    // that kills the children through their destructors. 130 is the shell's convention for SIGINT,
    // 128 + 2, and is used for SIGTERM as well.
    QObject::connect(&interrupted, &stop_signals::stop_requested, &app, [&running] {
        if (running)
            running->clear();
        std::exit(130);
    });
    for (int round = 1; round <= rounds; ++round) {
        // Held by pointer because a QProcess can be neither copied nor moved, and because the
        // lambdas below keep addresses of contenders while the vector is in use.
        std::vector<std::unique_ptr<contender>> programs;
        running = &programs;
        for (int i = 0; i < readers.size(); ++i) {
            auto c = std::make_unique<contender>();
            c->name = i == 0 ? QStringLiteral("reader") : QStringLiteral("compared");
            c->program = readers[i];
            if (traffic_shown)
                c->arguments << QStringLiteral("--show-traffic");
            programs.push_back(std::move(c));
        }
        auto floor_program = std::make_unique<contender>();
        floor_program->name = QStringLiteral("floor");
        floor_program->program = floor;
        programs.push_back(std::move(floor_program));
        auto bare_program = std::make_unique<contender>();
        bare_program->name = QStringLiteral("bare window");
        bare_program->program = bare;
        bare_program->polls = false;
        programs.push_back(std::move(bare_program));

        // Each polling program has a meter of its own.
        std::unique_ptr<sim_lan_meters> lan_meters;
        // One object plays the LAN meters of the whole round, one for each program but the bare
        // window: reader, floor and bare window make 2 meters, and with --compare there are 3. It
        // is declared after programs, so it goes first and its lambda never sees a destroyed list.
        if (lan) {
            sim_lan_options lan_options;
            lan_options.count = static_cast<int>(programs.size()) - 1;
            lan_options.first_address = first_address;
            lan_options.answer_discovery = false;
            lan_meters = std::make_unique<sim_lan_meters>(lan_options);
            if (!lan_meters->start())
                return fail(QStringLiteral("the LAN meters did not start: %1").arg(lan_meters->error_string()));
        }
        // Advances for polling programs only, so it stays in step with the number of meters
        // started above.
        int meter = 0;
        for (auto& c : programs) {
            if (!c->polls)
                continue;
            QString device;
            if (!lan) {
                c->bus = std::make_unique<sim_serial_bus>();
                if (!c->bus->start())
                    return fail(QStringLiteral("a simulated bus did not start: %1").arg(c->bus->error_string()));
                // A plain pointer is enough: the contender stays where it is on the heap, and the
                // connection ends with the bus, which the contender owns.
                contender* counted = c.get();
                QObject::connect(c->bus.get(), &sim_serial_bus::request_answered, c->bus.get(),
                                 [counted] { ++counted->requests; });
                device = c->bus->device_path();
            }
            const QString address = lan ? QHostAddress(first_address.toIPv4Address() + static_cast<quint32>(meter)).toString()
                                        : QStringLiteral("5");
            ++meter;
            c->lan_address = lan ? QHostAddress(address) : QHostAddress();
            // The floor program is told its meter on the command line, while a reader finds it in
            // the copy prepared below. A reader's arguments are left alone there, as they may hold
            // --show-traffic.
            if (c->program == floor) {
                c->arguments = lan ? QStringList{QStringLiteral("--lan"), address}
                                   : QStringList{QStringLiteral("--serial"), device, QStringLiteral("--address"), address};
                continue;
            }
            c->copy = std::make_unique<portable_copy>();
            QString error;
            if (!prepare_polling_reader(*c->copy, c->program, lan ? 4 : 0,
                                        lan ? address + QStringLiteral("-Zarvik-N4") : QStringLiteral("5-Zarvik-S1"),
                                        address, device, &error))
                return fail(error);
        }
        if (lan_meters) {
            // The signal names the address asked, and the request goes to the program that was
            // given that address. The bare window is kept out by polls.
            QObject::connect(lan_meters.get(), &sim_lan_meters::request_answered, lan_meters.get(),
                             [&programs](const QHostAddress& asked, int) {
                                 for (auto& c : programs)
                                     c->requests += c->polls && c->lan_address == asked ? 1 : 0;
                             });
        }

        // Started before the first program, so both memory readings are timed from one moment for
        // all of them.
        QElapsedTimer since_start;
        since_start.start();
        for (auto& c : programs) {
            const QString program = c->copy ? c->copy->program() : c->program;
            c->process.setProcessEnvironment(c->copy ? c->copy->environment(QStringLiteral("offscreen"))
                                                     : portable_copy().environment(QStringLiteral("offscreen")));
            if (c->copy)
                c->process.setWorkingDirectory(c->copy->folder());
            // What a program complains about stays visible on the terminal, while its normal
            // output is dropped and cannot mix with the results.
            c->process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            c->process.setStandardOutputFile(QProcess::nullDevice());
            c->process.start(program, c->arguments);
            if (!c->process.waitForStarted(10000))
                return fail(QStringLiteral("%1 did not start").arg(c->name));
        }
        // Start-up is not measured: from 5 s on to 60 s.
        wait_ms(5000);
        for (auto& c : programs) {
            // A program that found no meter would be idle and look cheap, so the run stops rather
            // than report it.
            if (c->polls && c->requests == 0)
                return fail(QStringLiteral("%1 sent no request in 5 s").arg(c->name));
            c->requests_before = c->requests;
            c->cpu_before = cpu_seconds(c->process.processId());
            c->threads = std::make_unique<thread_watch>(c->process.processId());
            c->threads->sample();
        }
        QTimer sampling;
        // Wake-ups and thread counts are gathered every 100 ms, so that threads which live shortly
        // have a chance to be seen. The timer fires only while this thread handles events.
        QObject::connect(&sampling, &QTimer::timeout, &sampling, [&programs] {
            for (auto& c : programs)
                c->threads->sample();
        });
        sampling.start(100);
        const qint64 from_ms = since_start.elapsed();
        // Waits for what is left of the 60 s since the start, and not at all if that has passed.
        // The rates are then divided by the time really elapsed, about 55 s.
        wait_ms(std::max<qint64>(0, 60000 - since_start.elapsed()));
        const double wall = static_cast<double>(since_start.elapsed() - from_ms) / 1000.0;
        std::map<QString, reading> round_readings;
        sampling.stop();
        for (auto& c : programs) {
            const qint64 pid = c->process.processId();
            const auto cpu = cpu_seconds(pid);
            const auto rss = resident_kib(pid);
            // A process that is gone has no figures to read, so a missing value means the same as
            // a stopped process. The sample taken here is also the last one, which gives
            // threads_now() its value at 60 s.
            if (c->process.state() != QProcess::Running || !cpu || !c->cpu_before || !c->threads->sample() || !rss)
                return fail(QStringLiteral("%1 ended while being measured").arg(c->name));
            reading& r = round_readings[c->name];
            r.requests_per_s = static_cast<double>(c->requests - c->requests_before) / wall;
            // CPU seconds over wall seconds, in percent of one core: 0.55 s used in 55 s is 1 %.
            // Several busy threads can bring it above 100.
            r.cpu_percent = (*cpu - *c->cpu_before) / wall * 100.0;
            r.wake_ups_per_s = static_cast<double>(c->threads->wake_ups()) / wall;
            r.threads = c->threads->most_threads();
            r.threads_at_60 = c->threads->threads_now();
            r.rss_60_mb = static_cast<double>(*rss) / 1024.0;
        }
        // Counted from the start of the round as well; with --minutes 1 nothing is left to wait
        // and the second reading follows the first.
        wait_ms(std::max<qint64>(0, static_cast<qint64>(minutes * 60000) - since_start.elapsed()));
        for (auto& c : programs) {
            const auto rss = resident_kib(c->process.processId());
            if (c->process.state() != QProcess::Running || !rss)
                return fail(QStringLiteral("%1 ended before its last reading").arg(c->name));
            round_readings[c->name].rss_long_mb = static_cast<double>(*rss) / 1024.0;
            stop_process(c->process);
        }
        for (auto& c : programs) {
            const reading& r = round_readings[c->name];
            std::printf("round %d %-12s requests %4.1f/s  cpu %5.2f %%  wake-ups %6.1f/s  threads %2.0f (most) %2.0f (at 60 s)  RSS %5.1f MB at "
                        "60 s, %5.1f MB at %.0f min\n",
                        round, qPrintable(c->name), r.requests_per_s, r.cpu_percent, r.wake_ups_per_s, r.threads, r.threads_at_60, r.rss_60_mb,
                        r.rss_long_mb, minutes);
            // Shows the round's lines at once even when the output goes to a pipe or a file, as a
            // run can last long.
            std::fflush(stdout);
            readings[c->name].push_back(r);
            if (round == 1)
                order << c->name;
        }
        // The list is about to go out of scope; a signal between rounds must not clear it through
        // a dangling pointer.
        running = nullptr;
    }

    std::printf("\nmin / median / max over %d rounds\n", rounds);
    // Pointers to members let one loop print every column of the summary from the same readings.
    const std::vector<std::pair<const char*, double reading::*>> columns{
        {"cpu % of one core", &reading::cpu_percent}, {"wake-ups/s", &reading::wake_ups_per_s},
        {"most threads", &reading::threads},     {"threads at 60 s", &reading::threads_at_60},           {"RSS MB at 60 s", &reading::rss_60_mb},
        {"RSS MB at the end", &reading::rss_long_mb}};
    for (const auto& [title, field] : columns) {
        std::printf("%-20s", title);
        for (const QString& name : order) {
            std::vector<double> values;
            for (const reading& r : readings[name])
                values.push_back(r.*field);
            const spread s = spread_of(values);
            std::printf("  %s %.2f / %.2f / %.2f", qPrintable(name), s.min, s.median, s.max);
        }
        std::printf("\n");
    }
    const auto& bare_readings = readings[QStringLiteral("bare window")];
    for (const QString& name : order) {
        std::vector<double> ratios;
        // Each program is compared with the bare window of the same round: index i is round i + 1
        // in both lists, as each round adds one reading per name. 60 MB beside 40 MB gives 1.50,
        // and the bare window itself gives 1.00.
        for (std::size_t i = 0; i < readings[name].size(); ++i)
            ratios.push_back(readings[name][i].rss_60_mb / bare_readings[i].rss_60_mb);
        const spread s = spread_of(ratios);
        std::printf("RSS at 60 s over the bare window's, %s: %.2f / %.2f / %.2f\n", qPrintable(name), s.min, s.median,
                    s.max);
    }
    return 0;
}
