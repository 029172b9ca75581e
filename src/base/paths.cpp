/*
 * Joining adds a separator only where the folder does not already end in one, so an empty folder
 * gives "/name" on Linux.
 */
#include "base/paths.h"

#include <QDir>

QString join_path(const QString& folder, const QString& name)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator()))
        return folder + name;
    return folder + QDir::separator() + name;
}

bool is_absolute_path(const QString& path)
{
#ifdef Q_OS_WIN
    return path.size() >= 2 && path.at(1) == QLatin1Char(':');
#else
    return path.startsWith(QLatin1Char('/'));
#endif
}
