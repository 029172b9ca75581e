// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Appending to a CSV log file.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

class deferred_sync;

struct csv_append_result {
    bool written = false;
    // The file was missing, empty or held only the start of the header
    // (a power cut): the header went in first.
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
// The file is opened, written, synced and closed in this one call.
csv_append_result append_csv_log_line(const QString& path, const QString& header, const QString& line);

// The same appending to one file, line after line, for a writer of many
// lines a second: the file stays open between lines where the system lets
// others rename and delete an open file (not on Windows). Before each line
// one look at the path tells whether the file there is still the one open,
// at the length this appender left it; when another program has removed,
// replaced, cut or added to it, it is opened again as a new file would be
// (header, torn line) and nothing is written into a file that is gone.
//
// Each line is on the disk when append() returns, or, with a deferred_sync,
// at its next sync (within a second, whether the file is still open or not).
class csv_log_appender {
public:
    // keep_open false: opened and closed for every line, as append_csv_log_line.
    // later: syncs the lines once a second for many files; nothing, or one
    // not available here: every line is synced as it is written.
    csv_log_appender(QString path, bool keep_open, deferred_sync* later = nullptr);
    csv_log_appender(const csv_log_appender&) = delete;
    csv_log_appender& operator=(const csv_log_appender&) = delete;

    csv_append_result append(const QString& header, const QString& line);

    const QString& path() const { return path_; }
    bool is_open() const { return file_.isOpen(); }

    // Whether this system lets a file that is open be renamed and deleted.
    static bool system_keeps_files_open();

    // Which file it is, and how long.
    struct file_identity {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        bool operator==(const file_identity&) const = default;
    };

private:
    // The file at the path now, when there is one that can be told apart.
    std::optional<file_identity> identity_at_path() const;
    std::optional<file_identity> identity_of_open_file() const;
    csv_append_result open_and_append(const QString& header, const QString& line);
    bool open_file(QString& error);
    // After a whole write: on the disk now, or at the next deferred sync.
    void after_write(bool made_the_file);
    void close();

    QString path_;
    QByteArray native_path_;
    bool keep_open_;
    deferred_sync* later_;
    QFile file_;
    file_identity open_identity_;
};
