// SPDX-License-Identifier: GPL-3.0-or-later
// The lines of a translation file: keywords, values, pairs, and writing.
#include "i18n/translation_file_format.h"

#include <QTest>

// Checks the text side of translation files without touching the disk: finding the keyword and
// value of one line, pairing lines into entries, and laying entries out as text. The keyword and
// value tests pin the rules for a single line, the pair tests show how parse_trans_lines applies
// them in sequence, and the last tests feed the output of format_trans_lines back to the parser.
// Declaring the vector as a metatype lets whole entry lists serve as a test data column.
Q_DECLARE_METATYPE(std::vector<trans_entry>)

namespace {

// Turns entries into one string such as [A|a] [B|], so a failed comparison prints the texts
// themselves and order and duplicates count.
QString entries_text(const std::vector<trans_entry>& entries)
{
    QStringList parts;
    for (const auto& e : entries)
        parts << QStringLiteral("[%1|%2]").arg(e.msgid, e.msgstr);
    return parts.join(QLatin1Char(' '));
}

} // namespace

class test_translation_file_format : public QObject {
    Q_OBJECT
private slots:
    // The keyword is what stands before the first quote, less blanks and tabs at its ends. Without
    // a quote there is none.
    void keyword_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("keyword");
        QTest::newRow("against the quote") << "msgid\"Table\"" << "msgid";
        QTest::newRow("blanks before and after") << "   msgstr   \"x\"  " << "msgstr";
        QTest::newRow("tabs before and after") << "\tmsgid\t\"x\"" << "msgid";
        QTest::newRow("tab then blank") << " \t msgid \t\"x\"" << "msgid";
        QTest::newRow("capitals kept") << "MSGID\"x\"" << "MSGID";
        QTest::newRow("no quote") << "msgid Table" << "";
        QTest::newRow("blank line") << "" << "";
        QTest::newRow("apostrophe comment") << "' msgid\"x\"" << "";
        // An apostrophe before the first quote comments out the rest, so the msgid in front of it
        // does not count either; after the quote, as in the next row, it is plain text.
        QTest::newRow("value commented out") << "msgid ' old \"x\"" << "";
        QTest::newRow("apostrophe in the value") << "msgid\"it's\"" << "msgid";
        // A hash starts no comment here. The line is passed over only because "#, msgid" is not
        // equal to msgid.
        QTest::newRow("hash comment") << "#, msgid\"x\"" << "#, msgid";
        QTest::newRow("letters joined") << "msgid_plural\"x\"" << "msgid_plural";
        QTest::newRow("continuation line") << "\"Language: he\\n\"" << "";
        QTest::newRow("quote inside the value") << "msgstr\"a \"b\" c\"" << "msgstr";
    }

    void keyword()
    {
        QFETCH(QString, line);
        QFETCH(QString, keyword);
        QCOMPARE(TransKeyword(line), keyword);
    }

    void keyword_ignores_case_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("is_msgid");
        QTest::newRow("lower") << "msgid\"x\"" << true;
        QTest::newRow("upper") << "MSGID\"x\"" << true;
        QTest::newRow("mixed") << "MsgId \"x\"" << true;
        // The whole keyword is compared, so msgid as a mere beginning does not match.
        QTest::newRow("letters joined") << "msgidx\"x\"" << false;
        QTest::newRow("msgstr") << "msgstr\"x\"" << false;
        QTest::newRow("hash") << "# msgid\"x\"" << false;
    }

    void keyword_ignores_case()
    {
        QFETCH(QString, line);
        QFETCH(bool, is_msgid);
        QCOMPARE(has_trans_keyword(line, QStringLiteral("msgid")), is_msgid);
    }

    void value_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "msgid\"Table\"" << "Table";
        // Blanks at the ends of the value are trimmed even inside the quotes, while tabs there are
        // kept, as a later row shows.
        QTest::newRow("blanks inside the quotes lost") << "msgid\"  Table \"" << "Table";
        QTest::newRow("blanks inside kept") << "msgid\"Active     Power (KW)\"" << "Active     Power (KW)";
        QTest::newRow("tabs inside kept") << "msgid\"\tA\tB\t\"" << "\tA\tB\t";
        QTest::newRow("no closing quote") << "msgid\"Table" << "Table";
        // The value runs from the first quote to the end of the line, less one closing quote: say
        // "hi"" becomes say "hi".
        QTest::newRow("quotes inside") << "msgstr\"say \"hi\"\"" << "say \"hi\"";
        // The line does not end with a quote, so nothing is cut and the inner quote and the note
        // stay in the value.
        QTest::newRow("apostrophe kept") << "msgstr\"it's\" ' note" << "it's\" ' note";
        QTest::newRow("backslash not unescaped") << "msgstr\"a\\nb\\\"\"" << "a\\nb\\\"";
        QTest::newRow("empty") << "msgstr\"\"" << "";
        // The opening quote must not be taken for the closing one as well.
        QTest::newRow("only an opening quote") << "msgstr\"" << "";
        QTest::newRow("no quote") << "msgstr Table" << "";
        // Blanks after the closing quote go first; otherwise the quote would not be last and would
        // stay in the value.
        QTest::newRow("blanks outside the line") << "  msgid \"x\"   " << "x";
        QTest::newRow("hebrew") << "msgstr\"טבלה\"" << "טבלה";
    }

    void value()
    {
        QFETCH(QString, line);
        QFETCH(QString, value);
        QCOMPARE(TransQuoted(line), value);
    }

    void pairs_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("entries");
        // Counted from 1; 0 means that the last line is not a msgid left without a partner.
        QTest::addColumn<int>("unpaired_line");
        QTest::newRow("one pair") << QStringList{"msgid\"Table\"", "msgstr\"T\""} << "[Table|T]" << 0;
        QTest::newRow("pairs among blanks and comments")
            << QStringList{"' comment", "", "msgid\"A\"", "msgstr\"a\"", "", "# note", "msgid \"B\"",
                           "  MSGSTR\t\"b\""}
            << "[A|a] [B|b]" << 0;
        QTest::newRow("msgstr without msgid ignored")
            << QStringList{"msgstr\"lost\"", "msgid\"A\"", "msgstr\"a\""} << "[A|a]" << 0;
        // The line after a msgid is consumed whatever it holds. Here the empty line is taken for
        // A, so the msgstr that follows has no msgid and is ignored.
        QTest::newRow("next line not a msgstr is used up")
            << QStringList{"msgid\"A\"", "", "msgstr\"orphan\"", "msgid\"B\"", "msgstr\"b\""} << "[A|] [B|b]" << 0;
        QTest::newRow("a msgid on the used-up line is lost")
            << QStringList{"msgid\"A\"", "msgid\"B\"", "msgstr\"b\"", "msgid\"C\"", "msgstr\"c\""}
            << "[A|] [C|c]" << 0;
        QTest::newRow("duplicates kept in order")
            << QStringList{"msgid\"A\"", "msgstr\"1\"", "msgid\"A\"", "msgstr\"2\""} << "[A|1] [A|2]" << 0;
        QTest::newRow("po header and continuation lines")
            << QStringList{"msgid \"\"", "msgstr \"\"", "\"Content-Type: text/plain; charset=UTF-8\\n\"",
                           "\"Language: he\\n\"", "", "msgid \"Table\"", "msgstr \"T\""}
            << "[|] [Table|T]" << 0;
        // Neither joined keyword matches: the first pair is skipped whole, and B keeps an empty
        // translation.
        QTest::newRow("joined keyword is no msgid")
            << QStringList{"msgidx\"A\"", "msgstr\"a\"", "msgid\"B\"", "msgstrx\"b\""} << "[B|]" << 0;
        QTest::newRow("last line a msgid")
            << QStringList{"msgid\"A\"", "msgstr\"a\"", "", "msgid\"B\""} << "[A|a] [B|]" << 4;
        QTest::newRow("last line a msgid after a msgid")
            << QStringList{"msgid\"A\"", "msgid\"B\"", "msgid\"C\""} << "[A|] [C|]" << 3;
        QTest::newRow("empty file") << QStringList{} << "" << 0;
    }

    void pairs()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, entries);
        QFETCH(int, unpaired_line);
        const trans_lines_read read = parse_trans_lines(lines);
        QCOMPARE(entries_text(read.entries), entries);
        QCOMPARE(read.unpaired_last_msgid_line, unpaired_line);
    }

    void written_layout()
    {
        const std::vector<trans_entry> entries{{"Table", "טבלה"}, {"-", "-"}};
        // CR LF on every system, with an empty line after each pair, the last one included. No
        // entries give no text at all.
        QCOMPARE(format_trans_lines(entries),
                 QStringLiteral("msgid\"Table\"\r\nmsgstr\"טבלה\"\r\n\r\nmsgid\"-\"\r\nmsgstr\"-\"\r\n\r\n"));
        QCOMPARE(format_trans_lines({}), QString());
    }

    // Holds for texts without blanks at their ends, as those are trimmed on reading.
    void written_pairs_read_back_data()
    {
        QTest::addColumn<std::vector<trans_entry>>("entries");
        QTest::newRow("plain") << std::vector<trans_entry>{{"Table", "T"}, {"List", "List"}};
        // Written as msgid""quoted"" without escaping. Reading removes only the first and the last
        // quote, so the inner ones come back.
        QTest::newRow("quotes") << std::vector<trans_entry>{{"\"quoted\"", "a\"b"}, {"end\"", "\"start"}};
        QTest::newRow("apostrophes and hashes") << std::vector<trans_entry>{{"it's", "'"}, {"#1", "# x"}};
        QTest::newRow("tabs and inner blanks") << std::vector<trans_entry>{{"a\tb", "Real      Energy"}};
        QTest::newRow("empty texts") << std::vector<trans_entry>{{"", ""}, {"x", ""}, {"", "y"}};
        QTest::newRow("duplicates") << std::vector<trans_entry>{{"A", "1"}, {"A", "2"}};
        // The keyword ends at the first quote, so a text that looks like a line of the file stays
        // a value.
        QTest::newRow("keyword-like texts") << std::vector<trans_entry>{{"msgid\"x\"", "msgstr"}};
        QTest::newRow("hebrew") << std::vector<trans_entry>{{"Hebrew", "עברית"}};
    }

    void written_pairs_read_back()
    {
        QFETCH(std::vector<trans_entry>, entries);
        // The text ends with two CR LF, so the split leaves empty strings at the end. The last
        // line is therefore never a msgid, and 0 is expected below.
        const QStringList lines = format_trans_lines(entries).split(QStringLiteral("\r\n"));
        const trans_lines_read read = parse_trans_lines(lines);
        QCOMPARE(entries_text(read.entries), entries_text(entries));
        QCOMPARE(read.unpaired_last_msgid_line, 0);
    }
};

QTEST_GUILESS_MAIN(test_translation_file_format)
#include "test_translation_file_format.moc"
