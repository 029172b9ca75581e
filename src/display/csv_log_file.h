// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Appending to a CSV log file: opened, written and closed in one call.
#include <QString>

struct csv_append_result {
    bool written = false;
    // The file was missing or empty: the header went in first.
    bool started_new_file = false;
    // The file's last line had lost its end (a crash or power cut mid-line):
    // a CR LF went in first, so that the new line starts on a line of its own.
    bool ended_torn_line = false;
    // Why nothing (or not all) was written, in the system's words.
    QString error;
};

// Appends the data line, ended by CR LF, to the file at path; a file that
// does not exist yet is created, and one that is empty gets the header line
// first; a last line without its line end is ended before. What is
// written goes in whole or not at all: after a failed write the file is cut
// back to its earlier length, and a file the write created is removed.
csv_append_result append_csv_log_line(const QString& path, const QString& header, const QString& line);
