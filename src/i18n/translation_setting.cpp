// SPDX-License-Identifier: GPL-3.0-or-later
#include "i18n/translation_setting.h"

#include "base/paths.h"

#include <QSettings>

namespace {

const QString setting_key = QStringLiteral("ZarvikReader/Trans");

} // namespace

QString trim_blanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

QString GetTransSetting(QSettings* store)
{
    if (!store)
        return {};
    return trim_blanks(store->value(setting_key).toString());
}

void SaveTransSetting(QSettings* store, const QString& text)
{
    if (!store)
        return;
    store->setValue(setting_key, trim_blanks(text));
    // Another running copy, or the next start, reads the file.
    store->sync();
}

QString trans_file_path(const QString& setting, const QString& program_folder)
{
    // The colon rule keeps settings made on Windows ("C:\...") working as written.
    if (setting.contains(QLatin1Char(':')) || is_absolute_path(setting))
        return setting;
    return join_path(program_folder, setting);
}
