// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV value log: the interval, the tick that appends a line, the log pane
// and the reporting of files that cannot be written.
#include "app/main_window.h"

#include "base/numeric_text.h"
#include "logs/csv_log.h"
#include "logs/csv_log_file.h"
#include "display/log_screens.h"
#include "meters/meter_list.h"
#include "meters/settings_defaults.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <exception>

// Appends a line of meter values to a CSV file at a set interval. Each timer tick shows the name
// of the next file, asks whether a line is due, and only then checks that a meter is selected and
// saving is on. A line reaches the log pane only after it has been written to the file. Failures
// go through report_log_failure, which tells a repeated one just once until a write succeeds.
void Form_main_window::connect_log_controls()
{
    connect(Timer_update_log, &QTimer::timeout, this, &Form_main_window::Timer_update_log_Timer);
    connect(log_settings, &log_settings_screen::interval_edited, this,
            &Form_main_window::Text_log_time_interval_Change);
    connect(log_settings, &log_settings_screen::log_folder_changed, this, [this] { show_next_log_file(); });
    connect(log_settings, &log_settings_screen::open_folder_requested, this,
            &Form_main_window::Command_open_log_folder_Click);
}

void Form_main_window::show_next_log_file()
{
    // The path is missing both when no meter is selected and when csv_log_file_path gives none;
    // either way the screen gets an empty name.
    const auto path = meter_is_selected(current_meter_)
        ? csv_log_file_path(log_settings->log_folder(), current_meter_.Desc)
        : std::nullopt;
    log_settings->show_next_log_file(path ? QDir::toNativeSeparators(*path) : QString());
}

void Form_main_window::Command_open_log_folder_Click()
{
    const QString folder = log_settings->log_folder();
    if (!QFileInfo(folder).isDir()) {
        tell(QStringLiteral("The log folder %1 does not exist.").arg(folder));
        return;
    }
    if (platform_.desktop)
        platform_.desktop->open(folder, folder);
}

void Form_main_window::Text_log_time_interval_Change()
{
    const auto value = numeric_value(log_settings->interval_text());
    const bool valid = value && log_interval_accepted(*value);
    log_settings->show_interval_valid(valid);
    if (!valid)
        return;
    if (log_settings->interval_in_seconds()) {
        Timer_update_log->setInterval(static_cast<int>(round_half_even(*value * 1000)));
    } else {
        Timer_update_log->setInterval(log_minutes_tick_ms);
        log_half_minutes_ = 0;
    }
}

void Form_main_window::Timer_update_log_Timer()
{
    if (ended_)
        return;
    try {
        // The meter may have changed since: the screen names the file of the next line.
        show_next_log_file();
        // Asked before the saving check, so the half-minute count goes on even while nothing is
        // being saved.
        if (!log_line_is_due())
            return;
        if (!meter_is_selected(current_meter_) || !log_settings->saves_to_file())
            return;
        write_log_line();
    } catch (const std::exception& error) {
        // Nothing may stop the program from a timer; say it like any other failure.
        report_log_failure(QStringLiteral("exception"),
                           QStringLiteral("Can't write the log: ") + QString::fromLocal8Bit(error.what()));
    }
}

bool Form_main_window::log_line_is_due()
{
    // Setting the text runs the interval change, which sets the timer.
    if (!is_numeric(log_settings->interval_text())) {
        log_settings->show_interval_valid(true);
        log_settings->set_interval_text(default_log_interval_text);
    }
    const double value = numeric_value(log_settings->interval_text()).value_or(default_log_interval);
    if (!log_interval_kept(value))
        log_settings->set_interval_text(default_log_interval_text);

    if (log_settings->interval_in_minutes()) {
        // Minutes mode ticks every 30 s and counts the ticks.
        ++log_half_minutes_;
        const float minutes = static_cast<float>(numeric_value(log_settings->interval_text()).value_or(default_log_interval));
        if (minutes > static_cast<float>(log_half_minutes_) / 2.0f)
            return false;
    }
    log_half_minutes_ = 0;
    return true;
}

void Form_main_window::write_log_line()
{
    const QString line = csv_data_line(catalogue_, platform_.monotonic->seconds(), platform_.local->now(),
                                       csv_separators_of(QLocale()));
    const QString folder = log_settings->log_folder();
    if (!QFileInfo(folder).isDir()) {
        report_missing_log_folder(folder);
        return;
    }
    const auto path = csv_log_file_path(folder, current_meter_.Desc);
    if (!path) {
        report_log_failure(QStringLiteral("refused\n") + folder + QLatin1Char('\n') + current_meter_.Desc,
                           QStringLiteral("Can't write the log: the description \"%1\" does not make a file name "
                                          "inside the log folder %2")
                               .arg(current_meter_.Desc, folder));
        return;
    }
    const csv_append_result result = append_csv_log_line(*path, csv_log_header(), line);
    if (!result.written) {
        report_log_failure(*path + QLatin1Char('\n') + result.error,
                           QStringLiteral("Can't write the log file %1: %2").arg(*path, result.error));
        return;
    }
    log_failure_told_.clear();
    const QDateTime written = platform_.local->now();
    log_settings->show_last_line_time(dates_locale_.toString(written.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                                      + written.time().toString(QStringLiteral("HH:mm:ss")));
    // The pane shows what went into the file; it keeps only its last lines.
    log_pane->append_line(line);
}

void Form_main_window::report_missing_log_folder(const QString& folder)
{
    report_log_failure(QStringLiteral("missing folder\n") + folder,
                       QStringLiteral("Can't write the log: the log folder %1 does not exist. The log goes on there "
                                      "once the folder is back.")
                           .arg(QDir::toNativeSeparators(folder)));
}

void Form_main_window::report_log_failure(const QString& failure, const QString& text)
{
    if (failure == log_failure_told_)
        return;
    log_failure_told_ = failure;
    // The log timer goes on while the box is open: an unattended window
    // writes again as soon as the folder or the disk is back.
    if (platform_.messages)
        platform_.messages->show_without_waiting(text);
}
