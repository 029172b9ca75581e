// SPDX-License-Identifier: GPL-3.0-or-later
#include "meters/settings_collector.h"

#include "meters/meter_list.h"

// Keeps a reference to the caller's record, which must outlive the collector; the default folder
// is held as its own string.
settings_collector::settings_collector(settings_values& settings, QString default_log_directory)
    : settings_(settings)
    , default_log_directory_(std::move(default_log_directory))
{
}

bool settings_collector::apply_log_directory(const QString& directory)
{
    settings_.log_directory = directory;
    return true;
}

void settings_collector::apply_log_interval_text(const QString& text)
{
    settings_.log_interval_text = text;
}

void settings_collector::apply_log_unit_seconds(bool seconds)
{
    settings_.log_unit_seconds = seconds;
}

void settings_collector::apply_local_ip(const QString& text)
{
    settings_.local_ip = text;
}

void settings_collector::apply_comm_number(const QString& text)
{
    settings_.comm_number = text;
}

void settings_collector::apply_line_settings(const QString& text)
{
    settings_.line_settings = text;
}

void settings_collector::apply_trend_showing(bool trend)
{
    settings_.trend_showing = trend;
}

void settings_collector::apply_view_flag(int which, bool checked)
{
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one. An index past the end is ignored.
    if (which >= 0 && static_cast<std::size_t>(which) < settings_.view_flags.size())
        settings_.view_flags[static_cast<std::size_t>(which)] = checked;
}

bool settings_collector::apply_slider(int which, int value)
{
    if (which >= 0 && static_cast<std::size_t>(which) < settings_.sliders.size())
        settings_.sliders[static_cast<std::size_t>(which)] = value;
    // True even when the index was out of range and nothing was stored.
    return true;
}

void settings_collector::add_meter(const meter_entry& meter)
{
    // A meter with the same address and type replaces the earlier entry. A type change or a full
    // list leaves the list as it was, and the refusal's message goes to notes_, as the returned
    // result is not used.
    meter_list_add(settings_.meters, meter, [this](const QString& message) { notes_.append(message); });
}

QString settings_collector::default_log_directory() const
{
    return default_log_directory_;
}
