// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, shut-down and the settings file as the window sees it.
#include "app/main_window.h"

#include "base/numeric_text.h"
#include "base/paths.h"
#include "comm/port/udp_endpoint.h"
#include "display/log_screens.h"
#include "display/meter_clock_screen.h"
#include "display/trend_screen.h"
#include "meters/address_rules.h"
#include "display/comm_settings_screen.h"
#include "meters/meter_list.h"
#include "meters/settings_defaults.h"

#include <QFile>
#include <QFileInfo>
#include <QProgressBar>

#include <cstdio>

void Form_main_window::Form_Load()
{
    catalogue_ = init_parameter_catalogue();
    graph_data_clear(trend_ring_);
    settings_path_ = settings_file_in(platform_.data_folder);
    meter_list_clear(meters_);
    set_current_screen(screen_table);
    // Until meters.txt names one, the log goes where meters.txt is kept.
    log_settings->set_log_folder(default_log_directory());

    const settings_read_result read = read_settings(settings_path_, *this);
    settings_encoding_ = read.encoding;
    int active = read.active_index;

    update_trend_ranges();
    ranges_.seconds_per_sample = static_cast<float>(Timer_update_graph->interval()) / 1000.0f;

    if (log_settings->interval_in_seconds()) {
        const auto whole = numeric_whole_part(log_settings->interval_text());
        if (whole && *whole >= 1)
            Timer_update_log->setInterval(*whole * 1000);
    } else {
        Timer_update_log->setInterval(log_minutes_tick_ms);
        log_half_minutes_ = 0;
    }
    enable_timer(Timer_update_log);

    // An index past the meters that were loaded selects the placeholder.
    if (active < 0 || active >= static_cast<int>(meters_.size()))
        active = 0;

    if (meters_.size() > 1) {
        make_current(meters_[static_cast<std::size_t>(active)]);
        comm_screen->show_meter(current_meter_);
        // The selection below finds this meter already chosen, so the time
        // screen's caption is set here.
        if (meter_is_selected(current_meter_))
            clock_screen->show_selected_meter(current_meter_.Desc);
        if (current_screen_ == screen_trend)
            show_trend();
        else
            show_table();
    } else {
        poller_->set_local_ip_text(platform_.udp ? platform_.udp->local_address() : QString());
        poller_->set_comm_number_text(default_comm_number_text);
        poller_->set_line_settings_text(default_line_settings_text);
        make_current(placeholder_meter());
        show_set_com();
    }

    const bool defaults_taken = meters_.size() <= 1;
    const QString line_settings_before = comm_screen->line_settings_text();
    // Each box's change action puts what it shows in force; the line
    // settings' action may make the port number "1" before its box is set.
    comm_screen->set_local_ip_text(poller_->comm().local_ip_text);
    comm_screen->set_line_settings_text(poller_->comm().line_settings_text);
    comm_screen->set_comm_number_text(poller_->comm().comm_number_text);
    // The defaults replace a port the settings file opened; when the line
    // settings box did not change, its own action did not reopen the port.
    if (defaults_taken && comm_screen->line_settings_text() == line_settings_before)
        poller_->reopen_serial_port();
    show_resolved_device();

    refill_meter_list_box();
    select_row(active);
    translate_captions();

    comm_screen->hide_scan_progress();

    // Kept and written back as they are, never read: named once.
    QStringList unread;
    for (std::size_t i = 1; i < meters_.size(); ++i) {
        const QString refusal = stored_lan_address_refusal(meters_[i]);
        if (!refusal.isEmpty())
            unread << refusal;
    }
    if (!unread.isEmpty())
        show_result(unread.join(QStringLiteral("; ")));

    protect_unread_settings(read);
}

