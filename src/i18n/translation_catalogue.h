#pragma once

#include "i18n/translation_file_format.h"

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
};

// Shows the text of one error report; the window passes its message box.
using trans_error_report = std::function<void(const QString& text)>;

// What the catalogue takes from the program.
struct trans_environment {
    QSettings* user_store = nullptr;
    QString program_folder;
    trans_error_report report;
};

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

// Writes the catalogue to the file the setting names, replacing it whole or
// not at all. An empty setting writes nothing. False when a failure was
// reported.
bool WriteTrans(translation_catalogue& catalogue, const trans_environment& environment);
