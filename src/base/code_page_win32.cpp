// SPDX-License-Identifier: GPL-3.0-or-later
// The ANSI code page of Windows, for the settings file's rules (text_file.h).
#include "base/text_file.h"

#include <windows.h>

// Both functions capture the page by value, so they stay usable after this one returns.
code_page windows_ansi_code_page()
{
    const UINT page = GetACP();
    // CP_UTF8 takes no flags.
    const DWORD encode_flags = page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    code_page codec;
    codec.encode = [page, encode_flags](const QString& text) {
        QByteArray bytes;
        if (text.isEmpty())
            return bytes;
        const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
        const int length = static_cast<int>(text.size());
        // The first call, with no buffer, only measures. The length is passed explicitly, so no
        // terminating null is counted or written.
        const int size = WideCharToMultiByte(page, encode_flags, wide, length, nullptr, 0, nullptr, nullptr);
        // On failure the text becomes one question mark per UTF-16 unit, so its length is kept.
        if (size <= 0)
            return QByteArray(text.size(), '?');
        bytes.resize(size);
        WideCharToMultiByte(page, encode_flags, wide, length, bytes.data(), size, nullptr, nullptr);
        return bytes;
    };
    codec.decode = [page](const QByteArray& bytes) {
        QString text;
        if (bytes.isEmpty())
            return text;
        const int length = static_cast<int>(bytes.size());
        const int size = MultiByteToWideChar(page, 0, bytes.constData(), length, nullptr, 0);
        // Latin-1 gives every byte a character, so undecodable input still comes back at full
        // length.
        if (size <= 0)
            return QString::fromLatin1(bytes);
        text.resize(size);
        MultiByteToWideChar(page, 0, bytes.constData(), length, reinterpret_cast<wchar_t*>(text.data()), size);
        return text;
    };
    return codec;
}
