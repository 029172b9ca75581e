// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// One pair of the catalogue: a caption and what to show instead.
struct trans_entry {
    QString msgid;
    QString msgstr;

    friend bool operator==(const trans_entry&, const trans_entry&) = default;
};

// The keyword of a line: the text before the first double quote, an
// apostrophe starting a comment, tabs counted as blanks. Empty when the line
// has no quote.
QString TransKeyword(const QString& line);

// The value of a line: everything after the first double quote, without one
// closing quote and without the blanks at the ends. Nothing is unescaped.
QString TransQuoted(const QString& line);

// Keywords compare without regard to case.
bool has_trans_keyword(const QString& line, const QString& keyword);

// The pairs of a translation file's lines. A msgid line takes the next line
// as its msgstr line; when that is no msgstr line, the entry's msgstr stays
// empty and the line is used up all the same.
struct trans_lines_read {
    std::vector<trans_entry> entries;
    // The 1-based number of a last line that is a msgid line; 0 when none.
    int unpaired_last_msgid_line = 0;
};
trans_lines_read parse_trans_lines(const QStringList& lines);

// Three lines per entry: msgid"…", msgstr"…", an empty line; CR LF each.
QString format_trans_lines(const std::vector<trans_entry>& entries);
