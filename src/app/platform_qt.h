// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/platform.h"

#include <QPointer>

class QMessageBox;

// The real platform: Qt's message box, desktop services and file dialog.
class qt_message_box final : public message_box {
public:
    explicit qt_message_box(QWidget* parent_window = nullptr) : parent_(parent_window) {}
    void set_parent(QWidget* parent_window) { parent_ = parent_window; }
    void show(const QString& text) override;
    void show_without_waiting(const QString& text) override;

private:
    QWidget* parent_ = nullptr;
    QPointer<QMessageBox> open_box_;
};

class qt_desktop_opener final : public desktop_opener {
public:
    bool open(const QString& document_or_address, const QString& working_folder) override;
    // On Windows ShellExecute says at once whether a program takes the page;
    // elsewhere xdg-open's exit status says it (QDesktopServices only says
    // that xdg-open started).
    void open_page(const QString& page, const QString& working_folder, const std::function<void()>& failed) override;
};

class qt_file_dialogs final : public file_dialogs {
public:
    QString open_file_name(QWidget* parent) override;
    QStringList open_log_names(QWidget* parent, const QString& caption, const QString& folder) override;
    QString save_file_name(QWidget* parent, const QString& caption, const QString& suggested,
                           const QString& filter) override;
};
