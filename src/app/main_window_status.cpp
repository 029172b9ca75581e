// SPDX-License-Identifier: GPL-3.0-or-later
// The status bar (the link to the selected meter, scan results) and the
// traffic view: what the engine tells, shown without touching the screens.
#include "app/main_window.h"

#include "app/own_messages.h"
#include "base/file_writes.h"
#include "base/paths.h"
#include "base/text_file.h"
#include "comm/link_status_text.h"
#include "display/traffic_view.h"
#include "display/comm_settings_screen.h"

#include <QLabel>
#include <QStatusBar>

void Form_main_window::build_status_bar()
{
    // A label with no accessible name of its own is read by its text; what
    // the text is about goes in the description. A plain label: a selectable
    // one lays out a text document each time the text changes.
    Label_status_link = new QLabel(this);
    Label_status_link->setObjectName(QStringLiteral("Label_status_link"));
    Label_status_link->setAccessibleDescription(QStringLiteral("Link"));
    Label_status_result = new QLabel(this);
    Label_status_result->setObjectName(QStringLiteral("Label_status_result"));
    Label_status_result->setAccessibleDescription(QStringLiteral("Last result"));
    statusBar()->setObjectName(QStringLiteral("status_bar"));
    statusBar()->addWidget(Label_status_link, 1);
    statusBar()->addPermanentWidget(Label_status_result);

    Timer_status_age = new QTimer(this);
    Timer_status_age->setObjectName(QStringLiteral("Timer_status_age"));
    Timer_status_age->setInterval(1000);
    connect(Timer_status_age, &QTimer::timeout, this, &Form_main_window::refresh_link_status);

    traffic = new traffic_view(catalogue_, this);
    connect(traffic, &traffic_view::save_requested, this, &Form_main_window::save_traffic);
}

namespace {

// Everything but what changes with every reply.
bool same_link_state(const link_status& a, const link_status& b)
{
    return a.target == b.target && a.activity == b.activity && a.failure == b.failure
        && a.failure_text == b.failure_text && (a.last_reply_at < 0) == (b.last_reply_at < 0)
        && a.scan_address == b.scan_address && a.scan_answered == b.scan_answered;
}

bool same_failure(const link_status& a, const link_status& b)
{
    return a.failure == b.failure && a.failure_text == b.failure_text && a.target == b.target;
}

} // namespace

void Form_main_window::show_link_status(const link_status& status)
{
    // While polling, the counts change five times a second and each new text
    // lays the status bar out again; the age timer shows them within a second.
    const bool counts_only = link_status_ && same_link_state(*link_status_, status) && Timer_status_age->isActive();
    // The whole advice, which the bar has no room for, stays in the traffic
    // view beside the frames that failed.
    if (status.failure != port_failure::none && !(link_status_ && same_failure(*link_status_, status)))
        traffic->note(platform_.local->msecs_since_epoch(), port_failure_text(status));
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
    const text_translation translate = [this](const QString& text) { return own_text(text); };
    Label_status_link->setText(link_status_text(*link_status_, now, QLocale(), translate));
    Label_status_link->setToolTip(port_failure_text(*link_status_, translate));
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

void Form_main_window::show_scan_finished(int answered, int added)
{
    comm_screen->show_scan_finished();
    show_result(scan_finished_text(answered, added, QLocale(), [this](const QString& text) { return own_text(text); }));
}

void Form_main_window::show_lan_discovery_result(int replies, int added)
{
    show_result(lan_discovery_text(replies, added, QLocale(), [this](const QString& text) { return own_text(text); }));
}

void Form_main_window::show_result(const QString& text)
{
    Label_status_result->setText(text);
}

void Form_main_window::record_traffic(const traffic_event& event)
{
    traffic->record(event);
}

void Form_main_window::save_traffic()
{
    const QString suggested = join_path(
        platform_.user_data_folder,
        QStringLiteral("traffic-%1.txt")
            .arg(platform_.local->now().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    const QString path = platform_.dialogs->save_file_name(traffic, QString(), suggested,
                                                           QStringLiteral("Text (*.txt);;* (*)"));
    if (path.isEmpty())
        return;
    QString lines = traffic->shown_lines();
    if (!lines.isEmpty())
        lines += QLatin1Char('\n');
    lines.replace(QLatin1Char('\n'), QLatin1String(line_end));
    const file_save_result saved = save_file_whole(path, encode_text(lines));
    if (!saved)
        tell(own_text(QString::fromUtf8(own_message::traffic_not_saved)).arg(path, saved.error));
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
