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
program_folders locate_program_folders(const QString& executable_folder);

// The per-user settings file: Tamsor/ZarvikReader.conf in the user's
// configuration folder (XDG_CONFIG_HOME honoured); on Windows where QSettings
// keeps Tamsor's ZarvikReader as an .ini file for the user:
// %APPDATA%\Tamsor\ZarvikReader.ini.
QString user_settings_file();
