// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// What the logger tells its service manager: READY once its settings are
// read and it runs, a watchdog ping from the event loop (so a loop that
// hangs gets the service restarted), a status line of how many meters
// answer, and STOPPING when it ends. Does nothing when not run by systemd.
class service_notifier final : public QObject {
    Q_OBJECT
public:
    explicit service_notifier(QObject* parent = nullptr);

    void ready(int meters);
    void set_status(int meters, int answering);
    void stopping();

    // The ping period: half the watchdog's, as systemd advises; 0 without one.
    int ping_interval_ms() const { return pings_.isActive() ? pings_.interval() : 0; }

private:
    QTimer pings_;
};

// "3 meters, 2 answering"
QString service_status_text(int meters, int answering);
