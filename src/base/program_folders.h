// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where the program finds what it ships (help pages, translation file) and
// where it keeps meters.txt and the default log folder.
struct program_folders {
    QString shipped;
    QString data;
    // The user's data folder, also for a portable build: what must not
    // overwrite a shipped file goes here.
    QString user_data;
};

// A portable build keeps everything beside the program, where a file can be
// made there. An installed one (shipped files under ../share/zarvik-reader),
// or a portable one in a folder that takes no files, keeps its data in the
// user's data folder.
// A program installed by the Windows installer (the marker file beside it)
// keeps its data in the user's data folder too.
program_folders locate_program_folders(const QString& executable_folder);
inline constexpr char installed_marker_file[] = "installed-by-setup.txt";

// The per-user settings file: Tamsor/ZarvikReader.conf in the user's
// configuration folder (XDG_CONFIG_HOME honoured); on Windows where QSettings
// keeps Tamsor's ZarvikReader as an .ini file for the user:
// %APPDATA%\Tamsor\ZarvikReader.ini.
QString user_settings_file();

// Where the logger's own state (its MQTT queue, what it announced) belongs:
// $STATE_DIRECTORY (under systemd; the first of its list), else on Windows
// %LOCALAPPDATA%\Tamsor\zarvik-logger, elsewhere $XDG_STATE_HOME/zarvik-logger,
// else ~/.local/state/zarvik-logger.
QString intended_logger_state_folder();
// The folder in use: the intended one, or on Windows the former one while it
// is the only one there (see move_former_state_folder).
QString logger_state_folder();
// Where the Windows build kept that state before, in Linux's custom:
// %USERPROFILE%\.local\state\zarvik-logger. Empty elsewhere.
QString former_logger_state_folder();

// A state folder that moved: when only the former one exists, it is moved
// to current. The folder to use is current, or former when the move failed,
// so that nothing kept there is lost; note is a line for the log when
// something was moved or could not be.
struct state_folder_choice {
    QString folder;
    QString note;
};
state_folder_choice move_former_state_folder(const QString& former, const QString& current);
