// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The bytes the program's own text files (meters.txt, the CSV logs) hold for
// a text, as the system makes them rather than the program: UTF-8 on Linux;
// on Windows the system code page, through Windows' own conversion.
#include <QByteArray>
#include <QString>

#ifdef Q_OS_WIN
#include <windows.h>

inline QByteArray program_text_bytes(const QString& text)
{
    const std::wstring wide = text.toStdWString();
    if (wide.empty())
        return {};
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    QByteArray bytes(size, Qt::Uninitialized);
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

// A code page of one byte a character reads every byte as some text: no
// file is ever invalid in it.
inline bool program_text_reads_every_byte()
{
    CPINFO info{};
    return GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 1;
}
#else
inline QByteArray program_text_bytes(const QString& text)
{
    return text.toUtf8();
}

inline constexpr bool program_text_reads_every_byte()
{
    return false;
}
#endif
