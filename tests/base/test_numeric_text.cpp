// SPDX-License-Identifier: GPL-3.0-or-later
// The numeric-text rule every box and file field is read with.
#include "base/ipv4_text.h"
#include "base/numeric_text.h"
#include "base/text_file.h"

#include <QTest>

// Checks three readers of text against tables: numbers, IPv4 addresses and line ends. Qt Test runs
// each function that has a twin ending in _data once per row of that twin's table, and QFETCH
// takes the row's values by column name. The rows share no state, so they can be added or
// reordered freely. Refusal is tested as much as acceptance, since a reader that guesses would
// turn a mistyped field into a wrong value.
class test_numeric_text : public QObject {
    Q_OBJECT
private slots:
    void numeric_texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("whole");   // rounded down
        QTest::addColumn<int>("nearest"); // halves to even
        QTest::newRow("integer") << "12" << true << 12.0 << 12 << 12;
        QTest::newRow("blanks and sign") << "  -3 " << true << -3.0 << -3 << -3;
        QTest::newRow("fraction") << "12.7" << true << 12.7 << 12 << 13;
        // Rounding down goes towards minus infinity, so the whole part of -0.5 is -1, where
        // cutting off the fraction would give 0.
        QTest::newRow("negative fraction") << "-0.5" << true << -0.5 << -1 << 0;
        // 2.5 lies midway between 2 and 3 and goes to the even 2; rounding halves away from zero
        // would give 3.
        QTest::newRow("half to even") << "2.5" << true << 2.5 << 2 << 2;
        QTest::newRow("leading point") << ".5" << true << 0.5 << 0 << 0;
        QTest::newRow("trailing point") << "5." << true << 5.0 << 5 << 5;
        QTest::newRow("exponent") << "1.5e2" << true << 150.0 << 150 << 150;
        QTest::newRow("tab") << "\t7" << true << 7.0 << 7 << 7;
        QTest::newRow("empty") << "" << false << 0.0 << 0 << 0;
        QTest::newRow("blank") << "  " << false << 0.0 << 0 << 0;
        QTest::newRow("two points") << "1.2.3" << false << 0.0 << 0 << 0;
        QTest::newRow("letters") << "12a" << false << 0.0 << 0 << 0;
        QTest::newRow("inner blank") << "1 2" << false << 0.0 << 0 << 0;
        QTest::newRow("lone sign") << "-" << false << 0.0 << 0 << 0;
        QTest::newRow("hex") << "0x10" << false << 0.0 << 0 << 0;
        // Beyond the range of a double: refused, not read as infinity.
        QTest::newRow("infinite") << "1e999" << false << 0.0 << 0 << 0;
        // A tab in front is accepted above, yet a line break at the end is not.
        QTest::newRow("line break at the end") << "0.\n" << false << 0.0 << 0 << 0;
        // Underflow is no refusal: the value becomes zero first, so its whole part is 0 and not
        // the -1 that rounding down the written number would give.
        QTest::newRow("too small for a double") << "-1e-400" << true << 0.0 << 0 << 0;
        QTest::newRow("smallest double") << "4.9e-324" << true << 4.9e-324 << 0 << 0;
    }

    void numeric_texts()
    {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QFETCH(double, value);
        QFETCH(int, whole);
        QFETCH(int, nearest);
        QCOMPARE(is_numeric(text), numeric);
        // A refused text must give no integer at all. The zeros in its row are fillers, and the
        // return keeps the empty results from being dereferenced below.
        if (!numeric) {
            QVERIFY(!numeric_whole_part(text));
            QVERIFY(!numeric_nearest_int(text));
            return;
        }
        QCOMPARE(*numeric_value(text), value);
        QCOMPARE(*numeric_whole_part(text), whole);
        QCOMPARE(*numeric_nearest_int(text), nearest);
    }

    // A text can be numeric and still have no int: 1e30 fits a double, and both integer readers
    // must come back empty instead of overflowing.
    void too_large_for_an_int()
    {
        QVERIFY(is_numeric(QStringLiteral("1e30")));
        QVERIFY(!numeric_whole_part(QStringLiteral("1e30")));
        QVERIFY(!numeric_nearest_int(QStringLiteral("-1e30")));
    }

    void lan_addresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address"); // empty: refused
        QTest::newRow("plain") << "10.0.0.7" << "10.0.0.7";
        QTest::newRow("blanks trimmed") << "  10.0.0.7 " << "10.0.0.7";
        QTest::newRow("a tab") << "\t192.168.1.20" << "192.168.1.20";
        // A leading zero does not mean octal: 010 is 10 here, not 8.
        QTest::newRow("leading zeros are decimal") << "010.000.0.07" << "10.0.0.7";
        QTest::newRow("the ends of the range") << "0.0.0.0" << "0.0.0.0";
        QTest::newRow("broadcast") << "255.255.255.255" << "255.255.255.255";
        QTest::newRow("three parts") << "192.168.1" << "";
        QTest::newRow("a part of 16 bits") << "127.0.18030" << "";
        QTest::newRow("hexadecimal") << "0x7f.0.70.111" << "";
        // As one 32-bit number this would be 127.0.0.1.
        QTest::newRow("one number") << "2130706433" << "";
        QTest::newRow("above 255") << "10.0.0.256" << "";
        QTest::newRow("five parts") << "10.0.0.7.1" << "";
        QTest::newRow("a dot at the end") << "10.0.0.7." << "";
        QTest::newRow("an empty part") << "10..0.7" << "";
        QTest::newRow("a sign") << "10.0.0.+7" << "";
        QTest::newRow("a blank inside") << "10.0. 0.7" << "";
        QTest::newRow("a port") << "10.0.0.7:28674" << "";
        QTest::newRow("a name") << "roof.lan" << "";
        // Unicode counts these as decimal digits, so a check with QChar::isDigit would let them
        // through.
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\u0661\u0660.0.0.7") << "";
        QTest::newRow("empty") << "" << "";
    }

    void lan_addresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, address);
        // A refusal becomes an empty string here, which is how the table writes it.
        QCOMPARE(strict_ipv4_text(text).value_or(QString()), address);
    }

    void line_ends_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // An end closes its line and opens no new one, so two ends give two lines, not a third
        // empty one. CR LF counts as a single end.
        QTest::newRow("CR LF") << "a\r\nb\r\n" << QStringList{"a", "b"};
        QTest::newRow("LF") << "a\nb\n" << QStringList{"a", "b"};
        QTest::newRow("lone CR") << "a\rb\r" << QStringList{"a", "b"};
        QTest::newRow("no end on the last line") << "a\r\nb" << QStringList{"a", "b"};
        QTest::newRow("empty lines kept") << "a\r\n\r\nb\r\n" << QStringList{"a", "", "b"};
        QTest::newRow("mixed") << "a\rb\nc\r\nd" << QStringList{"a", "b", "c", "d"};
    }

    void line_ends()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(split_lines(text), lines);
    }
};

QTEST_GUILESS_MAIN(test_numeric_text)
#include "test_numeric_text.moc"
