// SPDX-License-Identifier: GPL-3.0-or-later
#include "i18n/translation_file_format.h"

#include "base/text_file.h"
#include "i18n/translation_setting.h"

namespace {

const QString msgid_keyword = QStringLiteral("msgid");
const QString msgstr_keyword = QStringLiteral("msgstr");

} // namespace

QString TransKeyword(const QString& line)
{
    QString text = trim_blanks(line);
    const qsizetype apostrophe = text.indexOf(QLatin1Char('\''));
    // The comment is cut before the quote is looked for. In ' msgid "a" the quote goes with it and
    // the line has no keyword, while in msgid "don't" the cut falls behind the first quote and the
    // keyword survives.
    if (apostrophe >= 0)
        text.truncate(apostrophe);
    const qsizetype quote = text.indexOf(QLatin1Char('"'));
    if (quote < 0)
        return {};
    text.truncate(quote);
    // trim_blanks drops spaces only, so a tab between keyword and quote must become a space first.
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return trim_blanks(text);
}

QString TransQuoted(const QString& line)
{
    const QString text = trim_blanks(line);
    const qsizetype quote = text.indexOf(QLatin1Char('"'));
    if (quote < 0)
        return {};
    QString value = text.mid(quote + 1);
    // Only one quote is dropped, so quotes inside a value survive: msgid "say "no"" gives say
    // "no".
    if (value.endsWith(QLatin1Char('"')))
        value.chop(1);
    return trim_blanks(value);
}

bool has_trans_keyword(const QString& line, const QString& keyword)
{
    return TransKeyword(line).compare(keyword, Qt::CaseInsensitive) == 0;
}

trans_lines_read parse_trans_lines(const QStringList& lines)
{
    trans_lines_read read;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!has_trans_keyword(lines.at(i), msgid_keyword))
            continue;
        trans_entry entry{TransQuoted(lines.at(i)), QString()};
        if (i + 1 >= lines.size()) {
            read.entries.push_back(entry);
            // The index counts from 0 and the reported line from 1: a msgid as the last of five
            // lines has i = 4 and is reported as 5.
            read.unpaired_last_msgid_line = static_cast<int>(i + 1);
            break;
        }
        // For the lines msgid "A", msgid "B", msgstr "C" this yields A with an empty msgstr; B is
        // used up and C is passed over.
        ++i;
        if (has_trans_keyword(lines.at(i), msgstr_keyword))
            entry.msgstr = TransQuoted(lines.at(i));
        read.entries.push_back(entry);
    }
    return read;
}

QString format_trans_lines(const std::vector<trans_entry>& entries)
{
    const QString end = QString::fromLatin1(line_end);
    QString text;
    for (const auto& entry : entries) {
        // Nothing is escaped, which matches TransQuoted: it reads from the first quote and drops
        // one at the end. The keyword needs no space before the quote.
        text += QStringLiteral("msgid\"") + entry.msgid + QLatin1Char('"') + end;
        text += QStringLiteral("msgstr\"") + entry.msgstr + QLatin1Char('"') + end;
        // The empty line has no quote, hence no keyword, and parse_trans_lines skips it.
        text += end;
    }
    return text;
}
