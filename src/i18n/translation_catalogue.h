// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "i18n/translation_file_format.h"

#include <QLocale>
#include <QString>

#include <functional>
#include <vector>

class QSettings;

// The window's translation catalogue: the pairs in the order read or added.
struct translation_catalogue {
    std::vector<trans_entry> TransTable;
    // False until the first ClearTrans; the first lookup of a run then reads
    // the file named by the setting.
    bool TransLoaded = false;
    // The file last read when its bytes were not valid UTF-8: writing over it
    // would replace every character that did not decode.
    QString not_utf8_file;
};

// Shows the text of one error report; the window passes its message box.
using trans_error_report = std::function<void(const QString& text)>;

// What the catalogue takes from the program.
struct trans_environment {
    QSettings* user_store = nullptr;
    QString program_folder;
    trans_error_report report;
    // Where the template of a file that ships with the program is written,
    // so that the shipped file is never written over.
    QString user_data_folder;
};

// Translation files that ship with the program, in its folder, and the
// language each translates into.
struct shipped_translation {
    QString file_name;
    QLocale::Language language;
};
inline const shipped_translation shipped_translation_files[] = {{QStringLiteral("Hebrew.po"), QLocale::Hebrew}};

// The locale that dates are written in beside captions translated from the
// file a setting names: a shipped file's language (also for the user's own
// file of that name, such as its template); `users` for any other file or none.
QLocale translation_locale(const QString& setting, const QLocale& users);
// Translation files larger than this are not read.
inline constexpr qint64 max_translation_file_bytes = 4 * 1024 * 1024;

// "source CR LF description CR LF 0": program lines carry no numbers.
QString trans_error_text(const QString& source, const QString& description);
void ReportTransError(const trans_environment& environment, const QString& source, const QString& description);

void ClearTrans(translation_catalogue& catalogue);

// Replaces the catalogue with the pairs of the file the setting names. An
// empty setting or a missing file leaves it empty without a word; a file that
// cannot be read, or ends with a msgid line, is reported, and the pairs read
// before stay.
void ReadTrans(translation_catalogue& catalogue, const trans_environment& environment);

// The text to show for a caption: the first pair whose msgid is the caption
// without its outer blanks. A caption not in the catalogue is added as a pair
// of identical texts and comes back unchanged but trimmed.
QString GetString(translation_catalogue& catalogue, const trans_environment& environment, const QString& text);

// The translation of one of the program's own texts (the status bar, what a
// screen reader says), the text itself when the catalogue has none or an
// empty one. Unlike a caption's lookup it adds nothing to the catalogue: a
// template lists these texts from the program, not from what was shown.
QString find_translation(translation_catalogue& catalogue, const trans_environment& environment, const QString& text);

// Writes entries (the whole catalogue when none are given) to the file the
// setting names, replacing it whole or not at all. An empty setting writes
// nothing. A file that ships with the program is not written over: the
// template goes under the same name into the user's data folder, and the
// setting then names that file. A file that was read and was not valid UTF-8
// is not written over either. False when a failure was reported (in words a
// user can act on).
bool WriteTrans(translation_catalogue& catalogue, const trans_environment& environment);
bool WriteTrans(translation_catalogue& catalogue, const trans_environment& environment,
                const std::vector<trans_entry>& entries);
