// The status bar (the link to the selected meter, scan results) and the
// traffic view: what the engine tells, shown without touching the screens.
#include "app/main_window.h"

#include "display/link_status_text.h"
#include "display/traffic_view.h"
#include "meters/comm_settings_screen.h"

#include <QLabel>
#include <QStatusBar>

void Form_main_window::build_status_bar()
{
    Label_status_link = new QLabel(this);
    Label_status_link->setObjectName(QStringLiteral("Label_status_link"));
    Label_status_link->setAccessibleName(QStringLiteral("Link"));
    Label_status_link->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Label_status_result = new QLabel(this);
    Label_status_result->setObjectName(QStringLiteral("Label_status_result"));
    Label_status_result->setAccessibleName(QStringLiteral("Last result"));
    statusBar()->setObjectName(QStringLiteral("status_bar"));
    // The stretch of 1 gives the link text the spare width. The result is a permanent widget,
    // which Qt keeps at the right and does not cover with temporary messages.
    statusBar()->addWidget(Label_status_link, 1);
    statusBar()->addPermanentWidget(Label_status_result);

    // Only created here; update_status_age_timer decides when it runs.
    Timer_status_age = new QTimer(this);
    Timer_status_age->setObjectName(QStringLiteral("Timer_status_age"));
    Timer_status_age->setInterval(1000);
    connect(Timer_status_age, &QTimer::timeout, this, &Form_main_window::refresh_link_status);

    traffic = new traffic_view(catalogue_, this);
}

namespace {

// Everything but what changes with every reply.
bool same_link_state(const link_status& a, const link_status& b)
{
    // Only the sign of last_reply_at counts. A change from 12.0 to 12.2 is the same state, while
    // one from -1 to 12.0 is a new state and is shown at once.
    return a.target == b.target && a.activity == b.activity && a.failure == b.failure
        && a.failure_text == b.failure_text && (a.last_reply_at < 0) == (b.last_reply_at < 0);
}

} // namespace

// The text may wait for the age timer only while that timer is running; otherwise no tick would
// come to show the new counts, so they are drawn immediately.
void Form_main_window::show_link_status(const link_status& status)
{
    // While polling, the counts change five times a second and each new text
    // lays the status bar out again; the age timer shows them within a second.
    const bool counts_only = link_status_ && same_link_state(*link_status_, status) && Timer_status_age->isActive();
    // Stored after the comparison, which needs the earlier status, and before the refresh, which
    // reads the stored one.
    link_status_ = status;
    if (!counts_only)
        refresh_link_status();
    update_status_age_timer();
}

void Form_main_window::refresh_link_status()
{
    if (!link_status_)
        return;
    const double now = platform_.monotonic ? platform_.monotonic->seconds() : 0.0;
    Label_status_link->setText(link_status_text(*link_status_, now));
}

// Ticks are spent only on a window that can be seen and on a text that changes with time. Called
// after each event that can alter one of these conditions.
void Form_main_window::update_status_age_timer()
{
    if (isVisible() && !isMinimized() && link_status_ && link_status_text_ages(*link_status_)) {
        // Status changes can come five times a second. Starting a running timer again would put
        // its 1000 ms tick off each time, and the counts held back in show_link_status would not
        // appear.
        if (!Timer_status_age->isActive())
            Timer_status_age->start();
    } else {
        Timer_status_age->stop();
    }
}

void Form_main_window::show_scan_finished(int added)
{
    comm_screen->show_scan_finished();
    Label_status_result->setText(scan_finished_text(added));
}

void Form_main_window::show_lan_discovery_result(int replies)
{
    Label_status_result->setText(lan_discovery_text(replies));
}

void Form_main_window::record_traffic(const traffic_event& event)
{
    traffic->record(event);
}

void Form_main_window::show_traffic_view()
{
    // The view may already be open behind other windows, where show() alone changes nothing, so it
    // is also raised and given the focus.
    traffic->show();
    traffic->raise();
    traffic->activateWindow();
}

void Form_main_window::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    give_window_icon_once();
    // The age timer stands still while the window is hidden, so the text is made anew before the
    // first tick.
    refresh_link_status();
    update_status_age_timer();
}

void Form_main_window::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Minimising and restoring arrive as this event, with the new state already in force, so
    // isMinimized() gives the right answer.
    if (event->type() == QEvent::WindowStateChange)
        update_status_age_timer();
}

void Form_main_window::hideEvent(QHideEvent* event)
{
    // Stopped directly, whatever the link status says; showEvent decides afresh whether it should
    // run.
    Timer_status_age->stop();
    QMainWindow::hideEvent(event);
}
