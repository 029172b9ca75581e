/*
 * Decides which folder the program's shipped files are read from and which one takes the user's
 * data: a portable copy in a writable folder uses that one folder for both.
 */
#include "app/program_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

program_folders locate_program_folders(const QString& executable_folder)
{
    const QDir beside(executable_folder);
    const QString installed = QDir::cleanPath(beside.filePath(QStringLiteral("../share/zarvik-reader")));
    // With no installed share folder, the executable's own folder counts as portable.
    const bool portable = beside.exists(QStringLiteral("help")) || !QFileInfo(installed).isDir();
    if (portable && QFileInfo(executable_folder).isWritable())
        return {executable_folder, executable_folder};

    QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return {portable ? executable_folder : installed, data};
}
