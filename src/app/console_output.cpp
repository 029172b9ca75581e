// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/console_output.h"

#include <QCoreApplication>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>

namespace {

// A handle given by the starting program: a file, a pipe or a console.
bool leads_somewhere(DWORD which)
{
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

} // namespace

void reach_starting_console()
{
    // Each stream is judged by itself: with only stdout sent to a file, that file stays in use and
    // just stderr is reopened on the console.
    const bool output_given = leads_somewhere(STD_OUTPUT_HANDLE);
    const bool error_given = leads_somewhere(STD_ERROR_HANDLE);
    if (output_given && error_given)
        return;
    // This fails when the starting program has no console; the streams then stay as they are, and
    // has_text_output() decides between them and a message box.
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    // The C runtime's streams of a window program lead nowhere until reopened.
    if (!output_given && std::freopen("CONOUT$", "w", stdout) == nullptr)
        return;
    if (!error_given)
        static_cast<void>(std::freopen("CONOUT$", "w", stderr));
}

bool has_text_output()
{
    return GetConsoleWindow() != nullptr || leads_somewhere(STD_ERROR_HANDLE);
}

#else

void reach_starting_console() { }

bool has_text_output()
{
    return true;
}

#endif

void show_text_answer(const QString& text, bool error)
{
#ifdef Q_OS_WIN
    if (!has_text_output()) {
        const QString title = QCoreApplication::applicationName();
        // QString and Windows' wchar_t both hold 16-bit UTF-16 units, so the cast passes the text
        // unchanged. Both strings live until the box is closed.
        MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text.utf16()),
                    reinterpret_cast<const wchar_t*>(title.utf16()),
                    MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
        return;
    }
#endif
    std::FILE* stream = error ? stderr : stdout;
    std::fputs(text.toLocal8Bit().constData(), stream);
    if (!text.endsWith(QLatin1Char('\n')))
        std::fputc('\n', stream);
    // A buffered answer would otherwise appear only later, perhaps after the starting shell has
    // printed its next prompt.
    std::fflush(stream);
}
