#include "app/screenshot_tour.h"

#include "app/main_window.h"

#include <QDir>
#include <QPixmap>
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
};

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
        emit finished();
        return;
    }
    // Opening the table resets its cells, so it waits for a polling round;
    // the other screens only need their one-second clock to have ticked.
    std::invoke(tour[step_].show, window_);
    // The trend draws on its own two-second tick.
    const int wait = step_ == 0 ? settle_ms_ : (tour[step_].show == &Form_main_window::show_trend ? 2500 : 1500);
    ++step_;
    QTimer::singleShot(wait, this, &screenshot_tour::next);
}
