// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>

class QSocketNotifier;

// Stop signals (SIGTERM, SIGINT, SIGHUP) as a Qt signal: the handler only
// writes a byte to a socket pair, and the event loop turns it into
// stop_requested, so the stop itself runs as an ordinary handler between two
// others. Also ignores SIGPIPE, so that a peer gone away is an error from a
// write, not the end of the program. One per program.
// On Windows, where there are no such signals: Ctrl+C, Ctrl+Break and the
// console's closing, through the console control handler
// (stop_signals_win32.cpp), when any stop signal is asked for.
class stop_signals final : public QObject {
    Q_OBJECT
public:
    stop_signals(const QList<int>& numbers, QObject* parent = nullptr);
    ~stop_signals() override;

    bool installed() const { return installed_; }

signals:
    void stop_requested(const QString& signal_name);

private:
    void take_signal();
    QSocketNotifier* notifier_ = nullptr;
    QList<int> numbers_;
    bool installed_ = false;
};

// The signals a window program ends on as on its own Exit: SIGTERM (a shut
// down, kill) and SIGHUP (the session or terminal gone). Empty where the
// system has no such signals.
QList<int> session_end_signals();
