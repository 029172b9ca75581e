// SPDX-License-Identifier: GPL-3.0-or-later
// The reader polling one meter (serial on the simulated bus, or LAN on a
// simulated LAN meter): its CPU share of one core, its wake-ups, and the gaps
// between the requests the meter receives.
#include "bench_support.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Linear interpolation between the nearest ranks; `sorted` is not empty.
double percentile(const std::vector<double>& sorted, double share)
{
    // Ranks count from 0. For 10, 20, 30, 40, 50 and a share of 0.9 the rank is 3.6, so the result
    // lies 0.6 of the way from 40 to 50: 46.
    const double rank = share * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(rank));
    // With a single value, or a share of 1, the next rank would lie past the end. Clamped, both
    // neighbours are the same element and the result is that element.
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (rank - static_cast<double>(below));
}

// Exit code 1 means that the run failed; main returns 2 for a run that was measured but had no gap
// to report.
int fail(const QString& what)
{
    std::fprintf(stderr, "zarvik-bench-polling: %s\n", qPrintable(what));
    return 1;
}

// The LAN meter sits on a loopback address of its own, apart from the ones
// the demo and the tests bind; the site's two further on.
const QString lan_meter_address = QStringLiteral("127.0.0.42");
const QString site_lan_address = QStringLiteral("127.0.3.31");

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zarvik-bench-polling"));

    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("Measures the reader's CPU share, wake-ups and request pacing while it polls one "
                       "simulated meter."));
    options.addHelpOption();
    const measuring_options measuring(20, 3, QStringLiteral("reader"), QStringLiteral("zarvik-reader"));
    const QCommandLineOption x11_option(QStringLiteral("x11"),
                                        QStringLiteral("Run the reader on the display instead of offscreen."));
    const QCommandLineOption lan_option(QStringLiteral("lan"),
                                        QStringLiteral("Poll a LAN meter (on %1) instead of a serial one.")
                                            .arg(lan_meter_address));
    const QCommandLineOption traffic_option(QStringLiteral("show-traffic"),
                                            QStringLiteral("Measure with the reader's traffic view open."));
    const QCommandLineOption site_option(
        QStringLiteral("site"), QStringLiteral("List 3 serial and 2 LAN meters (on %1 and the next) and measure on the "
                                               "site screen.")
                                    .arg(site_lan_address));
    measuring.add_to(options);
    options.addOptions({x11_option, lan_option, traffic_option, site_option});
    // Prints the help or an error and exits by itself on --help or an unknown option, so what
    // follows sees only options that parsed.
    options.process(app);

    QString unusable;
    const auto plan = measuring.read(options, &unusable);
    if (!plan)
        return fail(unusable);
    const double seconds = plan->seconds;
    const double warm_up = plan->warm_up;
    const QString reader = plan->program;

    // Started before the meter, so that requests, the reader's start and both ends of the window
    // are times on one clock and can be subtracted.
    QElapsedTimer clock;
    clock.start();
    // One entry for each request, answered or not, in order of arrival. The measured window is
    // later cut out by index, so entries must not be removed or reordered.
    std::vector<qint64> request_ns;
    qint64 answered = 0;
    // Holds the clock, the list and the counter by reference, which is why all three are declared
    // before the meter that calls it.
    const auto answer = [&](bool answered_it) {
        request_ns.push_back(clock.nsecsElapsed());
        if (answered_it)
            ++answered;
    };
    const bool lan = options.isSet(lan_option);
    // Wins over --lan when both are given, here in the choice of meters and again in the report.
    const bool site = options.isSet(site_option);
    polled_meter meter;
    portable_copy copy;
    QString error;
    const bool started = site ? meter.start_site(site_lan_address, answer, &error)
                              : meter.start(lan ? lan_meter_address : QString(), answer, &error);
    if (!started || !meter.prepare_reader(copy, reader, &error))
        return fail(error);

    QProcess process;
    const bool traffic_shown = options.isSet(traffic_option);
    // Start-up (fonts, settings, first screen) is not what is measured: the
    // warm-up begins with the first request on the bus.
    const qint64 started_ns = clock.nsecsElapsed();
    // An empty platform name stands for --x11. The condition turns true with the first request,
    // and the start-up time below relies on that request being in the list.
    if (!start_polling_reader(process, copy, options.isSet(x11_option) ? QString() : QStringLiteral("offscreen"),
                              traffic_shown, [&] { return !request_ns.empty(); }, &error,
                              site ? QStringList{QStringLiteral("--show-site")} : QStringList{}))
        return fail(error);
    const qint64 pid = process.processId();
    // From just before the launch to the first request, in seconds. This is reported on its own
    // and is not part of the measured window.
    const double startup_s = static_cast<double>(request_ns.front() - started_ns) / 1e9;
    wait_ms(static_cast<qint64>(warm_up * 1000));
    // Checked before the counters are read, so a reader that could not keep running is reported
    // with its exit code and not as a failed measurement.
    if (process.state() != QProcess::Running)
        return fail(QStringLiteral("the reader ended during the warm-up (exit code %1)").arg(process.exitCode()));

    // The counters are read before the clock here and again at the end. With the same order on
    // both sides, the small delay between them shifts both ends of the window alike.
    const auto cpu_before = cpu_seconds(pid);
    const auto switches_before = voluntary_switches(pid);
    const qint64 from_ns = clock.nsecsElapsed();
    // The index of the first request to count: those of the warm-up stay in the list in front of
    // it.
    const std::size_t first_request = request_ns.size();
    const qint64 answered_before = answered;
    wait_ms(static_cast<qint64>(seconds * 1000));
    const auto cpu_after = cpu_seconds(pid);
    const auto switches_after = voluntary_switches(pid);
    const qint64 to_ns = clock.nsecsElapsed();
    // Fixed before the reader is stopped, so requests that still arrive while it shuts down are
    // left out.
    const std::size_t end_request = request_ns.size();
    const qint64 answered_after = answered;
    // Must be asked before the process is stopped, after which it would say nothing about the
    // measurement.
    const bool still_running = process.state() == QProcess::Running;

    stop_process(process);
    // CPU time is required, but the context switches are not: without them only the wake-up line
    // is left out.
    if (!still_running || !cpu_before || !cpu_after)
        return fail(QStringLiteral("the reader ended while being measured"));

    const double wall = static_cast<double>(to_ns - from_ns) / 1e9;
    // A half-open range: from index 12 to index 212 gives 200 requests and so 199 gaps. The gap
    // that reaches back into the warm-up is not counted.
    const std::vector<qint64> measured(request_ns.begin() + static_cast<std::ptrdiff_t>(first_request),
                                       request_ns.begin() + static_cast<std::ptrdiff_t>(end_request));
    std::vector<double> gaps_ms;
    // Starts at 1 because each gap needs a request before it; with none or one in the window the
    // list stays empty. With --site all requests share one list, so a gap lies between neighbours
    // whichever meter they went to.
    for (std::size_t i = 1; i < measured.size(); ++i)
        gaps_ms.push_back(static_cast<double>(measured[i] - measured[i - 1]) / 1e6);
    // The percentile function needs ascending values. From here on the gaps no longer follow the
    // order in time.
    std::sort(gaps_ms.begin(), gaps_ms.end());

    std::printf("reader: %s (%s, %s, traffic view %s)\n", qPrintable(reader),
                options.isSet(x11_option) ? "x11" : "offscreen",
                site ? "site screen, 3 serial + 2 LAN meters" : lan ? "LAN meter" : "serial meter",
                traffic_shown ? "shown" : "hidden");
    std::printf("first request: %.2f s after the start\n", startup_s);
    std::printf("measured: %.1f s after a %.1f s warm-up\n", wall, warm_up);
    std::printf("cpu: %.2f %% of one core\n", (*cpu_after - *cpu_before) / wall * 100.0);
    if (switches_before && switches_after) {
        // A counter that went from 1000 to 1500 in 20 s gives 25 per second.
        const auto rate = [wall](qint64 before, qint64 after) { return static_cast<double>(after - before) / wall; };
        std::printf("wake-ups: %.1f/s (main thread %.1f/s, other threads %.1f/s)\n",
                    rate(switches_before->total(), switches_after->total()),
                    rate(switches_before->main_thread, switches_after->main_thread),
                    rate(switches_before->other_threads, switches_after->other_threads));
    }
    // The number of requests includes the unanswered ones, so a difference between the two figures
    // shows polls that got no answer in the window.
    std::printf("requests: %zu (%.2f/s), answered %lld\n", measured.size(),
                static_cast<double>(measured.size()) / wall, static_cast<long long>(answered_after - answered_before));
    // The percentiles need at least one gap. The other figures are printed already, so a script
    // can still read them and tell this case by the exit code 2.
    if (gaps_ms.empty()) {
        std::printf("gaps: none\n");
        return 2;
    }
    std::printf("gap p10: %.1f ms\n", percentile(gaps_ms, 0.10));
    std::printf("gap median: %.1f ms\n", percentile(gaps_ms, 0.50));
    std::printf("gap p90: %.1f ms\n", percentile(gaps_ms, 0.90));
    return 0;
}
