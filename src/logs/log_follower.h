// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Follows a log file that is being written: what was appended since the last
// look, in whole lines. A file moved away (logrotate) or replaced is told by
// its first bytes, one cut shorter by its size: both are to be read again
// from the start by their path.
#include <QByteArray>
#include <QString>

struct log_growth {
    enum class kind {
        same,     // nothing new (or only part of a line)
        grew,     // lines holds the new whole lines
        replaced, // another file, or cut shorter: read it again
        gone,     // nothing at the path now (moved away): look again later
    };
    kind what = kind::same;
    QByteArray lines;
};

class log_follower {
public:
    // read_to: how many bytes of the file have been read; start: its first
    // bytes; inside_a_line: the reading ended inside a line, which was taken
    // as torn: when the file grows, it is to be read again.
    log_follower(QString path, qint64 read_to, QByteArray start, bool inside_a_line = false);

    log_growth look();

    // What one look reads at most; the rest comes with the next.
    static constexpr qint64 most_bytes_a_look = 16 * 1024 * 1024;
    // The bytes that tell the file apart from another at its path.
    static constexpr qsizetype start_bytes = 1024;

private:
    QString path_;
    qint64 read_to_;
    QByteArray start_;
    bool inside_a_line_;
};
