// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QAbstractFileIconProvider>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

#include <array>

// The log pane: one read-only text with both scroll bars.
class log_pane_screen final : public QGroupBox {
    Q_OBJECT
public:
    explicit log_pane_screen(QWidget* parent);
    static constexpr int log_pane_line_limit = 500;
    QPlainTextEdit* Text_log = nullptr;

    // Re-layout for a frame height F and width C (twips).
    void relayout(int frame_height, int frame_width);
    // A line that went into the log file; only the last lines are kept.
    void append_line(const QString& line) { Text_log->appendPlainText(line); }
};

// Folder icons without looking into the files: the default provider asks the
// MIME database for the type of every file in every folder it watches.
class plain_folder_icons final : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

// A folder chooser: its path is the log folder, the folder last chosen by the
// user or set by the program. What the view shows never changes it: a folder
// removed while it is chosen stays the path (the view's current row moving to
// a neighbour is no choice). The file-system model and its watcher thread are
// made when the chooser is first shown.
class folder_chooser final : public QTreeView {
    Q_OBJECT
public:
    explicit folder_chooser(QWidget* parent);
    QString path() const { return path_; }
    // Chooses an existing folder; false (nothing changes) for anything else.
    bool set_path(const QString& path);
    // Makes path the log folder even when it does not exist (now).
    void keep_path(const QString& path);
    // Roots the view at a drive (the file system root on Linux).
    bool set_drive(const QString& drive);
    // Null until the chooser was first shown.
    QFileSystemModel* file_model() const { return model_; }

signals:
    void path_changed(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build_model();
    void show_path();
    void change_path(const QString& clean);

    plain_folder_icons icons_;
    QFileSystemModel* model_ = nullptr;
    QString path_;
    // The model is moving rows: current-row changes are none of the user's.
    bool model_changing_ = false;
};

// Drives to choose from; on Linux the one root.
class drive_chooser final : public QComboBox {
    Q_OBJECT
public:
    explicit drive_chooser(QWidget* parent);
    QString drive() const { return currentText(); }
    // The drive of a path: its root, e.g. "/" or "C:/".
    static QString drive_of(const QString& path);
    // More than one drive to choose from (never on Linux, where "/" is all).
    bool has_choice() const { return count() > 1; }
    bool set_drive(const QString& drive);
};

class log_settings_screen final : public QGroupBox {
    Q_OBJECT
public:
    explicit log_settings_screen(QWidget* parent);

    QString log_folder() const { return Dir_log_file->path(); }
    // The drive and folder of path; a folder that does not exist (a removed
    // USB stick) stays the log folder all the same.
    void set_log_folder(const QString& path);
    // The full name of the file the next line goes to ("" when none).
    void show_next_log_file(const QString& path);
    void show_last_line_time(const QString& when);
    // The path box shows the log folder again.
    // In the system's own form: C:\Logs on Windows.
    void show_log_folder() { Text_log_dir_path->setText(QDir::toNativeSeparators(log_folder())); }

    // The interval as typed and its unit; setting either runs the interval's
    // change action.
    QString interval_text() const { return Text_log_time_interval->text(); }
    void set_interval_text(const QString& text) { Text_log_time_interval->setText(text); }
    bool interval_in_seconds() const { return Option_sec_min[0]->isChecked(); }
    bool interval_in_minutes() const { return Option_sec_min[1]->isChecked(); }
    void set_interval_in_seconds(bool seconds) { Option_sec_min[seconds ? 0 : 1]->setChecked(true); }
    // An interval the log timer cannot take shows yellow.
    void show_interval_valid(bool valid);
    bool saves_to_file() const { return Check_save_log_to_file->isChecked(); }

    QGroupBox* Frame1 = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* Text_log_dir_path = nullptr;
    drive_chooser* Drive_log_file = nullptr;
    folder_chooser* Dir_log_file = nullptr;
    QLabel* Label9 = nullptr;
    QLineEdit* Text_log_time_interval = nullptr;
    std::array<QRadioButton*, 2> Option_sec_min{};
    QCheckBox* Check_save_log_to_file = nullptr;
    QLabel* Image_set_log_back = nullptr;

    // Where the log goes: the next file, the time of the last line, and the
    // folder opened on the desktop.
    QLabel* Label_log_next_file = nullptr;
    QLineEdit* Text_log_next_file = nullptr;
    QLabel* Label_log_last_line = nullptr;
    QLineEdit* Text_log_last_line = nullptr;
    QPushButton* Command_open_log_folder = nullptr;
    QPushButton* Command_open_meter_log = nullptr;

signals:
    // What the user did on this screen.
    void interval_edited(); // the interval typed, or a unit chosen
    void log_folder_changed(const QString& path);
    void open_folder_requested();
    void open_meter_log_requested();

private:
    void connect_actions();
};
