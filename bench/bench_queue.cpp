// SPDX-License-Identifier: GPL-3.0-or-later
// The logger's MQTT queue during a broker outage: the readings of N meters
// at an interval for M minutes, pushed as fast as the disk takes them, then
// the queue opened again (a restart) and drained as after the reconnect.
// Says the queue's size, the write rate the outage needs in real time, and
// what each step costs.
#include "bench_support.h"
#include "logger/mqtt_queue.h"
#include "logger/queue_record.h"
#include "logger/reading_json.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

int fail(const QString& what)
{
    std::fprintf(stderr, "zarvik-bench-queue: %s\n", qPrintable(what));
    return 1;
}

// A reading as a meter gives it: 40 values of plausible size.
QByteArray reading(int meter, int round, const QDateTime& start, double interval)
{
    meter_reading r;
    // The time the reading would have had in a real outage, not the time of the push: round 3 at
    // an interval of 0.25 s lies 750 ms after the start.
    r.time = start.addMSecs(static_cast<qint64>(round * interval * 1000));
    r.meter = QStringLiteral("10.0.%1.%2-Zarvik-N4").arg(meter / 250).arg(meter % 250 + 1);
    r.address = QStringLiteral("10.0.%1.%2").arg(meter / 250).arg(meter % 250 + 1);
    r.model = QStringLiteral("Zarvik-N4");
    // Values differ by position and by round, so a meter does not send the same numbers each time.
    // Position 2 in round 10 gives about 264.873.
    for (std::size_t i = 0; i < r.values.size(); ++i)
        r.values[i] = 230.123f + static_cast<float>(i) * 17.31f + static_cast<float>(round) * 0.013f;
    return reading_json(r);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Measures the logger's MQTT queue through a broker outage."));
    options.addHelpOption();
    const QCommandLineOption meters_option(QStringLiteral("meters"), QStringLiteral("Meters (default 100)."), QStringLiteral("N"), QStringLiteral("100"));
    const QCommandLineOption interval_option(QStringLiteral("interval"), QStringLiteral("Seconds between two readings of a meter (default 10)."),
                                             QStringLiteral("S"), QStringLiteral("10"));
    const QCommandLineOption minutes_option(QStringLiteral("minutes"), QStringLiteral("Length of the outage (default 10)."),
                                            QStringLiteral("M"), QStringLiteral("10"));
    const QCommandLineOption max_option(QStringLiteral("max"), QStringLiteral("The queue's bound in bytes (default 64 MB)."),
                                        QStringLiteral("BYTES"), QString::number(mqtt_queue::default_max_bytes));
    options.addOptions({meters_option, interval_option, minutes_option, max_option});
    options.process(app);
    // Text that is not a number converts to 0, here and below, and is then refused by the range
    // check.
    const int meters = options.value(meters_option).toInt();
    const double interval = options.value(interval_option).toDouble();
    const double minutes = options.value(minutes_option).toDouble();
    const qint64 max_bytes = options.value(max_option).toLongLong();
    // Written as a negated comparison so that "nan", which converts to a double, is refused too;
    // interval <= 0 would let it through.
    if (meters < 1 || !(interval > 0) || !(minutes > 0) || max_bytes < mqtt_queue::smallest_max_bytes)
        return fail(QStringLiteral("--meters, --interval, --minutes and --max want positive numbers"));
    // Cuts off a started round: 1 minute at 25 s gives 2 rounds. The defaults give 60.
    const int rounds = static_cast<int>(minutes * 60 / interval);

    // Removes the folder when it is destroyed. It is declared before both queues, so they are gone
    // by then.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("queue"));
    const QDateTime start = QDateTime::currentDateTime();
    QElapsedTimer clock;
    qint64 payload_bytes = 0;
    qint64 written_bytes = 0; // records: header, both topics and the payload
    qint64 bytes_after_outage = 0;
    quint64 dropped = 0;
    double push_seconds = 0;
    {
        // Lives in a block of its own so that it is destroyed before the second queue opens the
        // same folder, as the end of a process would have it.
        mqtt_queue queue(folder, max_bytes);
        QString error;
        if (!queue.open(error))
            return fail(error);
        // Started after the queue is open. The time then covers the whole loop, so the push figure
        // includes building the topics and the JSON.
        clock.start();
        // All meters once per round, so the readings enter the queue in the order of their times,
        // as in a real outage.
        for (int round = 0; round < rounds; ++round) {
            for (int m = 0; m < meters; ++m) {
                const QByteArray payload = reading(m, round, start, interval);
                payload_bytes += payload.size();
                const QString level = QStringLiteral("10.0.%1.%2-Zarvik-N4").arg(m / 250).arg(m % 250 + 1);
                const QString values = QStringLiteral("zarvik/meters/") + level + QStringLiteral("/values");
                const QString backlog = QStringLiteral("zarvik/meters/") + level + QStringLiteral("/backlog");
                const auto pushed = queue.push(values, backlog, payload);
                // A push without an id ends the run with the queue's own error. Readings dropped
                // at the bound are no error and are only added up.
                if (!pushed.id)
                    return fail(queue.error());
                // Added up from the parts of each record and not read from the disk, so a reading
                // that is dropped later still counts as written. The topics are measured as UTF-8,
                // since a QString's size counts UTF-16 units and not bytes.
                written_bytes += queue_record_header_bytes + values.toUtf8().size() + backlog.toUtf8().size() + 2 + payload.size();
                dropped += pushed.dropped;
            }
        }
        // Read before the queue is asked for its size, so that call is not part of the push time.
        push_seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        bytes_after_outage = queue.bytes_on_disk();
    }
    // This process's own memory with the first queue destroyed; the difference to the value after
    // the second open is what the reopened queue adds. An unavailable figure counts as 0.
    const qint64 rss_before_open = resident_kib(QCoreApplication::applicationPid()).value_or(0);

    // A restart inside the outage, then the broker is back: everything drains.
    mqtt_queue queue(folder, max_bytes);
    QString error;
    clock.restart();
    if (!queue.open(error))
        return fail(error);
    const double open_seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const qint64 rss_after_open = resident_kib(QCoreApplication::applicationPid()).value_or(0);
    // Must be taken before the loop below, which empties the queue.
    const qsizetype waiting = queue.waiting();
    clock.restart();
    quint64 after = 0;
    qsizetype drained = 0;
    // Each pass asks for the record after the last id seen, and the loop ends when the queue has
    // none left.
    while (const auto next = queue.next_after(after)) {
        after = next->id;
        // Acknowledged one at a time, so the drain figure holds the full cost of an
        // acknowledgement for each reading and none of the savings of a larger batch.
        queue.acknowledge({next->id});
        ++drained;
    }
    const double drain_seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    // Widened before the multiplication, because rounds times meters can exceed an int: 100,000 of
    // each make 10,000,000,000.
    const qint64 readings = static_cast<qint64>(rounds) * meters;
    // The length of the outage in real time. The write rate is divided by this and not by the far
    // shorter time the pushes took.
    const double outage_seconds = minutes * 60;

    // The average payload is an integer division and is rounded down.
    std::printf("%d meters, a reading every %g s, %g minutes away: %lld readings of %lld bytes on average\n", meters,
                interval, minutes, static_cast<long long>(readings), static_cast<long long>(payload_bytes / readings));
    constexpr double mib = 1024.0 * 1024.0;
    std::printf("queue after the outage: %.2f MiB on disk (bound %.0f MiB), %llu dropped\n",
                static_cast<double>(bytes_after_outage) / mib, static_cast<double>(max_bytes) / mib,
                static_cast<unsigned long long>(dropped));
    // With the defaults, 6000 readings over 600 s are 10 writes a second.
    std::printf("write rate the outage needs: %.1f KiB/s in %.1f writes/s\n",
                static_cast<double>(written_bytes) / outage_seconds / 1024.0, static_cast<double>(readings) / outage_seconds);
    std::printf("push: %.1f us a reading (%.0f readings/s at most)\n", push_seconds / static_cast<double>(readings) * 1e6,
                static_cast<double>(readings) / push_seconds);
    // A signed difference: when the process has shrunk in between, it prints as a negative number
    // after the plus sign.
    std::printf("reopen: %.1f ms for %lld waiting readings, +%lld KiB resident\n", open_seconds * 1e3,
                static_cast<long long>(waiting), static_cast<long long>(rss_after_open - rss_before_open));
    // Divided by the records really drained and not by the readings pushed, since dropped ones do
    // not come back.
    std::printf("drain: %.1f us a reading (read back and acknowledged; %.0f readings/s at most), %lld drained, "
                "%.2f MiB left on disk\n",
                drain_seconds / static_cast<double>(drained) * 1e6, static_cast<double>(drained) / drain_seconds,
                static_cast<long long>(drained), static_cast<double>(queue.bytes_on_disk()) / mib);
    return 0;
}
