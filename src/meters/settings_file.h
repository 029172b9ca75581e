// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/file_writes.h"
#include "base/text_file.h"
#include "comm/port/line_settings.h"
#include "meters/meter_entry.h"
#include "meters/settings_defaults.h"

#include <QString>

#include <array>
#include <vector>

// Where read values go. The window implements this by setting its controls,
// so that their change actions run exactly as if the user had set them.
// A setter that returns false refuses the value, and reading stops there.
class settings_target {
public:
    virtual ~settings_target() = default;
    virtual bool apply_log_directory(const QString& directory) = 0;
    virtual void apply_log_interval_text(const QString& text) = 0;
    virtual void apply_log_unit_seconds(bool seconds) = 0;
    virtual void apply_local_ip(const QString& text) = 0;
    virtual void apply_comm_number(const QString& text) = 0;
    virtual void apply_line_settings(const QString& text) = 0;
    virtual void apply_trend_showing(bool trend) = 0;
    // Trend check boxes in file order: voltage, L1..L3 voltage, current, L1..L3 current.
    virtual void apply_view_flag(int which, bool checked) = 0;
    // Sliders in file order: voltage scale, voltage offset, current scale,
    // current offset. False when the value is outside the slider's range.
    virtual bool apply_slider(int which, int value) = 0;
    virtual void add_meter(const meter_entry& meter) = 0;
    // The log directory used when the stored one is empty.
    virtual QString default_log_directory() const = 0;
};

// What reading found, so that start-up can protect a list it could not load.
struct settings_read_result {
    enum class outcome { missing, complete, stopped, unreadable };
    outcome result = outcome::missing;
    int active_index = 0;      // handed back even when line 13 is refused
    int stopped_at_line = 0;   // 1-based line of the refused value, 0 if none
    QString what;              // the item that could not be read
    int records_named = -1;    // n of line 13, -1 when not reached
    int records_read = 0;      // loaded into the list
    // Records that could not be read: each is skipped, and the ones after it
    // still load. It counts among the n records all the same.
    struct skipped_record {
        int line = 0;
        QString what; // "meter 2: its type \"one\" is not a number"
    };
    std::vector<skipped_record> skipped;
    // A file that was not valid UTF-8 was read as 8-bit text, and is written
    // back so.
    text_encoding encoding = text_encoding::program;

    // True when the stored meter list was not loaded whole.
    bool list_incomplete() const;
};

// The settings file of a data folder: meters.txt in it.
QString settings_file_in(const QString& data_folder);

// meters.txt larger than this is not read.
inline constexpr qint64 max_settings_file_bytes = 64 * 1024 * 1024;

settings_read_result read_settings(const QString& settings_path, settings_target& target);

// Everything written, gathered from the window at the moment of saving. The
// defaults are the window's design values, so a caller that writes a file of
// its own (the demo, a benchmark) sets only what differs.
struct settings_values {
    QString log_directory;
    QString log_interval_text = default_log_interval_text;
    bool log_unit_seconds = true;
    QString local_ip;
    QString comm_number = default_comm_number_text;
    QString line_settings = default_line_settings_text;
    bool trend_showing = false;
    std::array<bool, 8> view_flags{true, true, true, true, false, true, true, true};
    std::array<int, 4> sliders{default_voltage_scale, default_voltage_offset, default_current_scale,
                               default_current_offset};
    meter_list meters{placeholder_meter()}; // element 0 is the placeholder and is not written
    int active_index = -1;                  // selected row, -1 when none (written as 0)
    text_encoding encoding = text_encoding::program;
};

QByteArray settings_file_bytes(const settings_values& values);
// Replaces the file atomically: on failure the earlier file stays whole.
file_save_result write_settings(const QString& settings_path, const settings_values& values);
