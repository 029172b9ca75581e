// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A named pipe in the file system, which a reader would wait on for ever.
// Windows has none (its pipes live outside the file system): the cases skip there.
#include <QString>

#ifdef Q_OS_WIN
inline constexpr bool named_pipes_in_files = false;
inline bool make_named_pipe(const QString&) { return false; }
#else
#include <sys/stat.h>
inline constexpr bool named_pipes_in_files = true;
inline bool make_named_pipe(const QString& path)
{
    return ::mkfifo(path.toLocal8Bit().constData(), 0600) == 0;
}
#endif
