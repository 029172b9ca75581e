// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether a Windows test runs under Wine, which differs from Windows in a few
// things a test may look at; false on every other system.
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>

inline bool running_under_wine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}
#else
inline constexpr bool running_under_wine()
{
    return false;
}
#endif
