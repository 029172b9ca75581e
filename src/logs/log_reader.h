// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading a log file from disk in pieces, telling the progress on the way.
#include "logs/log_data.h"

#include <QByteArray>
#include <QString>

#include <functional>

struct log_read_result {
    log_data data;
    bool cancelled = false;
    // Why the file could not be read, in the system's words; empty when it was.
    QString error;
    // How far it was read, and its first bytes: where following it goes on.
    qint64 bytes_read = 0;
    QByteArray first_bytes;
    // What was read ends inside a line: one being written, or cut.
    bool ends_inside_a_line = false;
};

// Called after each piece with the bytes read so far and the file's size;
// false cancels the reading.
using log_read_progress = std::function<bool(qint64 done, qint64 total)>;

// A file that gave no line of a log in this many bytes is read no further:
// it is no log (an image, an archive, a device's zeros).
inline constexpr qint64 log_give_up_bytes = 4 * 1024 * 1024;

// The data is named after the file (its name without ".csv"). Only a
// regular file is read.
// A long file is read in parts side by side, one a core, and comes out as
// one reading of it would.
// columns: those kept (see log_parser).
log_read_result read_log_file(const QString& path, const log_read_progress& progress = {},
                              log_columns columns = all_log_columns());
// The same in as many parts as asked, however short the file.
log_read_result read_log_file_in_parts(const QString& path, int parts, const log_read_progress& progress = {},
                                       log_columns columns = all_log_columns());

// A log's name for the axis and the read-out: the file name without ".csv".
QString log_name_of(const QString& path);
