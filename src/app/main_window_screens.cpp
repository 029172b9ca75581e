// SPDX-License-Identifier: GPL-3.0-or-later
// Switching screens and the controls' wiring.
#include "app/main_window.h"

#include "display/log_screens.h"
#include "display/meter_clock_screen.h"
#include "display/trend_screen.h"
#include "display/values_table_screen.h"
#include "display/languages_screen.h"
#include "display/comm_settings_screen.h"

// Wires the controls to their handlers and switches between the screens. Each show method sets
// current_screen_ through set_current_screen, brings its frame forward and starts or stops the
// timers that screen needs. Table, log and trend also end a running scan first and take up polling
// of the selected meter last. Other handlers read current_screen_ to decide what to refresh, so it
// must change only through set_current_screen, which also leaves the site screen and holds LAN
// requests.
void Form_main_window::connect_controls()
{
    connect(List_zarviks, &QListWidget::itemSelectionChanged, this, &Form_main_window::List_zarviks_Click);
    connect(Command_set_comunication, &QPushButton::clicked, this, &Form_main_window::Command_set_comunication_Click);

    connect_comm_controls();
    connect_clock_controls();

    connect_poller();
    connect_trend_controls();
    connect_translation_controls();
    connect_history_controls();
    connect_log_controls();
    connect_site_controls();
}

void Form_main_window::Command_set_comunication_Click()
{
    // The button works as a toggle: from the table it leads to the settings, from any other screen
    // back to the table.
    if (current_screen_ == screen_table)
        show_set_com();
    else
        show_table();
}

void Form_main_window::stop_running_scan(bool update_trend)
{
    // Without a scan nothing happens, not even the extra drawing of the trend.
    if (!poller_->scanning())
        return;
    comm_screen->hide_scan_progress();
    // The trend screen draws once more before the serial timer stops.
    if (update_trend)
        Timer_update_graph_Timer();
    poller_->stop_scan();
}

void Form_main_window::show_only_frame(QGroupBox* frame)
{
    // The table is never hidden, as the other frames lie over it. A null frame therefore hides all
    // the others and leaves the table in view.
    for (auto* content : content_frames()) {
        if (content != table)
            content->setVisible(content == frame);
    }
    if (frame)
        frame->raise();
}

void Form_main_window::start_polling_selected_meter(bool require_address)
{
    // A LAN meter always passes. Another meter is held back only if an address is required and
    // none is selected; the log screen passes false and goes on regardless.
    if (!is_lan_meter(current_meter_.Sug) && require_address && !meter_is_selected(current_meter_))
        return;
    poller_->take_selected_meter(true);
}

void Form_main_window::set_current_screen(int screen)
{
    // This has to run before current_screen_ changes, as the old value is what tells that the site
    // screen is being left. Showing the site again does not leave it.
    if (current_screen_ == screen_site && screen != screen_site)
        leave_site();
    current_screen_ = screen;
    // The LAN meter is not asked while its settings may change.
    poller_->hold_lan_requests(screen == screen_set_com);
}

void Form_main_window::show_table()
{
    stop_running_scan();
    Timer_get_time->stop();
    // The cells are reset before the table comes into view, so no old values show until new ones
    // arrive.
    table->reset_cells();
    set_current_screen(screen_table);
    show_only_frame(nullptr);
    enable_timer(Timer_update_log);
    start_polling_selected_meter(true);
}

void Form_main_window::show_log()
{
    stop_running_scan();
    Timer_get_time->stop();
    set_current_screen(screen_log);
    show_only_frame(log_pane);
    enable_timer(Timer_update_log);
    start_polling_selected_meter(false);
}

void Form_main_window::show_trend()
{
    // Only the trend asks for the last drawing, since it is the screen about to be shown.
    stop_running_scan(true);
    Timer_get_time->stop();
    set_current_screen(screen_trend);
    show_only_frame(trend_view);
    enable_timer(Timer_update_log);
    start_polling_selected_meter(true);
}

void Form_main_window::show_set_com()
{
    set_current_screen(screen_set_com);
    // The log timer rests until another screen or an arriving value enables it again.
    Timer_update_log->stop();
    Timer_get_time->stop();
    show_only_frame(comm_screen);
}

void Form_main_window::show_set_time()
{
    set_current_screen(screen_set_time);
    // A new selection refreshes the picture only while this screen is showing, so it has to be
    // brought up to date on entry.
    clock_screen->show_picture_of(current_meter_.Sug, current_meter_.IDP);
    show_only_frame(clock_screen);
    enable_timer(Timer_get_time);
    Timer_update_log->stop();
}

void Form_main_window::show_set_log()
{
    set_current_screen(screen_set_log);
    log_settings->show_log_folder();
    // The file name depends on the folder and the selected meter, and either may have changed
    // since it was last shown.
    show_next_log_file();
    show_only_frame(log_settings);
    Timer_get_time->stop();
    // The log goes on while its settings are open, unlike on the communication and clock screens,
    // which stop this timer.
    enable_timer(Timer_update_log);
}

void Form_main_window::show_set_trend()
{
    set_current_screen(screen_set_log);
    show_only_frame(Frame_set_trend);
    Timer_get_time->stop();
    enable_timer(Timer_update_log);
}

void Form_main_window::show_set_languages()
{
    set_current_screen(screen_set_languages);
    show_only_frame(languages);
    enable_timer(Timer_update_log);
}
