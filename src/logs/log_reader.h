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

// Takes the lines of a file as they are read, part after part in the
// file's order (on the reading's thread); read_share is how much of the file
// the lines up to the end of this part cover (0 to 1).
using log_part_taker = std::function<void(log_data&& lines, double read_share)>;

// Takes the newest lines ahead of their turn: the last part of a file read
// in parts, as soon as it is read (it comes again in its turn).
using log_newest_taker = std::function<void(const log_data& lines)>;

// A file that gave no line of a log in this many bytes is read no further:
// it is no log (an image, an archive, a device's zeros).
inline constexpr qint64 log_give_up_bytes = 4 * 1024 * 1024;

// The data is named after the file (its name without ".csv"). Only a
// regular file is read.
// A long file is read in parts side by side, a core to each, and comes out
// as one reading of it would.
// columns: those kept (see log_parser).
// With take_part the lines go to it as they are read (the parts joined with
// append_log_lines, then mark_log_gaps, give the data), and the result's data
// has none: a window can show the first part while the others are read.
// With take_newest as well, the last part is read first and told to it.
log_read_result read_log_file(const QString& path, const log_read_progress& progress = {},
                              log_columns columns = all_log_columns(), const log_part_taker& take_part = {},
                              const log_newest_taker& take_newest = {});
// The same in as many parts as asked, however short the file.
log_read_result read_log_file_in_parts(const QString& path, int parts, const log_read_progress& progress = {},
                                       log_columns columns = all_log_columns(),
                                       const log_part_taker& take_part = {},
                                       const log_newest_taker& take_newest = {});

// Adds a part handed to a log_part_taker to the lines taken before it, room
// made at the first part for as many lines as its share of the file promises.
void join_log_part(log_data& into, log_data&& part, double read_share);

// What the threads of a reading in parts freed goes back to the system
// (glibc keeps it for those threads otherwise): call it once their lines
// have been let go of.
void give_back_freed_memory();

// A log's name for the axis and the read-out: the file name without ".csv".
QString log_name_of(const QString& path);
