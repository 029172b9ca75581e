// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The selected meter's link status as its requests and replies come and go:
// the counts of answered and unanswered requests, the port's failure and the
// scan's progress. Pure (time passed in); every change is told once.
#include "comm/link_status.h"

#include <functional>

class link_status_keeper {
public:
    explicit link_status_keeper(std::function<void(const link_status&)> changed)
        : changed_(std::move(changed))
    {
    }

    const link_status& status() const { return status_; }

    // Another meter, at this target: its counts start afresh.
    void select(const QString& target);
    // A request to the selected meter went out; one still awaited counts as unanswered.
    void request_sent();
    void reply_accepted(double now);
    // No reply is awaited any more (the exchange it belonged to is over).
    void forget_awaited() { awaiting_reply_ = false; }
    // The port opened, or did not: why, in the system's words.
    void port_opened(const QString& target);
    void port_failed(const QString& target, port_failure why, const QString& text);
    void show(link_activity activity, const QString& target);
    void scan_started();
    void scan_at(int address);
    void scan_answered();

private:
    void update(const link_status& next);

    std::function<void(const link_status&)> changed_;
    link_status status_;
    bool awaiting_reply_ = false;
};
