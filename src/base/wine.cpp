// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/wine.h"

#include <QTimer>

#ifdef Q_OS_WIN
#include <windows.h>

bool running_under_wine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}
#endif

wine_timer_thread_keeper::wine_timer_thread_keeper()
{
    if (!running_under_wine())
        return;
    timer_ = std::make_unique<QTimer>();
    timer_->setTimerType(Qt::PreciseTimer);
    // The longest a multimedia timer may wait is 65.5 s; a longer one would
    // be an ordinary timer. Its firing does nothing.
    timer_->setInterval(60 * 1000);
    timer_->start();
}

wine_timer_thread_keeper::~wine_timer_thread_keeper() = default;
