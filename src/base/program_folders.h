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

// A portable build keeps everything beside the program. An installed one
// (shipped files under ../share/zarvik-reader) keeps its data in the user's
// data folder, since the program's folder is not the user's to write.
program_folders locate_program_folders(const QString& executable_folder);

// The per-user settings file: Tamsor/ZarvikReader.conf in the user's
// configuration folder (XDG_CONFIG_HOME honoured); an .ini file on Windows.
QString user_settings_file();
