// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Text files of the program: UTF-8 on Linux, the system code page on Windows.
QString decode_text(const QByteArray& bytes);
QByteArray encode_text(const QString& text);

// Windows-1252, the 8-bit text of a Windows PC. The five bytes it leaves
// undefined stand for U+0081 and the like, so that every byte comes back as
// it was; a character it cannot hold is written as '?'.
QString decode_windows_1252(const QByteArray& bytes);
QByteArray encode_windows_1252(const QString& text);
// True when every character of text has a Windows-1252 byte.
bool fits_windows_1252(const QString& text);

// An 8-bit code page of Windows, as a pair of conversions (injected, so that
// the rules below are tested on any system). encode writes a character the
// page lacks as some other byte ('?'), never as a look-alike.
struct code_page {
    std::function<QByteArray(const QString&)> encode;
    std::function<QString(const QByteArray&)> decode;
};
// True when text comes back whole from its bytes in the page.
bool fits_code_page(const QString& text, const code_page& page);
// A settings file of Windows: strict UTF-8 first, the code page after (which
// takes every byte, so it cannot tell UTF-8 from 8-bit text).
QString decode_code_page_file(const QByteArray& bytes, const code_page& page);
// The bytes of text in the code page when they read back as the same text
// (decode_code_page_file), else UTF-8 without a BOM: nothing the user typed
// is changed into a look-alike or a '?'.
QByteArray encode_code_page_file(const QString& text, const code_page& page);
#ifdef Q_OS_WIN
// The system's ANSI code page (GetACP): Windows-1252 in the West, 1250 in
// Central Europe, and so on.
code_page windows_ansi_code_page();
#endif
// A settings file's text: by the rules above in the ANSI code page on
// Windows, UTF-8 elsewhere.
QByteArray encode_settings_text(const QString& text);

// How a file that is read and written back was encoded: in the program's own
// text encoding, or in 8-bit Windows-1252 where the bytes were not valid in it.
enum class text_encoding { program, windows_1252 };
struct text_with_encoding {
    QString text;
    text_encoding encoding = text_encoding::program;
};
// On Windows by decode_code_page_file (the encoding is always the program's).
text_with_encoding decode_text_detected(const QByteArray& bytes);

// The text and whether the bytes were valid in the program's encoding
// (false: some bytes were replaced by U+FFFD).
struct decoded_text {
    QString text;
    bool valid = true;
};
decoded_text decode_text_checked(const QByteArray& bytes);
// The same for a file that is UTF-8 on every system (translation files: the
// shipped Hebrew.po is, and no 8-bit code page of Windows holds Hebrew and
// Latin text at once).
decoded_text decode_utf8_checked(const QByteArray& bytes);

// The bytes of a file, read only when it is a regular file (not a pipe or a
// device, which could block or never end) of at most max_bytes.
struct file_read_result {
    bool read = false;
    QByteArray bytes;
    // Why it was not read, for a message.
    QString error;
    // The file exists but is larger than max_bytes.
    bool too_large = false;
};
file_read_result read_regular_file(const QString& path, qint64 max_bytes);

// Lines ended by CR LF, LF or a lone CR. The line end after the last line
// does not make an extra empty line.
QStringList split_lines(const QString& text);

inline constexpr char line_end[] = "\r\n";
