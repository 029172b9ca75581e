// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's start and memory against a bare Qt Widgets window, on a
// virtual X server of its own (Xvfb): the time from starting the program to
// its first mapped window, in interleaved runs, and the resident memory of
// both after a while (the reader polling one serial meter meanwhile).
#include "bench_support.h"
#include "sim_serial_bus.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace {

int fail(const QString& what)
{
    std::fprintf(stderr, "zarvik-bench-startup: %s\n", qPrintable(what));
    return 1;
}

// Takes a copy because sorting reorders it. An odd count gives the middle value (3, 1, 2 gives 2),
// an even one the mean of the middle two (4, 1, 3, 2 gives 2.5). The list must not be empty, which
// main ensures by asking for at least one run.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Watches the X server for top-level windows being mapped.
class map_watcher {
public:
    bool connect(const QString& display)
    {
        // xcb_connect returns an object even when it fails, to be asked for its error and still to
        // be disconnected, which the destructor does. A second call would overwrite the pointer,
        // so connect once per watcher.
        connection_ = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(connection_))
            return false;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        // Selected on the root window, this mask reports changes to its direct children, which are
        // the top-level windows. Widgets deeper inside a program's window raise nothing here.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, screen->root, XCB_CW_EVENT_MASK, &mask);
        // xcb only queues requests. Without the flush the selection could still sit in this
        // process when the first program maps its window, and the event would never come.
        xcb_flush(connection_);
        return true;
    }
    ~map_watcher()
    {
        if (connection_)
            xcb_disconnect(connection_);
    }

    // Drops what has been seen so far.
    void forget()
    {
        // The poll does not block and returns null once nothing is queued. Each event is allocated
        // with malloc and belongs to the caller.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
            std::free(event);
    }

    // True when a window that is not a popup was mapped within `timeout_ms`.
    bool wait_for_map(int timeout_ms)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeout_ms) {
            // Empties the whole queue before sleeping: events that xcb has already read into
            // memory would not make the descriptor readable again.
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                // The top bit of the type marks events sent by another client, so it is masked off
                // before comparing. Menus, tooltips and other popups set override_redirect and do
                // not count as the program's window.
                const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY
                    && !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
                // The answer was copied into `mapped` above, so the event can be freed on both
                // paths.
                std::free(event);
                if (mapped)
                    return true;
            }
            // Arriving data ends the poll at once, so the 50 ms do not coarsen the measured time.
            // They only bound how late the overall timeout is noticed.
            pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&descriptor, 1, 50);
        }
        return false;
    }

