// SPDX-License-Identifier: GPL-3.0-or-later
#include "i18n/translation_catalogue.h"

#include "base/file_writes.h"
#include "base/paths.h"
#include "base/text_file.h"
#include "i18n/translation_setting.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString read_source = QStringLiteral("mdlTransEx2 ! ReadTrans");

} // namespace

QString trans_error_text(const QString& source, const QString& description)
{
    return source + QStringLiteral("\r\n") + description + QStringLiteral("\r\n0");
}

// An environment without a report function drops the error silently.
void ReportTransError(const trans_environment& environment, const QString& source, const QString& description)
{
    if (environment.report)
        environment.report(trans_error_text(source, description));
}

void ClearTrans(translation_catalogue& catalogue)
{
    catalogue.TransTable.clear();
    // An emptied table counts as loaded, so the next lookup does not read the file and fill it
    // again.
    catalogue.TransLoaded = true;
}

void ReadTrans(translation_catalogue& catalogue, const trans_environment& environment)
{
    const QString setting = GetTransSetting(environment.user_store);
    const QString path = trans_file_path(setting, environment.program_folder);
    // Clearing comes before the tests below, so every early return leaves an empty catalogue
    // marked as loaded. Pairs of a file named earlier do not linger, and a missing file is not
    // looked for again at each caption.
    ClearTrans(catalogue);
    // ClearTrans does not touch this mark; left standing, it would go on describing a file read
    // earlier.
    catalogue.not_utf8_file.clear();
    if (setting.isEmpty() || !QFileInfo::exists(path))
        return;

    // Only a regular file of plausible size: a pipe would block every start,
    // a huge file would not fit in memory.
    const file_read_result file = read_regular_file(path, max_translation_file_bytes);
    if (!file.read) {
        ReportTransError(environment, read_source,
                         QStringLiteral("The translation file %1 could not be read: %2").arg(path, file.error));
        return;
    }
    const decoded_text decoded = decode_utf8_checked(file.bytes);
    // Text that is not valid UTF-8 is still parsed and shown as far as it decoded. The mark only
    // makes WriteTrans refuse to replace that file.
    if (!decoded.valid)
        catalogue.not_utf8_file = path;

    trans_lines_read read = parse_trans_lines(split_lines(decoded.text));
    catalogue.TransTable = std::move(read.entries);
    if (read.unpaired_last_msgid_line > 0)
        ReportTransError(environment, read_source,
                         QStringLiteral("The translation file %1 ends with a msgid line (line %2) without a msgstr "
                                        "line after it; that text is left untranslated.")
                             .arg(path)
                             .arg(read.unpaired_last_msgid_line));
}

// The search is linear and the first of several equal msgids wins. A caption not found is appended
// with itself as msgstr, so the next lookup finds it and a template written from the table lists
// it. A pair found with an empty msgstr gives an empty text, where find_translation falls back to
// the text it was given.
QString GetString(translation_catalogue& catalogue, const trans_environment& environment, const QString& text)
{
    if (!catalogue.TransLoaded)
        ReadTrans(catalogue, environment);
    const QString key = trim_blanks(text);
    auto& table = catalogue.TransTable;
    const auto found =
        std::find_if(table.begin(), table.end(), [&key](const trans_entry& entry) { return entry.msgid == key; });
    if (found != table.end())
        return found->msgstr;
    table.push_back(trans_entry{key, key});
    return key;
}

QString find_translation(translation_catalogue& catalogue, const trans_environment& environment, const QString& text)
{
    if (!catalogue.TransLoaded)
        ReadTrans(catalogue, environment);
    // The trimmed key serves the search only; without a translation the caller gets its text back
    // with its outer blanks.
    const QString key = trim_blanks(text);
    const auto& table = catalogue.TransTable;
    const auto found =
        std::find_if(table.begin(), table.end(), [&key](const trans_entry& entry) { return entry.msgid == key; });
    return found != table.end() && !found->msgstr.isEmpty() ? found->msgstr : text;
}

namespace {

bool is_shipped_file(const QString& path, const QString& program_folder)
{
    // Canonical paths resolve links and "..", so a link to a shipped file counts as that file. The
    // canonical path of a file that does not exist is empty; without the test below, it would
    // equal that of a shipped file missing from the program's folder.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    for (const auto& shipped : shipped_translation_files) {
        if (QFileInfo(join_path(program_folder, shipped.file_name)).canonicalFilePath() == canonical)
            return true;
    }
    return false;
}

void tell(const trans_environment& environment, const QString& text)
{
    if (environment.report)
        environment.report(text);
}

} // namespace

bool WriteTrans(translation_catalogue& catalogue, const trans_environment& environment)
{
    if (!catalogue.TransLoaded)
        ClearTrans(catalogue);
    return WriteTrans(catalogue, environment, catalogue.TransTable);
}

bool WriteTrans(translation_catalogue& catalogue, const trans_environment& environment,
                const std::vector<trans_entry>& entries)
{
    const QString setting = GetTransSetting(environment.user_store);
    if (setting.isEmpty())
        return true;
    QString path = trans_file_path(setting, environment.program_folder);
    // The entries may be this catalogue's own TransTable, passed on by the overload above. That
    // overload makes sure the catalogue is loaded first, so this clearing cannot empty the pairs
    // about to be written.
    if (!catalogue.TransLoaded)
        ClearTrans(catalogue);

    // The mark holds only for the file that was read: once the setting names another file, the
    // template can be written there. This test runs before the redirection below, so it also stops
    // a shipped file that did not decode.
    if (!catalogue.not_utf8_file.isEmpty() && QFileInfo(catalogue.not_utf8_file) == QFileInfo(path)) {
        tell(environment, QStringLiteral("The translation file %1 could not be read as UTF-8 text, so it is not "
                                         "written over (its letters would be lost). Name a new file to write the "
                                         "template to, or convert the file to UTF-8.")
                              .arg(path));
        return false;
    }
    bool redirected = false;
    if (is_shipped_file(path, environment.program_folder)) {
        if (environment.user_data_folder.isEmpty()) {
            tell(environment, QStringLiteral("The translation file %1 comes with the program and is not written "
                                             "over. Name a file of your own to write the template to.")
                                  .arg(path));
            return false;
        }
        // Only the folder changes: a setting of "Hebrew.po" is written as Hebrew.po in the user's
        // data folder. Keeping the name lets translation_locale still recognise the language.
        path = join_path(environment.user_data_folder, QFileInfo(path).fileName());
        QDir().mkpath(environment.user_data_folder);
        redirected = true;
    }

    const file_save_result saved = save_file_whole(path, format_trans_lines(entries).toUtf8());
    if (!saved) {
        tell(environment, QStringLiteral("The translation file %1 could not be written: %2\r\nThe file as it was "
                                         "before is kept.")
                              .arg(path, saved.error));
        return false;
    }
    // The setting moves only after the save succeeded; after a failure it still names the shipped
    // file, which can be read. From then on ReadTrans takes the user's copy.
    if (redirected)
        SaveTransSetting(environment.user_store, path);
    return true;
}

QLocale translation_locale(const QString& setting, const QLocale& users)
{
    // Only the file name counts, in any case: "po/hebrew.po" gives Hebrew wherever the folder is.
    // An empty setting, or one ending in a separator, has no name and gives the user's locale.
    const QString name = QFileInfo(QDir::fromNativeSeparators(setting.trimmed())).fileName();
    for (const auto& shipped : shipped_translation_files) {
        if (!name.isEmpty() && name.compare(shipped.file_name, Qt::CaseInsensitive) == 0)
            return QLocale(shipped.language);
    }
    return users;
}
