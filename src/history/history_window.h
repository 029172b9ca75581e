// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The History window: CSV logs of the program opened as graphs against one
// time axis, the quantities chosen in a list grouped as the values table.
#include "history/history_graph.h"
#include "logs/log_data.h"
#include "logs/min_max_pyramid.h"

#include <QMainWindow>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QProgressDialog;
class QTreeWidget;
class QTreeWidgetItem;
class file_dialogs;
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

class history_window final : public QMainWindow {
    Q_OBJECT
public:
    explicit history_window(history_services services, QWidget* parent = nullptr);
    ~history_window() override;

    // Reads the files one after the other, with the progress shown; a file
    // already open is read again.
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

    struct open_log {
        QString path;
        log_data data;
        std::array<std::unique_ptr<min_max_pyramid>, parameter_count> pyramids;
    };
    const std::vector<std::unique_ptr<open_log>>& logs() const { return logs_; }
    // Shows or hides a quantity of every log.
    void show_quantity(std::size_t index, bool shown);
    history_graph* graph() const { return Picture_history; }
    QString read_out() const;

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

signals:
    // A file was read and taken in (or failed, or was cancelled).
    void file_done(const QString& path);

private:
    QString tr_caption(const char* caption) const;
    void build_menus();
    void build_quantity_list();
    void read_next();
    void take_result(const QString& path, const std::shared_ptr<log_read_result>& result);
    void refresh_series();
    void show_read_out(double t);
    void show_file_summary();
    void ask_export_picture();
    void ask_export_range();
    void tell(const QString& text);

    history_services services_;
    std::vector<std::unique_ptr<open_log>> logs_;
    std::array<QTreeWidgetItem*, parameter_count> quantity_items_{};
    QStringList waiting_;
    log_loader* loader_ = nullptr;
    QProgressDialog* progress_ = nullptr;
    bool filling_list_ = false;
};
