// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Wine, which runs the Windows build on Linux, differs from Windows in a few
// things: whether the program runs there, and a mend for one of them.
#include <QtGlobal>

#include <memory>

class QTimer;

#ifdef Q_OS_WIN
bool running_under_wine();
#else
inline constexpr bool running_under_wine()
{
    return false;
}
#endif

// Qt runs its precise timers (and all short ones) on Windows' multimedia
// timers. Wine ends the thread behind them whenever the last such timer is
// killed and starts it again with the next; a timer killed while that thread
// ends can hang the program for ever (seen with Wine 8.0 when the window
// closes: timeKillEvent never returns). While this object lives, under Wine
// only, one precise timer stays registered, so that the thread never ends.
// On Windows itself and elsewhere it does nothing.
class wine_timer_thread_keeper {
public:
    wine_timer_thread_keeper();
    ~wine_timer_thread_keeper();
    wine_timer_thread_keeper(const wine_timer_thread_keeper&) = delete;
    wine_timer_thread_keeper& operator=(const wine_timer_thread_keeper&) = delete;

private:
    std::unique_ptr<QTimer> timer_;
};
