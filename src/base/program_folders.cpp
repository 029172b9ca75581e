#include "base/program_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

program_folders locate_program_folders(const QString& executable_folder)
{
    const QDir beside(executable_folder);
    const QString installed = QDir::cleanPath(beside.filePath(QStringLiteral("../share/zarvik-reader")));
    const bool portable = beside.exists(QStringLiteral("help")) || !QFileInfo(installed).isDir();
    const QString user_data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (portable && QFileInfo(executable_folder).isWritable())
        return {executable_folder, executable_folder, user_data};

    QDir().mkpath(user_data);
    return {portable ? executable_folder : installed, user_data, user_data};
}

QString user_settings_file()
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("Tamsor/ZarvikReader.ini");
#else
    const QString name = QStringLiteral("Tamsor/ZarvikReader.conf");
#endif
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(name);
}
