// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/program_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

// Whether a file can be made there, found by making one. Permission bits
// do not tell: Qt reads no NTFS permissions, so an unzip under Program Files
// would look writable and every save there would fail.
bool accepts_new_files(const QString& folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".zarvik-write-test-XXXXXX")));
    return probe.open();
}

} // namespace

program_folders locate_program_folders(const QString& executable_folder)
{
    const QDir beside(executable_folder);
    const QString installed = QDir::cleanPath(beside.filePath(QStringLiteral("../share/zarvik-reader")));
    const bool portable = beside.exists(QStringLiteral("help")) || !QFileInfo(installed).isDir();
    const QString user_data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (portable && accepts_new_files(executable_folder))
        return {executable_folder, executable_folder, user_data};

    QDir().mkpath(user_data);
    return {portable ? executable_folder : installed, user_data, user_data};
}

QString user_settings_file()
{
#ifdef Q_OS_WIN
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tamsor"), QStringLiteral("ZarvikReader"))
        .fileName();
#else
    // QSettings would name it .ini here; the file has always been .conf.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Tamsor/ZarvikReader.conf"));
#endif
}
