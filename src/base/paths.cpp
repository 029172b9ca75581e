// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/paths.h"

#include <QDir>

QString join_path(const QString& folder, const QString& name)
{
    const QString joined = folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator())
        ? folder + name
        : folder + QDir::separator() + name;
    // One form for the whole path, the system's (C:\Users\...\meters.txt on
    // Windows, where Qt's folders come with forward slashes).
    return QDir::toNativeSeparators(joined);
}

bool is_absolute_path(const QString& path)
{
#ifdef Q_OS_WIN
    return path.size() >= 2 && path.at(1) == QLatin1Char(':');
#else
    return path.startsWith(QLatin1Char('/'));
#endif
}
