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
    // The Windows installer's folder takes files when it is the user's own,
    // yet the uninstaller removes it: the data stay with the user.
    const bool installed_here = beside.exists(QString::fromLatin1(installed_marker_file));
    if (portable && !installed_here && accepts_new_files(executable_folder))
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

namespace {

// Where a state folder is when it has moved and the move was not made yet.
QString state_folder_in_use(const QString& former, const QString& current)
{
    return !former.isEmpty() && !QFileInfo::exists(current) && QFileInfo(former).isDir() ? former : current;
}

} // namespace

QString intended_logger_state_folder()
{
    const QString state = qEnvironmentVariable("STATE_DIRECTORY");
    if (!state.isEmpty())
        return state.split(u':').first();
#ifdef Q_OS_WIN
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Tamsor/zarvik-logger"));
#else
    QString home_state = qEnvironmentVariable("XDG_STATE_HOME");
    if (home_state.isEmpty())
        home_state = QDir::home().filePath(QStringLiteral(".local/state"));
    return QDir(home_state).filePath(QStringLiteral("zarvik-logger"));
#endif
}

QString logger_state_folder()
{
    return state_folder_in_use(former_logger_state_folder(), intended_logger_state_folder());
}

QString former_logger_state_folder()
{
#ifdef Q_OS_WIN
    if (!qEnvironmentVariableIsEmpty("STATE_DIRECTORY"))
        return {};
    return QDir::home().filePath(QStringLiteral(".local/state/zarvik-logger"));
#else
    return {};
#endif
}

state_folder_choice move_former_state_folder(const QString& former, const QString& current)
{
    if (state_folder_in_use(former, current) == current)
        return {current, {}};
    const QString shown_former = QDir::toNativeSeparators(former);
    const QString shown_current = QDir::toNativeSeparators(current);
    // One rename: the queue's segments arrive together or stay where they were.
    if (QDir().mkpath(QFileInfo(current).absolutePath()) && QDir().rename(former, current))
        return {current, QStringLiteral("moved the logger's state from %1 to %2").arg(shown_former, shown_current)};
    return {former, QStringLiteral("could not move the logger's state from %1 to %2; it stays where it is")
                        .arg(shown_former, shown_current)};
}
