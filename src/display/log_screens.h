#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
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
};

// A folder chooser: its path is the log folder. It refuses folders that do
// not exist, so the path always names a real folder.
class folder_chooser final : public QTreeView {
    Q_OBJECT
public:
    explicit folder_chooser(QWidget* parent);
    QString path() const { return path_; }
    bool set_path(const QString& path);
    // Roots the view at a drive (the file system root on Linux).
    bool set_drive(const QString& drive);

signals:
    void path_changed(const QString& path);

private:
    QFileSystemModel* model_ = nullptr;
    QString path_;
};

// Drives to choose from; on Linux the one root.
class drive_chooser final : public QComboBox {
    Q_OBJECT
public:
    explicit drive_chooser(QWidget* parent);
    QString drive() const { return currentText(); }
    // The drive of a path: its root, e.g. "/" or "C:/".
    static QString drive_of(const QString& path);
    bool set_drive(const QString& drive);
};

class log_settings_screen final : public QGroupBox {
    Q_OBJECT
public:
    explicit log_settings_screen(QWidget* parent);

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
};
