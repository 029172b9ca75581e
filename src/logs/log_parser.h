// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reads the bytes of a CSV log as they come, in pieces of any size, into
// columns. Lines end with CR LF, LF or a lone CR. The date is day, month and
// year, the time hours, minutes and seconds, each with whatever separator the
// writer's locale used; the encoding does not matter (only digits, commas and
// the "???" marker are read). Nothing in the input is fatal: a line without
// a date and time is counted and left out, a field that is no number is
// counted and read as missing, a torn line keeps the values it has whole, and
// two lines glued together (the first one torn anywhere, in its date, its
// time or the header) are read as two. Whatever the input, the work is linear
// in its length and no more than one line (of at most log_most_line_bytes)
// is held: a longer line is counted as unreadable and skipped unread.
#include "logs/log_data.h"

#include <QByteArray>
#include <QByteArrayView>

// A line of the log is some 500 bytes; one longer than this is no line of it.
inline constexpr qsizetype log_most_line_bytes = 64 * 1024;

class log_parser {
public:
    // expected_bytes, when known, lets the columns be sized once. A parser
    // of a later part of a file (at_file_start false) takes no byte order
    // mark. Only the columns asked for are kept; every field is read and
    // counted all the same.
    explicit log_parser(QString name, qint64 expected_bytes = 0, bool at_file_start = true,
                        log_columns columns = all_log_columns());

    void feed(QByteArrayView bytes);
    // Takes the last line (one without a line end) and returns the columns.
    log_data finish();
    // Data lines taken so far.
    std::size_t lines() const { return data_.counts.lines; }

private:
    void take_line(const char* begin, const char* end);
    // One line of a glued pair (or a whole line): a header or a record.
    void take_piece(const char* begin, const char* end);
    // A record starting at begin: date, time, values.
    void take_record(const char* begin, const char* end);
    void reserve_for(std::size_t bytes_of_one_line);

    log_data data_;
    QByteArray pending_;
    qint64 expected_bytes_ = 0;
    bool reserved_ = false;
    bool first_line_ = true;
    bool skipping_long_line_ = false;
};
