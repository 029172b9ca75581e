// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/text_file.h"

#include <QTest>

#include <map>

using namespace Qt::StringLiterals;

namespace {

code_page windows_1252()
{
    return {encode_windows_1252, decode_windows_1252};
}

// The letters of Windows-1250 these cases use, on top of Latin-1 (where
// 1250 agrees with it for ó and ä): enough to show that the page of the
// system decides, not a fixed one.
code_page central_european()
{
    static const std::map<char16_t, char> own{{u'Ł', '\xA3'}, {u'ź', '\x9F'}, {u'ł', '\xB3'}};
    code_page page;
    page.encode = [](const QString& text) {
        QByteArray bytes;
        for (QChar c : text) {
            if (const auto found = own.find(c.unicode()); found != own.end())
                bytes += found->second;
            else
                bytes += c.unicode() < 0x100 && c.unicode() != 0xA3 && c.unicode() != 0x9F && c.unicode() != 0xB3
                    ? static_cast<char>(c.unicode())
                    : '?';
        }
        return bytes;
    };
    page.decode = [](const QByteArray& bytes) {
        QString text;
        for (char byte : bytes) {
            QChar c(static_cast<unsigned char>(byte));
            for (const auto& [letter, code] : own) {
                if (code == byte)
                    c = QChar(letter);
            }
            text += c;
        }
        return text;
    };
    return page;
}

// A best-fit page: what Windows' own conversion does unasked (Ł as L).
code_page best_fit()
{
    code_page page = windows_1252();
    page.encode = [](QString text) { return encode_windows_1252(text.replace(u'Ł', u'L').replace(u'ź', u'z')); };
    return page;
}

} // namespace

// meters.txt on Windows: the code page where the text survives it, UTF-8
// where it would not.
class test_text_file : public QObject {
    Q_OBJECT
private slots:
    void settings_text_goes_into_the_code_page_only_when_it_comes_back_whole_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<bool>("in_code_page");
        const QString lodz = u"log file name, C:\\Messgeräte Werkzeug\\Łódź Logs\r\n"_s;
        QTest::newRow("ASCII") << 1252 << u"IDP, Sug, Desc\r\n"_s << true << true;
        QTest::newRow("Western letters, Western page") << 1252 << u"5,  0, Zähler Süd\r\n"_s << true << true;
        QTest::newRow("Polish letters, Western page") << 1252 << lodz << false << false;
        QTest::newRow("Polish letters, Central European page") << 1250 << lodz << true << true;
        QTest::newRow("best fit would make Lodz of it") << 0 << lodz << false << false;
        // Its bytes C3 A4 would read back as UTF-8 "ä".
        QTest::newRow("8-bit text that is valid UTF-8") << 1252 << u"7-Ã¤\r\n"_s << true << false;
        QTest::newRow("Hebrew, Western page") << 1252 << u"5,  0, מונה\r\n"_s << false << false;
    }
    void settings_text_goes_into_the_code_page_only_when_it_comes_back_whole()
    {
        QFETCH(int, page);
        QFETCH(QString, text);
        QFETCH(bool, fits);
        QFETCH(bool, in_code_page);
        const code_page codec = page == 1252 ? windows_1252() : page == 1250 ? central_european() : best_fit();
        QCOMPARE(fits_code_page(text, codec), fits);
        const QByteArray bytes = encode_code_page_file(text, codec);
        QCOMPARE(bytes, in_code_page ? codec.encode(text) : text.toUtf8());
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        // Whatever was chosen reads back as the text written.
        QCOMPARE(decode_code_page_file(bytes, codec), text);
    }

    void reading_tries_strict_utf8_first_then_the_code_page()
    {
        const code_page codec = windows_1252();
        QCOMPARE(decode_code_page_file("Z\xe4hler S\xfc"
                                       "d",
                                       codec),
                 u"Zähler Süd"_s);
        QCOMPARE(decode_code_page_file(u"Łódź"_s.toUtf8(), codec), u"Łódź"_s);
        // One stray 8-bit byte makes the whole file 8-bit, not UTF-8 with a
        // replacement character, also at the very end (a cut sequence).
        QCOMPARE(decode_code_page_file(u"Łódź "_s.toUtf8() + "\xe4", codec),
                 decode_windows_1252(u"Łódź "_s.toUtf8() + "\xe4"));
        QCOMPARE(decode_code_page_file("\xa3\xf3"
                                       "d\x9f",
                                       central_european()),
                 u"Łódź"_s);
    }
};

QTEST_GUILESS_MAIN(test_text_file)
#include "test_text_file.moc"
