// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/stop_signals.h"

#include <QMetaObject>

#include <atomic>

#include <windows.h>

namespace {

// The handler runs on a thread of its own and can reach nothing but these.
std::atomic<stop_signals*> receiver{nullptr};
HANDLE program_ended = nullptr;

QString event_name(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT: return QStringLiteral("Ctrl+C");
    case CTRL_BREAK_EVENT: return QStringLiteral("Ctrl+Break");
    case CTRL_CLOSE_EVENT: return QStringLiteral("console closed");
    case CTRL_LOGOFF_EVENT: return QStringLiteral("log-off");
    default: return QStringLiteral("shutdown");
    }
}

BOOL WINAPI on_console_event(DWORD event)
{
    stop_signals* target = receiver.load();
    if (!target)
        return FALSE;
    const QString name = event_name(event);
    QMetaObject::invokeMethod(target, [target, name] { emit target->stop_requested(name); }, Qt::QueuedConnection);
    // Windows ends the process as soon as this returns for these events:
    // wait (a little less than the 5 s Windows allows) for the clean stop.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(program_ended, 4500);
    return TRUE;
}

} // namespace

stop_signals::stop_signals(const QList<int>& numbers, QObject* parent)
    : QObject(parent)
    , numbers_(numbers)
{
    // A window program asks for none: it has no console to be stopped from.
    if (numbers_.isEmpty())
        return;
    program_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    receiver.store(this);
    if (SetConsoleCtrlHandler(on_console_event, TRUE))
        installed_ = true;
}

stop_signals::~stop_signals()
{
    if (!installed_)
        return;
    receiver.store(nullptr);
    SetEvent(program_ended);
    SetConsoleCtrlHandler(on_console_event, FALSE);
}

// The console handler needs no reader of its own.
void stop_signals::take_signal() {}

QList<int> session_end_signals()
{
    return {};
}
