#include "i18n/translation_catalogue.h"

#include "base/text_file.h"
#include "i18n/translation_setting.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

const QString read_source = QStringLiteral("mdlTransEx2 ! ReadTrans");
const QString write_source = QStringLiteral("mdlTransEx2 ! WriteTrans");

} // namespace

QString trans_error_text(const QString& source, const QString& description)
{
    return source + QStringLiteral("\r\n") + description + QStringLiteral("\r\n0");
}

void ReportTransError(const trans_environment& environment, const QString& source, const QString& description)
{
    if (environment.report)
        environment.report(trans_error_text(source, description));
}

void ClearTrans(translation_catalogue& catalogue)
{
    catalogue.TransTable.clear();
    catalogue.TransLoaded = true;
}

void ReadTrans(translation_catalogue& catalogue, const trans_environment& environment)
{
    const QString setting = GetTransSetting(environment.user_store);
    const QString path = trans_file_path(setting, environment.program_folder);
    ClearTrans(catalogue);
    if (setting.isEmpty() || !QFileInfo::exists(path))
        return;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ReportTransError(environment, read_source,
                         QStringLiteral("The translation file %1 could not be opened: %2").arg(path, file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        ReportTransError(environment, read_source,
                         QStringLiteral("The translation file %1 could not be read: %2").arg(path, file.errorString()));
        return;
    }
    file.close();

    trans_lines_read read = parse_trans_lines(split_lines(decode_text(bytes)));
    catalogue.TransTable = std::move(read.entries);
    if (read.unpaired_last_msgid_line > 0)
        ReportTransError(environment, read_source,
                         QStringLiteral("The translation file %1 ends with a msgid line (line %2) without a msgstr "
                                        "line after it; that text is left untranslated.")
                             .arg(path)
                             .arg(read.unpaired_last_msgid_line));
}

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

bool WriteTrans(translation_catalogue& catalogue, const trans_environment& environment)
{
    const QString setting = GetTransSetting(environment.user_store);
    if (setting.isEmpty())
        return true;
    const QString path = trans_file_path(setting, environment.program_folder);
    if (!catalogue.TransLoaded)
        ClearTrans(catalogue);

    // Written beside the file and renamed over it: a failure leaves the old
    // file as it was.
    QSaveFile file(path);
    const QByteArray bytes = encode_text(format_trans_lines(catalogue.TransTable));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        ReportTransError(environment, write_source,
                         QStringLiteral("The translation file %1 could not be written: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}
