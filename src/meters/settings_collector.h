// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "meters/settings_file.h"

#include <QString>
#include <QStringList>

// Collects what read_settings hands out into the one settings record, for a
// program without the window's controls (the logger). Values are taken as
// they stand: the log folder is not checked (the logger only needs it when
// no --log-dir is given, and says so then), nor the sliders' ranges.
class settings_collector final : public settings_target {
public:
    settings_collector(settings_values& settings, QString default_log_directory);

    // What the reader had to say about the meters (type clashes).
    const QStringList& notes() const { return notes_; }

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
    settings_values& settings_;
    QString default_log_directory_;
    QStringList notes_;
};
