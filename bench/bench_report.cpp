// SPDX-License-Identifier: GPL-3.0-or-later
// zarvik-reader --report on a month and on a year of 5 s lines of the
// simulator's values: the time from start to exit and the peak resident
// memory of the reader's process, for the PDF and for the CSV table.
#include "demo_log.h"

#include <QCoreApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int fail(const QString& what)
{
    // qPrintable gives a temporary in the local 8-bit encoding that lives until the end of this
    // statement, which is long enough for the print.
    std::fprintf(stderr, "zarvik-bench-report: %s\n", qPrintable(what));
    return 1;
}

struct run_cost {
    double seconds = 0;
    double peak_mib = 0;
    // Stays -1 unless the child ended by itself, so a run that was never filled in does not look
    // like a success.
    int status = -1;
};

// Runs the reader as a child of its own so that its peak memory is its own.
run_cost run_report(const QString& reader, const QStringList& arguments)
{
    run_cost cost;
    QElapsedTimer timer;
    timer.start();
    const pid_t child = fork();
    if (child == 0) {
        // These byte arrays own the text that argv only points into, so they have to stay alive up
        // to execv.
        std::vector<QByteArray> bytes{reader.toLocal8Bit()};
        for (const QString& a : arguments)
            bytes.push_back(a.toLocal8Bit());
        std::vector<char*> argv;
        for (auto& b : bytes)
            argv.push_back(b.data());
        // execv finds the end of the list by this null pointer.
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv failed. _exit skips the exit handlers and the stdio buffers
        // copied from the parent, which exit would run and flush a second time. The 127 comes back
        // as a status other than 0, at which main stops.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child. getrusage with RUSAGE_CHILDREN would give the
    // largest of the children so far, so a small run after a large one would show the wrong peak.
    wait4(child, &status, 0, &usage);
    cost.seconds = double(timer.nsecsElapsed()) / 1e9;
    // Linux counts ru_maxrss in KiB: 204800 becomes 200 MiB.
    cost.peak_mib = double(usage.ru_maxrss) / 1024.0;
    // A child ended by a signal has no exit code and is reported as -1.
    cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return cost;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Measures zarvik-reader --report on a month and a year of 5 s lines."));
    options.addHelpOption();
    const QCommandLineOption folder_option(QStringLiteral("folder"),
                                           QStringLiteral("Keep the logs here (made when missing)."), QStringLiteral("path"));
    const QCommandLineOption days_option(QStringLiteral("days"),
                                         QStringLiteral("The periods to measure, in days (default 30,365)."),
                                         QStringLiteral("list"), QStringLiteral("30,365"));
    options.addOptions({folder_option, days_option});
    options.process(app);

    const QString reader = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zarvik-reader"));
    if (!QFileInfo(reader).isExecutable())
        return fail(QStringLiteral("no reader at %1").arg(reader));
    QTemporaryDir scratch;
    // Without --folder the logs and reports go to the temporary folder, which is deleted when main
    // returns.
    const QString folder = options.isSet(folder_option) ? options.value(folder_option) : scratch.path();
    QDir().mkpath(folder);

    for (const QString& days_text : options.value(days_option).split(QLatin1Char(','))) {
        const int days = days_text.toInt();
        // toInt gives 0 for text that is not a number, so this one test turns away "abc", an empty
        // item as in "30,,365", 0 and negative values.
        if (days < 1)
            return fail(QStringLiteral("not a number of days: %1").arg(days_text));
        const QString log = QDir(folder).filePath(QStringLiteral("%1-days-log.csv").arg(days));
        // A log kept in --folder is taken by its name alone and measured as it stands. Delete it
        // after changing what the simulator writes.
        if (!QFileInfo::exists(log)) {
            simulated_log period;
            period.start = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
            // One line every 5 s makes 17280 a day: 518400 for 30 days, 6307200 for 365. The cast
            // comes first so that the product is computed in 64 bits.
            period.lines = qint64(days) * 24 * 3600 / 5;
            if (!write_simulated_log(log, period))
                return fail(QStringLiteral("cannot write %1").arg(log));
        }
        std::printf("%d days, %lld lines, %.0f MB of log\n", days, qint64(days) * 24 * 3600 / 5,
                    double(QFileInfo(log).size()) / 1e6);
        // Each format gets a process of its own, so the two peaks do not mix.
        for (const char* suffix : {"pdf", "csv"}) {
            const QString out = QDir(folder).filePath(QStringLiteral("%1-days-report.%2").arg(days).arg(QLatin1String(suffix)));
            const run_cost cost = run_report(reader, {QStringLiteral("--report"), out, log});
            if (cost.status != 0)
                return fail(QStringLiteral("--report %1 ended with %2").arg(out).arg(cost.status));
            std::printf("  --report .%s: %.2f s, peak %.0f MiB, %.0f kB written\n", suffix, cost.seconds, cost.peak_mib,
                        double(QFileInfo(out).size()) / 1e3);
        }
    }
    return 0;
}