void Form_main_window::protect_unread_settings(const settings_read_result& read)
{
    if (!read.list_incomplete())
        return;
    // Keep the stored list before the next save replaces it. A file too
    // large to read is moved rather than copied; a pipe or a folder is no
    // list to keep (copying a pipe would block).
    const QString backup = settings_path_ + QStringLiteral(".bak");
    const QFileInfo stored(settings_path_);
    bool copied = false;
    if (stored.isFile()) {
        QFile::remove(backup);
        copied = stored.size() > max_settings_file_bytes ? QFile::rename(settings_path_, backup)
                                                          : QFile::copy(settings_path_, backup);
    }

    QString text;
    if (read.result == settings_read_result::outcome::unreadable) {
        settings_unusable_told_ = true;
        text = QStringLiteral("The settings file %1 could not be opened (%2).").arg(settings_path_, read.what);
    } else {
        QStringList what_happened;
        if (read.stopped_at_line > 0)
            what_happened << QStringLiteral("reading stopped at line %1 (%2)").arg(read.stopped_at_line).arg(read.what);
        if (!read.skipped.empty()) {
            QStringList records;
            for (const auto& skipped : read.skipped)
                records << QStringLiteral("line %1 (%2)").arg(skipped.line).arg(skipped.what);
            what_happened << QStringLiteral("meter records that could not be read were skipped: ")
                    + records.join(u", ");
        }
        text = QStringLiteral("The settings file %1 could not be read completely: %2. %3 of the meters it lists were "
                              "loaded.")
                   .arg(settings_path_, what_happened.join(QStringLiteral("; ")),
                        read.records_named < 0
                            ? QStringLiteral("None")
                            : QStringLiteral("%1 of %2").arg(read.records_read).arg(read.records_named));
    }
    if (copied)
        text += QStringLiteral("\r\nThe file as it was is kept as %1.").arg(backup);
    else if (stored.isFile())
        text += QStringLiteral("\r\nA copy could not be made as %1; copy the file by hand before closing the program.")
                    .arg(backup);
    tell(text);
}

bool Form_main_window::save_settings()
{
    // The earlier file stays whole when this fails; the user hears why.
    const file_save_result saved = write_settings(settings_path_, gather_settings());
    // A file that start-up already reported as unusable is not reported again.
    if (!saved && !settings_unusable_told_) {
        const QString text = QStringLiteral("The settings could not be saved to %1: %2\r\nThe file as it was before is kept.")
                                 .arg(settings_path_, saved.error);
        std::fprintf(stderr, "zarvik-reader: %s\n", text.toLocal8Bit().constData());
        tell(text);
    }
    return saved.saved;
}

settings_values Form_main_window::gather_settings() const
{
    settings_values values;
    values.log_directory = log_settings->log_folder();
    values.log_interval_text = log_settings->interval_text();
    values.log_unit_seconds = log_settings->interval_in_seconds();
    values.local_ip = comm_screen->local_ip_text();
    values.comm_number = comm_screen->comm_number_text();
    values.line_settings = comm_screen->line_settings_text();
    values.trend_showing = current_screen_ == screen_trend;
    values.view_flags = trend_view->view_flags();
    values.sliders = trend_view->range_values();
    values.meters = meters_;
    values.active_index = selected_row();
    values.encoding = settings_encoding_;
    return values;
}

bool Form_main_window::apply_log_directory(const QString& directory)
{
    // A folder that is not there now (a USB stick not plugged in) stays the
    // log folder; the log goes there again once it is back.
    log_settings->set_log_folder(directory);
    // Told as every later tick tells it (in the screen's form of the path),
    // so that it is told once.
    const QString folder = log_settings->log_folder();
    if (!QFileInfo(folder).isDir())
        report_missing_log_folder(folder);
    return true;
}

void Form_main_window::apply_log_interval_text(const QString& text)
{
    log_settings->set_interval_text(text);
}

void Form_main_window::apply_log_unit_seconds(bool seconds)
{
    log_settings->set_interval_in_seconds(seconds);
}

void Form_main_window::apply_local_ip(const QString& text)
{
    comm_screen->set_local_ip_text(text);
    poller_->set_local_ip_text(text);
}

void Form_main_window::apply_comm_number(const QString& text)
{
    // Display only: choosing a row is what reopens the port.
    comm_screen->set_comm_number_text(text);
    poller_->set_comm_number_text(text);
}

void Form_main_window::apply_line_settings(const QString& text)
{
    comm_screen->set_line_settings_text(text);
    poller_->set_line_settings_text(text);
}

void Form_main_window::apply_trend_showing(bool trend)
{
    set_current_screen(trend ? screen_trend : screen_table);
}

void Form_main_window::apply_view_flag(int which, bool checked)
{
    trend_view->set_view_flag(static_cast<std::size_t>(which), checked);
}

bool Form_main_window::apply_slider(int which, int value)
{
    return trend_view->set_range_value(static_cast<std::size_t>(which), value);
}

void Form_main_window::add_meter(const meter_entry& meter)
{
    meter_list_add(meters_, meter, [this](const QString& text) { tell(text); });
}

QString Form_main_window::default_log_directory() const
{
    return platform_.data_folder;
}
