// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's resident memory over a long run while it polls one simulated
// meter (serial, or LAN): its level after the warm-up, and how far it moves
// from there, optionally with noise at full speed on the serial line.
#include "bench_support.h"
#include "sim_serial_bus.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

int fail(const QString& what)
{
    std::fprintf(stderr, "zarvik-bench-memory: %s\n", qPrintable(what));
    return 1;
}

// Apart from the addresses of the demo, the tests and the polling benchmark.
const QString lan_meter_address = QStringLiteral("127.0.0.43");

// The loop in main waits this long before each sample, so a run goes on to the first multiple at
// or past its length: asked for 12 s, it samples at about 5, 10 and 15 s.
constexpr int sample_every_ms = 5000;

// Takes a signed count because the growth lines pass differences, which fall below zero when the
// reader has shrunk: -512 KiB gives -0.5.
double mib(qint64 kib)
{
    return static_cast<double>(kib) / 1024.0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zarvik-bench-memory"));

    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("Measures the reader's resident memory over a long run of polling one simulated meter."));
    options.addHelpOption();
    const measuring_options measuring(600, 60, QStringLiteral("reader"), QStringLiteral("zarvik-reader"));
    const QCommandLineOption lan_option(QStringLiteral("lan"),
                                        QStringLiteral("Poll a LAN meter (on %1) instead of a serial one.")
                                            .arg(lan_meter_address));
    const QCommandLineOption noise_option(
        QStringLiteral("noise"), QStringLiteral("After the warm-up, put random bytes on the serial line at full speed."));
    const QCommandLineOption traffic_option(QStringLiteral("show-traffic"),
                                            QStringLiteral("Measure with the reader's traffic view open."));
    measuring.add_to(options);
    options.addOptions({lan_option, noise_option, traffic_option});
    options.process(app);

    QString unusable;
    const auto plan = measuring.read(options, &unusable);
    if (!plan)
        return fail(unusable);
    const bool lan = options.isSet(lan_option);
    const bool noise = options.isSet(noise_option);
    // Refused before a meter or a process is started, so nothing has to be taken down again.
    if (lan && noise)
        return fail(QStringLiteral("--noise is for the serial line"));

    // Declared before the meter, whose callback holds a reference to it: locals are destroyed in
    // reverse order, so the counter outlives the callback.
    qint64 requests = 0;
    polled_meter meter;
    portable_copy copy;
    QString error;
    // An empty address picks the serial meter. The reader is prepared only once the meter has
    // started, and whichever step fails leaves its reason in error.
    if (!meter.start(lan ? lan_meter_address : QString(), [&](bool) { ++requests; }, &error)
        || !meter.prepare_reader(copy, plan->program, &error))
        return fail(error);

    // Declared after the meter and the copy, so on an early return it is destroyed first, which
    // kills a reader still running before the things it works with go away.
    QProcess process;
    const bool traffic_shown = options.isSet(traffic_option);
    if (!start_polling_reader(process, copy, QStringLiteral("offscreen"), traffic_shown, [&] { return requests > 0; },
                              &error))
        return fail(error);
    const qint64 pid = process.processId();
    wait_ms(static_cast<qint64>(plan->warm_up * 1000));
    // The baseline of the growth lines. It is taken before the noise is switched on, so memory the
    // noise costs counts as growth and not as part of the level.
    const auto level = resident_kib(pid);
    const auto cpu_before = cpu_seconds(pid);
    // Both readings are dereferenced in the report, so a missing one must end the run here.
    if (process.state() != QProcess::Running || !level || !cpu_before)
        return fail(QStringLiteral("the reader ended during the warm-up"));
    if (noise) {
        sim_serial_faults faults;
        // 512 bytes every 2 ms ask for 256,000 bytes a second.
        faults.noise_bytes = 512;
        faults.noise_interval_ms = 2;
        meter.bus()->set_faults(faults);
    }

    std::vector<qint64> samples;
    QElapsedTimer measuring_time;
    measuring_time.start();
    // Requests of the start and the warm-up are in the counter already; the report subtracts them.
    const qint64 requests_before = requests;
    while (measuring_time.elapsed() < static_cast<qint64>(plan->seconds * 1000)) {
        wait_ms(sample_every_ms);
        const auto now = resident_kib(pid);
        // Checked after every wait, so a reader that dies in a long run ends it within about one
        // sampling interval instead of at the end.
        if (process.state() != QProcess::Running || !now)
            return fail(QStringLiteral("the reader ended while being measured"));
        samples.push_back(*now);
    }
    // CPU time and peak are asked for by process id, so both must be read before the reader is
    // told to end.
    const auto cpu_after = cpu_seconds(pid);
    const auto peak = peak_resident_kib(pid);
    // The time really spent, not the length asked for, since the last wait can overrun it. The CPU
    // share is divided by this.
    const double wall = static_cast<double>(measuring_time.elapsed()) / 1000.0;
    process.terminate();
    // A reader that ignores the polite request for 5 s is killed, so the benchmark does not leave
    // it running.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    if (samples.empty() || !cpu_after)
        return fail(QStringLiteral("nothing measured"));

    // These are iterators into samples, which must be non-empty here and stay unchanged until the
    // last line is printed.
    const auto [lowest, highest] = std::minmax_element(samples.begin(), samples.end());
    std::printf("reader: %s (%s meter, %s, traffic view %s)\n", qPrintable(plan->program), lan ? "LAN" : "serial",
                noise ? "noise on the line after the warm-up" : "quiet line", traffic_shown ? "shown" : "hidden");
    std::printf("measured: %.0f s after a %.0f s warm-up, %lld requests\n", wall, plan->warm_up,
                static_cast<long long>(requests - requests_before));
    // CPU seconds over wall seconds: 3 s of CPU in 600 s is 0.50 %. Several busy threads can take
    // it above 100.
    std::printf("cpu: %.2f %% of one core\n", (*cpu_after - *cpu_before) / wall * 100.0);
    std::printf("rss after the warm-up: %.1f MiB\n", mib(*level));
    // The peak is optional: without one the line shows 0.0 and the run still succeeds.
    std::printf("rss while measured: min %.1f, max %.1f, last %.1f MiB (peak ever %.1f MiB)\n", mib(*lowest),
                mib(*highest), mib(samples.back()), peak ? mib(*peak) : 0.0);
    // A level of 51200 KiB and a last sample of 50688 KiB print as -0.5 MiB.
    std::printf("growth over the warm-up level: last %+.1f MiB, max %+.1f MiB\n", mib(samples.back() - *level),
                mib(*highest - *level));
    return 0;
}
