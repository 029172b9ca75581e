// SPDX-License-Identifier: GPL-3.0-or-later
// The History window on a month of lines: a 30-day log at a 5 s interval
// (518 400 lines of the simulator's values; --days for another length) is
// read and drawn; the time to the first drawing (a long log is drawn part
// by part as it is read), the time until it is whole, the time of each zoom
// and pan redraw (plot built and painted), and the memory held, measured in
// this process on a given number of cores.
#include "bench_support.h"
#include "logs/csv_log.h"
#include "history/history_plot.h"
#include "history/history_plot_painter.h"
#include "logs/log_assembly.h"
#include "logs/log_column_addition.h"
#include "logs/log_quantities.h"
#include "logs/log_reader.h"
#include "logs/view_range.h"
#include "demo_log.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sched.h>
#include <unistd.h>

namespace {

int fail(const QString& what)
{
    std::fprintf(stderr, "zarvik-bench-history: %s\n", qPrintable(what));
    return 1;
}

bool keep_to_cores(int cores)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c = 0; c < cores; ++c)
        CPU_SET(c, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

struct timings {
    std::vector<double> ms;
    double median() { std::sort(ms.begin(), ms.end()); return ms[ms.size() / 2]; }
    double worst() const { return *std::max_element(ms.begin(), ms.end()); }
};

double mib(qint64 kib)
{
    return double(kib) / 1024.0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Measures opening, redrawing and memory of a 30-day log."));
    options.addHelpOption();
    const QCommandLineOption file_option(QStringLiteral("file"), QStringLiteral("Use this log (made when missing)."),
                                         QStringLiteral("path"));
    const QCommandLineOption cores_option(QStringLiteral("cores"), QStringLiteral("Run on this many cores (default 2)."),
                                          QStringLiteral("n"), QStringLiteral("2"));
    const QCommandLineOption width_option(QStringLiteral("width"), QStringLiteral("Plot width in pixels (default 1600)."),
                                          QStringLiteral("px"), QStringLiteral("1600"));
    const QCommandLineOption days_option(QStringLiteral("days"), QStringLiteral("Days of lines at 5 s (default 30)."),
                                         QStringLiteral("n"), QStringLiteral("30"));
    options.addOptions({file_option, cores_option, width_option, days_option});
    options.process(app);

    const int cores = options.value(cores_option).toInt();
    if (cores < 1 || !keep_to_cores(cores))
        return fail(QStringLiteral("cannot keep to %1 cores").arg(options.value(cores_option)));
    const int width = std::max(200, options.value(width_option).toInt());
    const int days = std::clamp(options.value(days_option).toInt(), 1, 3660);

    QTemporaryDir folder;
    QString path = options.value(file_option);
    if (path.isEmpty())
        path = folder.filePath(QStringLiteral("%1-days.csv").arg(days));
    const int lines = days * 24 * 3600 / 5;
    if (!QFile::exists(path)) {
        QElapsedTimer making;
        making.start();
        simulated_log month;
        month.start = QDateTime(QDate(2026, 11, 21), QTime(0, 0));
        month.lines = lines;
        if (!write_simulated_log(path, month))
            return fail(QStringLiteral("cannot write %1").arg(path));
        std::printf("made %s: %d lines, %.1f MB in %.1f s\n", qPrintable(path), lines,
                    double(QFileInfo(path).size()) / 1e6, double(making.elapsed()) / 1000);
    }
    // Read once so that the file comes from the page cache, as a log just written does.
    { QFile warm(path); warm.open(QIODevice::ReadOnly); while (!warm.read(1 << 22).isEmpty()) {} }

    const qint64 before_kib = resident_kib(getpid()).value_or(0);
    QElapsedTimer opening;
    opening.start();
    // The six curves drawn, and only they kept, as the window keeps what it shows.
    const std::array<std::size_t, 6> curves{0, 1, 2, 6, 7, 8};
    log_columns shown;
    for (std::size_t i : curves)
        shown.set(i);
    // As the window takes a long log: each part joined to those before it
    // as it comes, the pyramids grown and the plot drawn again.
    log_data data;
    data.name = log_name_of(path);
    data.held = shown;
    std::vector<std::unique_ptr<min_max_pyramid>> pyramids;
    std::vector<history_series> series;
    const QColor colours[] = {Qt::red, Qt::darkGreen, Qt::darkBlue, Qt::magenta, Qt::darkCyan, Qt::darkYellow};
    QImage surface(width, width / 2, QImage::Format_RGB32);
    std::vector<double> building_ms;
    const auto redraw = [&](const time_range& range) {
        QElapsedTimer t;
        t.start();
        const history_plot plot = build_history_plot(series, {range, {}}, surface.size(), QLocale::c());
        building_ms.push_back(double(t.nsecsElapsed()) / 1e6);
        surface.fill(Qt::white);
        QPainter painter(&surface);
        painter.setRenderHint(QPainter::Antialiasing);
        paint_history_plot(painter, plot);
        painter.end();
        return double(t.nsecsElapsed()) / 1e6;
    };
    double first_drawing_ms = 0;
    double newest_drawing_ms = 0;
    int parts = 0;
    log_assembly assembly(data);
    // Drawn again after each part (and the newest lines, told ahead of their turn).
    const auto show = [&](std::size_t unchanged, bool newest) {
        if (data.size() == 0)
            return;
        if (series.empty()) {
            for (std::size_t i : curves) {
                pyramids.push_back(std::make_unique<min_max_pyramid>(data.values[i]));
                series.push_back({{&data, i, pyramids.back().get()}, log_quantity_unit(i), colours[series.size()],
                                  log_quantity_name(i)});
            }
        } else {
            for (std::size_t k = 0; k < curves.size(); ++k)
                pyramids[k]->extend(data.values[curves[k]], unchanged);
        }
        redraw({data.first_time(), data.last_time()});
        const double now = double(opening.nsecsElapsed()) / 1e6;
        if (first_drawing_ms == 0)
            first_drawing_ms = now;
        if (newest)
            newest_drawing_ms = now;
    };
    const auto take_part = [&](log_data&& part, double read_share) {
        ++parts;
        show(assembly.take_part(std::move(part), read_share), false);
    };
    const auto take_newest = [&](const log_data& newest) { show(assembly.take_newest(log_data(newest)), true); };
    log_read_result read = read_log_file(path, [](qint64, qint64) { return true; }, shown, take_part, take_newest);
    if (!read.error.isEmpty())
        return fail(read.error);
    const double read_ms = double(opening.nsecsElapsed()) / 1e6;
    assembly.finish();
    const time_range all{data.first_time(), data.last_time()};
    const double last_draw_ms = redraw(all);
    const double open_ms = double(opening.nsecsElapsed()) / 1e6;
    const qint64 after_kib = resident_kib(getpid()).value_or(0);

    // Zoom in step by step around the middle, pan across, zoom out.
    timings zooms, pans;
    time_range view = all;
    const double middle = (all.from + all.to) / 2;
    for (int k = 0; k < 40; ++k) {
        view = zoom_range(view, 0.8, middle, all, 10);
        zooms.ms.push_back(redraw(view));
    }
    view = zoom_range(all, 0.1, middle, all, 10); // three days
    for (int k = 0; k < 40; ++k) {
        view = pan_range(view, view.span() / 20 * (k < 20 ? 1 : -1), all);
        pans.ms.push_back(redraw(view));
    }
    for (int k = 0; k < 40; ++k) {
        view = zoom_range(view, 1.25, middle, all, 10);
        zooms.ms.push_back(redraw(view));
    }
    std::sort(building_ms.begin(), building_ms.end());
    const double building_median = building_ms[building_ms.size() / 2];
    const qint64 peak_kib = peak_resident_kib(getpid()).value_or(0);

    // A quantity ticked later (P1): read alone, its column added to the log.
    QElapsedTimer ticking;
    ticking.start();
    log_columns ticked;
    ticked.set(12);
    log_column_addition addition(data, ticked);
    const log_read_result later = read_log_file(path, {}, ticked, [&](log_data&& part, double) {
        addition.take_part(std::move(part));
        give_back_freed_memory();
    });
    if (!later.error.isEmpty() || !addition.finish(data))
        return fail(QStringLiteral("the quantity ticked later does not match the lines held"));
    const double ticking_ms = double(ticking.nsecsElapsed()) / 1e6;
    const qint64 ticked_kib = resident_kib(getpid()).value_or(0);
    const qint64 ticked_peak_kib = peak_resident_kib(getpid()).value_or(0);

    std::printf("log: %zu lines, %.1f MB, on %d cores, plot %d x %d, 6 curves\n", data.size(),
                double(QFileInfo(path).size()) / 1e6, cores, width, width / 2);
    std::printf("first drawing: %.0f ms (%d parts); the newest part drawn at %.0f ms\n", first_drawing_ms, parts,
                newest_drawing_ms);
    std::printf("whole: %.0f ms (reading %.0f ms, last drawing %.1f ms)\n", open_ms, read_ms, last_draw_ms);
    std::printf("zoom redraw: median %.1f ms, worst %.1f ms (%zu)\n", zooms.median(), zooms.worst(), zooms.ms.size());
    std::printf("pan redraw:  median %.1f ms, worst %.1f ms (%zu)\n", pans.median(), pans.worst(), pans.ms.size());
    std::printf("of which building the plot: median %.1f ms\n", building_median);
    std::printf("memory: %.1f MB held for the log (resident %.1f MB, peak %.1f MB)\n", mib(after_kib - before_kib),
                mib(after_kib), mib(peak_kib));
    std::printf("a quantity ticked later: %.0f ms, resident %.1f MB after (peak %.1f MB)\n", ticking_ms,
                mib(ticked_kib), mib(ticked_peak_kib));
    return 0;
}
