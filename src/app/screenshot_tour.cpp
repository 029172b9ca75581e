// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screenshot_tour.h"

#include "app/main_window.h"
#include "demo_log.h"
#include "history/history_window.h"

#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

struct tour_stop {
    const char* file;
    void (Form_main_window::*show)();
};

const tour_stop tour[] = {
    {"table.png", &Form_main_window::show_table},
    {"communication.png", &Form_main_window::show_set_com},
    {"time.png", &Form_main_window::show_set_time},
    {"log-settings.png", &Form_main_window::show_set_log},
    {"languages.png", &Form_main_window::show_set_languages},
    {"trend.png", &Form_main_window::show_trend},
    {"site.png", &Form_main_window::show_site},
};

// The site screen has come round to every bus meter of the demo, beside the
// selected one's full rounds, after about 35 s.
constexpr int site_settle_ms = 40000;

constexpr char history_picture[] = "history.png";

// A day of two meters' logs, a line every 10 s, the first with an hour and
// a half when logging was off.
const QDateTime history_start(QDate(2026, 12, 18), QTime(0, 0));

QStringList write_history_logs(const QString& folder)
{
    simulated_log first;
    first.seed = 5;
    first.start = history_start;
    first.interval_seconds = 10;
    first.lines = 24 * 360;
    first.left_out = {{13 * 360, 14 * 360 + 180}};
    simulated_log second = first;
    second.seed = 7;
    second.low_load = true;
    second.left_out.clear();
    const QString one = QDir(folder).filePath(QStringLiteral("5-Zarvik-S1.csv"));
    const QString two = QDir(folder).filePath(QStringLiteral("7-Zarvik-S2A.csv"));
    if (!write_simulated_log(one, first) || !write_simulated_log(two, second))
        return {};
    return {one, two};
}

} // namespace

screenshot_tour::screenshot_tour(Form_main_window& window, const QString& folder, int settle_ms)
    : window_(window)
    , folder_(folder)
    , settle_ms_(settle_ms)
{
}

void screenshot_tour::start()
{
    QDir().mkpath(folder_);
    // The table needs one polling round before every cell holds a value.
    QTimer::singleShot(settle_ms_, this, &screenshot_tour::next);
}

void screenshot_tour::next()
{
    if (step_ > 0) {
        const QString path = QDir(folder_).filePath(QString::fromLatin1(tour[step_ - 1].file));
        if (!window_.grab().save(path))
            std::fprintf(stderr, "zarvik-reader: could not save %s\n", qPrintable(path));
    }
    if (step_ >= static_cast<int>(std::size(tour))) {
        show_history();
        return;
    }
    // Opening the table resets its cells, so it waits for a polling round;
    // the other screens only need their one-second clock to have ticked.
    std::invoke(tour[step_].show, window_);
    // The trend draws on its own two-second tick.
    const auto show = tour[step_].show;
    const int wait = step_ == 0                                ? settle_ms_
        : show == &Form_main_window::show_trend                ? 2500
        : show == &Form_main_window::show_site                 ? site_settle_ms
                                                               : 1500;
    ++step_;
    QTimer::singleShot(wait, this, &screenshot_tour::next);
}

void screenshot_tour::show_history()
{
    const QTemporaryDir logs;
    const QStringList files = write_history_logs(logs.path());
    if (files.isEmpty()) {
        std::fprintf(stderr, "zarvik-reader: could not write the History window's logs\n");
        emit finished();
        return;
    }
    window_.open_history(files);
    history_window* history = window_.history();
    history->wait_for_reading();
    history->resize(1100, 620);
    // v1 and i1 of both meters, each unit on an axis of its own, over the
    // afternoon with the gap.
    history->show_quantity(1, false);
    history->show_quantity(2, false);
    history->show_quantity(6, true);
    history_view afternoon = history->graph()->view();
    const double day = double(history_start.toSecsSinceEpoch()) + history_start.offsetFromUtc();
    afternoon.time = {day + 11 * 3600.0, day + 17 * 3600.0};
    history->graph()->set_view(afternoon);
    // Let the window lay itself out and draw before it is taken.
    QTimer::singleShot(1500, this, [this, history] {
        const QString path = QDir(folder_).filePath(QString::fromLatin1(history_picture));
        if (!history->grab().save(path))
            std::fprintf(stderr, "zarvik-reader: could not save %s\n", qPrintable(path));
        history->close();
        emit finished();
    });
}
