// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/platform.h"

#include <QStringList>

// The window's message box, desktop and dialogs, recorded instead of shown.
class recording_messages final : public message_box {
public:
    // Every text told, in order, and those of them told without waiting.
    QStringList texts;
    QStringList told_without_waiting;
    void show(const QString& text) override { texts << text; }
    void show_without_waiting(const QString& text) override
    {
        texts << text;
        told_without_waiting << text;
    }
};

class recording_desktop final : public desktop_opener {
public:
    QStringList opened;
    // False: the desktop has nothing that opens what is asked.
    bool can_open = true;
    bool open(const QString& document_or_address, const QString&) override
    {
        opened << document_or_address;
        return can_open;
    }
    // A page's opener that fails later (xdg-open ending in an error) calls this.
    std::function<void()> page_failure;
    void open_page(const QString& page, const QString& working_folder, const std::function<void()>& failed) override
    {
        page_failure = failed;
        desktop_opener::open_page(page, working_folder, failed);
    }
};

class no_dialogs final : public file_dialogs {
public:
    QString open_file_name(QWidget*) override { return {}; }
    // The logs an open dialog picks (none: cancelled), and the folder it was opened in.
    QStringList log_answer;
    QString log_folder_offered;
    QStringList open_log_names(QWidget*, const QString&, const QString& folder) override
    {
        log_folder_offered = folder;
        return log_answer;
    }
    // A save dialog answers this (empty: cancelled), and keeps what it was offered.
    QString save_answer;
    QString save_suggested;
    QString save_file_name(QWidget*, const QString&, const QString& suggested, const QString&) override
    {
        save_suggested = suggested;
        return save_answer;
    }
};
