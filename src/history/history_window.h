// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The History window: CSV logs of the program opened as graphs against one
// time axis, the quantities chosen in a list grouped as the values table.
#include "history/history_graph.h"
#include "logs/log_assembly.h"
#include "logs/log_column_addition.h"
#include "logs/log_data.h"
#include "logs/min_max_pyramid.h"

#include <QMainWindow>
#include <QSet>
#include <QStringList>

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

class QAction;
class QDockWidget;
class QPlainTextEdit;
class QLabel;
class QMenu;
class QProgressDialog;
class QTreeWidget;
class QTreeWidgetItem;
class QTimer;
class file_dialogs;
class log_follower;
class log_loader;
struct log_read_result;
class message_box;
class QSettings;
struct report_nominal;

struct history_services {
    message_box* messages = nullptr;
    file_dialogs* dialogs = nullptr;
    // The caption's translation (the caption itself when there is none).
    std::function<QString(const QString&)> translate;
    // Where Open log… starts: the log folder.
    std::function<QString()> log_folder;
    // Where the report's nominal values are remembered.
    QSettings* user_store = nullptr;
};

// The logs a History window holds at most; more are refused.
inline constexpr int history_most_logs = 64;

class history_window final : public QMainWindow {
    Q_OBJECT
public:
    explicit history_window(history_services services, QWidget* parent = nullptr);
    ~history_window() override;

    // Reads the files one after the other, with the progress shown; a file
    // already open is read again. Files beyond history_most_logs are refused
    // and told.
    void open_files(const QStringList& paths);
    // Open log…: asks for files.
    void ask_for_files();
    // Shows every caption again through the translation (another language
    // was chosen).
    void translate_captions();
    bool export_picture(const QString& path);
    bool export_range(const QString& path);
    // File → Report…: asks the nominal values and the file, then writes the
    // report of the files and the range shown.
    void ask_report();
    bool write_report(const QString& path, const report_nominal& nominal);
    // Everything read so far (or cancelled) has been taken in.
    bool reading() const;
    void wait_for_reading();
    // Follow: the lines appended to the logs since the last look are taken
    // in; a log moved away or cut shorter is read again by its path.
    void Timer_history_follow_Timer();
    // Shows the last span seconds of the logs (all of them when shorter).
    void show_last(double span);

    struct open_log {
        QString path;
        log_data data;
        std::array<std::unique_ptr<min_max_pyramid>, parameter_count> pyramids;
        std::unique_ptr<log_follower> follower;
        ~open_log();
    };
    const std::vector<std::unique_ptr<open_log>>& logs() const { return logs_; }
    // Shows or hides a quantity of every log.
    void show_quantity(std::size_t index, bool shown);
    history_graph* graph() const { return Picture_history; }
    QString read_out() const;
    // The statistics panel's text: per log and quantity shown, in the range shown.
    QString statistics_text() const;

    QTreeWidget* Tree_history_quantities = nullptr;
    history_graph* Picture_history = nullptr;
    QLabel* Label_history_read_out = nullptr;
    QLabel* Label_history_files = nullptr;
    QMenu* menu_history_file = nullptr;
    QAction* menuitem_history_open = nullptr;
    QAction* menuitem_history_export_picture = nullptr;
    QAction* menuitem_history_export_csv = nullptr;
    QAction* menuitem_history_report = nullptr;
    QAction* menuitem_history_close = nullptr;
    QMenu* menu_history_view = nullptr;
    QAction* menuitem_history_all = nullptr;
    QAction* menuitem_history_statistics = nullptr;
    QAction* menuitem_history_follow = nullptr;
    QAction* menuitem_history_last_hour = nullptr;
    QAction* menuitem_history_last_day = nullptr;
    QAction* menuitem_history_last_week = nullptr;
    QAction* menuitem_history_all_of_it = nullptr;
    QTimer* Timer_history_follow = nullptr;
    QDockWidget* Dock_history_statistics = nullptr;
    QPlainTextEdit* Text_history_statistics = nullptr;

signals:
    // A file was read and taken in (or failed, or was cancelled).
    void file_done(const QString& path);

private:
    QString tr_caption(const char* caption) const;
    // The caption translated, with letter as its Alt key.
    QString with_mnemonic(const char* caption, QChar letter) const;
    void build_menus();
    void build_quantity_list();
    // open_files without its reading whole of a log asked for again.
    void queue_files(const QStringList& paths);
    void read_next();
    // The log being read, made at its first lines.
    open_log& arriving_log(const QString& path, const log_data& like);
    bool is_open(const QString& absolute_path) const;
    // The newest lines of the log being read, shown after those read so far
    // until their turn comes.
    void take_newest(const QString& path, const std::shared_ptr<log_data>& lines);
    // The next lines of the log being read: a new log is shown from its
    // first lines and grows as the rest is read.
    void take_part(const QString& path, const std::shared_ptr<log_data>& lines, double read_share);
    // The log being read changed from line `unchanged` on: shown (a new log) or drawn again.
    void show_arriving(open_log& log, std::size_t unchanged);
    void take_result(const QString& path, const std::shared_ptr<log_read_result>& result);
    // The log being read, cancelled or failed: a new one shown in part goes.
    void drop_arriving();
    using open_log_iterator = std::vector<std::unique_ptr<open_log>>::iterator;
    open_log_iterator open_log_of(const QString& absolute_path);
    // The series again, the view kept unless it showed everything.
    void refresh_series_keeping_view();
    void refresh_series();
    // The quantities ticked: what a log read keeps.
    log_columns shown_columns() const;
    // A log that lacks a quantity ticked since it was read is read again.
    void read_again_for_shown();
    bool waiting_or_reading(const QString& absolute_path) const;
    // The series of one log's shown quantities, their colours counted on from first_colour.
    std::vector<history_series> series_of(open_log& log, std::size_t first_colour);
    time_range all_times() const;
    void show_read_out(double t);
    // What a screen reader says of the plot: the logs, the range, and each
    // curve's least and greatest value in view.
    void describe_plot();
    void show_statistics();
    void show_file_summary();
    void ask_export_picture();
    void ask_export_range();
    void tell(const QString& text);

    history_services services_;
    std::vector<std::unique_ptr<open_log>> logs_;
    std::array<QTreeWidgetItem*, parameter_count> quantity_items_{};
    QStringList waiting_;
    QString reading_path_;
    // The log being read: held here until it is shown (a new log, from its
    // first line) or whole (a log read again takes the place of the old one).
    std::unique_ptr<open_log> arriving_;
    // The new log being read, in logs_ and shown while the rest comes.
    open_log* arriving_shown_ = nullptr;
    // Its lines as they come.
    std::optional<log_assembly> assembly_;
    // Logs to be read for the quantities ticked since they were read, and
    // the columns of the reading that runs when it is one of those.
    QSet<QString> columns_lacking_;
    std::optional<log_column_addition> addition_;
    log_loader* loader_ = nullptr;
    QProgressDialog* progress_ = nullptr;
    bool filling_list_ = false;
    double read_out_time_ = std::numeric_limits<double>::quiet_NaN();
};
