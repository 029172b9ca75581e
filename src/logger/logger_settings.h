#pragma once

#include "meters/meter_entry.h"
#include "meters/settings_file.h"

#include <QString>
#include <QStringList>

#include <vector>

// What the logger takes from meters.txt: the meter list, the log folder and
// interval, and the communication settings. The trend and window settings
// of the file are read past and ignored.
struct logger_file_settings {
    QString log_directory;
    QString log_interval_text = QStringLiteral("12");
    bool log_unit_seconds = true;
    QString local_ip;
    QString comm_number = QStringLiteral("1");
    QString line_settings;
    meter_list meters{placeholder_meter()}; // element 0 is the placeholder
    QStringList notes;                      // what the reader had to say (type clashes)
};

// Collects the values read_settings hands out. The log folder is taken as it
// stands (the window refuses a folder that does not exist; the logger only
// needs it when no --log-dir is given, and says so then).
class logger_settings_target final : public settings_target {
public:
    logger_settings_target(logger_file_settings& settings, QString default_log_directory);

    bool apply_log_directory(const QString& directory) override;
    void apply_log_interval_text(const QString& text) override;
    void apply_log_unit_seconds(bool seconds) override;
    void apply_local_ip(const QString& text) override;
    void apply_comm_number(const QString& text) override;
    void apply_line_settings(const QString& text) override;
    void apply_trend_showing(bool trend) override;
    void apply_view_flag(int which, bool checked) override;
    bool apply_slider(int which, int value) override;
    void add_meter(const meter_entry& meter) override;
    QString default_log_directory() const override;

private:
    logger_file_settings& settings_;
    QString default_log_directory_;
};
