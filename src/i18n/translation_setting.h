// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QSettings;

// The per-user setting that names the translation file: group "ZarvikReader",
// key "Trans". Empty means no translation. Both directions drop the blanks at
// the ends.
QString GetTransSetting(QSettings* store);
void SaveTransSetting(QSettings* store, const QString& text);

// The file a setting names: a path with a drive colon, or one the platform
// takes as absolute, is used as it stands; anything else is a file in the
// program's folder.
QString trans_file_path(const QString& setting, const QString& program_folder);

// Removes the blanks (spaces only, not tabs) at both ends.
QString trim_blanks(const QString& text);
