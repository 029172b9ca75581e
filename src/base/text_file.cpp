// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/text_file.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <optional>

namespace {

// Decoding and encoding both ask here, so that text written by the program reads back the same.
QStringConverter::Encoding file_encoding()
{
#ifdef Q_OS_WIN
    return QStringConverter::System;
#else
    return QStringConverter::Utf8;
#endif
}

// Bytes 0x80 to 0x9F; the rest of Windows-1252 is Latin-1.
constexpr char16_t windows_1252_high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QString decode_windows_1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes.at(i));
        // Byte 0x80 becomes U+20AC through the table, while 0xE9 lies outside it and stays U+00E9.
        text[i] = QChar(byte >= 0x80 && byte < 0xA0 ? windows_1252_high[byte - 0x80] : char16_t{byte});
    }
    return text;
}

namespace {

// The Windows-1252 byte of a character, or nothing.
std::optional<char> windows_1252_byte(char16_t c)
{
    // Characters U+0080 to U+009F are not passed straight through: U+0081 is found in the table
    // and fits, U+0085 is not and gives nothing.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int k = 0; k < 32; ++k) {
        if (windows_1252_high[k] == c)
            return static_cast<char>(0x80 + k);
    }
    return std::nullopt;
}

} // namespace

QByteArray encode_windows_1252(const QString& text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    // Works on UTF-16 units, so a character outside the basic plane, stored as two units, becomes
    // two question marks.
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = windows_1252_byte(text.at(i).unicode()).value_or('?');
    return bytes;
}

bool fits_windows_1252(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return windows_1252_byte(c.unicode()).has_value(); });
}

bool fits_code_page(const QString& text, const code_page& page)
{
    return page.decode(page.encode(text)) == text;
}

QString decode_code_page_file(const QByteArray& bytes, const code_page& page)
{
    decoded_text utf8 = decode_utf8_checked(bytes);
    return utf8.valid ? std::move(utf8.text) : page.decode(bytes);
}

QByteArray encode_code_page_file(const QString& text, const code_page& page)
{
    // Compared after the reading rule: 8-bit text whose bytes happen to be
    // valid UTF-8 ("Ã¤" in Windows-1252) would come back as other text.
    QByteArray bytes = page.encode(text);
    if (decode_code_page_file(bytes, page) == text)
        return bytes;
    return text.toUtf8();
}


QByteArray encode_settings_text(const QString& text)
{
#ifdef Q_OS_WIN
    return encode_code_page_file(text, windows_ansi_code_page());
#else
    return encode_text(text);
#endif
}

text_with_encoding decode_text_detected(const QByteArray& bytes)
{
#ifdef Q_OS_WIN
    // Its own rule there: the code page takes every byte.
    return {decode_code_page_file(bytes, windows_ansi_code_page()), text_encoding::program};
#else
    decoded_text decoded = decode_text_checked(bytes);
    if (decoded.valid)
        return {std::move(decoded.text), text_encoding::program};
    return {decode_windows_1252(bytes), text_encoding::windows_1252};
#endif
}

QString decode_text(const QByteArray& bytes)
{
    QStringDecoder decoder(file_encoding());
    return decoder.decode(bytes);
}

namespace {

decoded_text decode_checked(const QByteArray& bytes, QStringConverter::Encoding encoding)
{
    // Stateless: a sequence cut off at the end is an error, not bytes kept
    // back for a next call that never comes (and lost).
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    decoded_text decoded;
    decoded.text = decoder.decode(bytes);
    decoded.valid = !decoder.hasError();
    return decoded;
}

} // namespace

decoded_text decode_text_checked(const QByteArray& bytes)
{
    return decode_checked(bytes, file_encoding());
}

decoded_text decode_utf8_checked(const QByteArray& bytes)
{
    return decode_checked(bytes, QStringConverter::Utf8);
}

file_read_result read_regular_file(const QString& path, qint64 max_bytes)
{
    file_read_result result;
    const QFileInfo info(path);
    // A link to a regular file passes this test; a link whose target is gone counts as not
    // existing.
    if (!info.isFile()) {
        result.error = info.exists() ? QStringLiteral("it is not a regular file") : QStringLiteral("it does not exist");
        return result;
    }
    // Refuses an oversized file before it is opened; the count after the loop repeats the test on
    // what was really read.
    if (info.size() > max_bytes) {
        result.too_large = true;
        result.error = QStringLiteral("it is larger than %1 MB").arg(max_bytes / (1024 * 1024));
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    // One byte more than allowed tells a file that grew since it was looked
    // at. Read in pieces: a single read of the limit would hold that much
    // memory (QIODevice::read sizes its buffer to the request) for a file of
    // a few hundred bytes.
    constexpr qint64 piece_bytes = 64 * 1024;
    result.bytes.reserve(static_cast<qsizetype>(info.size() + 1));
    while (result.bytes.size() <= max_bytes) {
        // With a limit of 100000 bytes the first request is for 65536 and the next for at most
        // 34465, so the total stops at 100001, just enough to show the excess.
        const QByteArray piece = file.read(std::min(piece_bytes, max_bytes + 1 - result.bytes.size()));
        // An empty piece means the end of the file or a read error; file.error() tells them apart
        // after the loop.
        if (piece.isEmpty())
            break;
        result.bytes += piece;
    }
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        // The caller gets the whole file or no bytes, not the part read before the failure.
        result.bytes.clear();
        return result;
    }
    if (result.bytes.size() > max_bytes) {
        result.too_large = true;
        result.error = QStringLiteral("it is larger than %1 MB").arg(max_bytes / (1024 * 1024));
        result.bytes.clear();
        return result;
    }
    result.read = true;
    return result;
}

QByteArray encode_text(const QString& text)
{
    QStringEncoder encoder(file_encoding());
    return encoder.encode(text);
}

// "a", CR LF, "b" gives two lines, two line feeds alone give two empty lines, and an empty text
// gives none.
QStringList split_lines(const QString& text)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(current);
            current.clear();
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}