private:
    // Null until connect is called, which the destructor checks for.
    xcb_connection_t* connection_ = nullptr;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zarvik-bench-startup"));

    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("Compares the reader's start and memory with a bare Qt Widgets window, under Xvfb."));
    options.addHelpOption();
    const QCommandLineOption runs_option(QStringLiteral("runs"), QStringLiteral("Starts of each program (default 10)."),
                                         QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption memory_option(QStringLiteral("memory-seconds"),
                                           QStringLiteral("Running time before memory is read (default 60, 0: no "
                                                          "memory reading)."),
                                           QStringLiteral("seconds"), QStringLiteral("60"));
    const QCommandLineOption reader_option(QStringLiteral("reader"),
                                           QStringLiteral("The reader (default: beside this program)."),
                                           QStringLiteral("path"));
    options.addOptions({runs_option, memory_option, reader_option});
    options.process(app);

    bool ok = false;
    const int runs = options.value(runs_option).toInt(&ok);
    // ok tells text that is not a number from a real 0. At least one run is needed, as median
    // cannot take an empty list.
    if (!ok || runs < 1)
        return fail(QStringLiteral("--runs wants a positive number"));
    const double memory_seconds = options.value(memory_option).toDouble(&ok);
    if (!ok || memory_seconds < 0)
        return fail(QStringLiteral("--memory-seconds wants a number of seconds"));
    const QDir here(QCoreApplication::applicationDirPath());
    const QString reader = options.isSet(reader_option) ? options.value(reader_option)
                                                        : here.filePath(QStringLiteral("zarvik-reader"));
    const QString bare = here.filePath(QStringLiteral("zarvik-bench-bare-window"));
    // Both programs are checked before Xvfb and the bus are started, so a missing build is
    // reported at once.
    for (const QString& program : {reader, bare}) {
        if (!QFileInfo(program).isExecutable())
            return fail(QStringLiteral("no program at %1").arg(program));
    }

    // A virtual X server of our own; it tells its display number on stdout.
    QProcess xvfb;
    // With -displayfd 1 the server picks a free display number itself and writes it to its
    // standard output once it is ready, so it does not collide with a display already in use.
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                         QStringLiteral("1280x1024x24")});
    if (!xvfb.waitForStarted(5000))
        return fail(QStringLiteral("Xvfb did not start (apt-get install xvfb)"));
    QElapsedTimer waiting;
    waiting.start();
    // Waits for a whole line, not just for some bytes, so that a number of several digits is not
    // cut short. Gives up after 10 s.
    while (!xvfb.canReadLine() && waiting.elapsed() < 10000)
        xvfb.waitForReadyRead(100);
    const QString display = QStringLiteral(":") + QString::fromLatin1(xvfb.readLine().trimmed());
    map_watcher watcher;
    // When no number came, display is just ":" and the size test stops before connecting. An
    // answer of 99 gives ":99".
    if (display.size() < 2 || !watcher.connect(display)) {
        stop_process(xvfb);
        return fail(QStringLiteral("cannot reach Xvfb"));
    }

    // Declared in main so that it outlives the timed starts and the memory reading: the reader's
    // settings name its device.
    sim_serial_bus bus;
    if (!bus.start())
        return fail(QStringLiteral("the simulated bus did not start: %1").arg(bus.error_string()));
    // Both programs run from a portable copy, so each starts in a temporary folder with a
    // configuration folder of its own. Only the reader also gets settings with a meter to poll.
    portable_copy reader_copy, bare_copy;
    QString error;
    if (!prepare_polling_reader(reader_copy, reader, 0, QStringLiteral("5-Zarvik-S1"), QStringLiteral("5"),
                                bus.device_path(), &error)
        || !bare_copy.make(bare, &error))
        return fail(error);

    // Starts either program in the same way, so that the comparison is between the programs and
    // not their surroundings. It returns without waiting for the program.
    const auto start = [&display](QProcess& process, const portable_copy& copy) {
        QProcessEnvironment environment = copy.environment(QStringLiteral("xcb"));
        // The environment is taken over from this process, so DISPLAY has to be replaced.
        // Otherwise the windows would open on the user's own display, where the watcher does not
        // look.
        environment.insert(QStringLiteral("DISPLAY"), display);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(copy.folder());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(copy.program(), {});
    };
    // Seconds from the start to the first mapped window, or nothing.
    const auto time_start = [&](const portable_copy& copy) -> std::optional<double> {
        // A map event left from the run before would end the next wait at once and give a time
        // near zero.
        watcher.forget();
        QProcess process;
        QElapsedTimer clock;
        // Runs from before the process is created, so loading the program counts as part of its
        // start.
        clock.start();
        start(process, copy);
        const bool mapped = watcher.wait_for_map(30000);
        // Read before the program is stopped, as stop_process can itself take seconds.
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        stop_process(process);
        return mapped ? std::optional<double>(seconds) : std::nullopt;
    };

    std::vector<double> reader_starts, bare_starts;
    // Taking turns spreads a slow spell of the machine over both programs. The first starts, with
    // colder file caches, weigh little in the median.
    for (int run = 0; run < runs; ++run) {
        const auto r = time_start(reader_copy);
        const auto b = time_start(bare_copy);
        // One failed start ends the benchmark, so both medians are over the same number of runs.
        if (!r || !b)
            return fail(QStringLiteral("no window mapped within 30 s"));
        reader_starts.push_back(*r);
        bare_starts.push_back(*b);
    }
    const double reader_start = median(reader_starts), bare_start = median(bare_starts);
    std::printf("display: Xvfb %s (xcb)\n", qPrintable(display));
    std::printf("start to first mapped window, median of %d: reader %.3f s, bare window %.3f s (%.2fx)\n", runs,
                reader_start, bare_start, reader_start / bare_start);

    if (memory_seconds > 0) {
        QProcess reader_process, bare_process;
        // Both run side by side for the same time and are read one right after the other.
        start(reader_process, reader_copy);
        start(bare_process, bare_copy);
        // Runs the event loop instead of sleeping, so Qt objects of this process go on working
        // meanwhile. 60 s become 60000 ms.
        wait_ms(static_cast<qint64>(memory_seconds * 1000));
        // Has to come before stop_process, since an ended process has no resident memory to
        // report.
        const auto reader_rss = resident_kib(reader_process.processId());
        const auto bare_rss = resident_kib(bare_process.processId());
        stop_process(reader_process);
        stop_process(bare_process);
        if (!reader_rss || !bare_rss)
            return fail(QStringLiteral("a program ended before its memory was read"));
        // The readings are in KiB: 51200 prints as 50.0. The ratio is the reader over the bare
        // window, so above 1 the reader needs more.
        std::printf("resident memory after %.0f s (the reader polling one serial meter): reader %.1f MB, bare window "
                    "%.1f MB (%.2fx)\n",
                    memory_seconds, static_cast<double>(*reader_rss) / 1024.0, static_cast<double>(*bare_rss) / 1024.0,
                    static_cast<double>(*reader_rss) / static_cast<double>(*bare_rss));
    }
    stop_process(xvfb);
    return 0;
}
