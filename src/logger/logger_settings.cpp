/*
 * Copies the values that read_settings hands out into a logger_file_settings owned by the caller,
 * which must outlive the target because only a reference is held. Plain values are stored
 * unchecked and a later call overwrites an earlier one, while meters and their messages
 * accumulate. Trend, view and slider calls leave the struct untouched.
 */
#include "logger/logger_settings.h"

#include "meters/meter_list.h"

logger_settings_target::logger_settings_target(logger_file_settings& settings, QString default_log_directory)
    : settings_(settings)
    , default_log_directory_(std::move(default_log_directory))
{
}

bool logger_settings_target::apply_log_directory(const QString& directory)
{
    settings_.log_directory = directory;
    return true;
}

void logger_settings_target::apply_log_interval_text(const QString& text)
{
    settings_.log_interval_text = text;
}

void logger_settings_target::apply_log_unit_seconds(bool seconds)
{
    settings_.log_unit_seconds = seconds;
}

void logger_settings_target::apply_local_ip(const QString& text)
{
    settings_.local_ip = text;
}

void logger_settings_target::apply_comm_number(const QString& text)
{
    settings_.comm_number = text;
}

void logger_settings_target::apply_line_settings(const QString& text)
{
    settings_.line_settings = text;
}

void logger_settings_target::apply_trend_showing(bool) {}

void logger_settings_target::apply_view_flag(int, bool) {}

bool logger_settings_target::apply_slider(int, int)
{
    return true; // the trend's sliders mean nothing here; their range is the window's business
}

void logger_settings_target::add_meter(const meter_entry& meter)
{
    // Messages from the list end up in notes, not in an error, so reading goes on; prepare_logger
    // later puts the file's path in front of each.
    meter_list_add(settings_.meters, meter, [this](const QString& message) { settings_.notes.append(message); });
}

QString logger_settings_target::default_log_directory() const
{
    return default_log_directory_;
}
