// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The reader started for its History window alone (CSV files on the command
// line, and no reader running for this meters.txt): the History window with
// the captions in the user's language. Nothing else of the program runs: no
// port is opened, nothing is polled, and meters.txt is only read, for the log
// folder that Open log… starts in. Files handed over by later starts open here.
#include "history/history_window.h"

#include <QObject>
#include <QString>

#include <memory>

class QSettings;
class file_dialogs;
class hand_off_listener;
class message_box;
struct translation_catalogue;

struct history_only_platform {
    message_box* messages = nullptr;
    file_dialogs* dialogs = nullptr;
    QSettings* user_store = nullptr;
    // As the full window has them: where the translation files are found and
    // where meters.txt is kept.
    QString program_folder;
    QString user_data_folder;
    QString data_folder;
};

class history_only final : public QObject {
    Q_OBJECT
public:
    explicit history_only(const history_only_platform& platform);
    ~history_only() override;

    history_window& window() { return *window_; }
    // Shows the window with the files read into it.
    void open_files(const QStringList& files);
    // Takes the files of later starts under this name; false when another
    // reader has it.
    bool listen_for_files(const QString& name);

private:
    std::unique_ptr<translation_catalogue> catalogue_;
    std::unique_ptr<history_window> window_;
    hand_off_listener* listener_ = nullptr;
};

struct platform_services;

// The program's run with the History window alone, on the real platform,
// until the window closes or the session ends; files of later starts
// arrive under hand_off.
int run_history_only(const platform_services& platform, const QString& hand_off, const QStringList& files);

// The log folder meters.txt in data_folder names: the folder the window would
// log into (data_folder itself when meters.txt names none or cannot be read).
QString stored_log_folder(const QString& data_folder);
