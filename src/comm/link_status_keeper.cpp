// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/link_status_keeper.h"

namespace {

// Keeps the link's status and reports it through changed_ only when a field differs. The methods
// copy status_, alter the copy and hand it to update, which compares, stores and notifies.
// same_status has to cover each field of link_status: a change in one it left out would be neither
// stored nor told.
bool same_status(const link_status& a, const link_status& b)
{
    return a.target == b.target && a.activity == b.activity && a.last_reply_at == b.last_reply_at
        && a.answered == b.answered && a.unanswered == b.unanswered && a.failure == b.failure
        && a.failure_text == b.failure_text && a.scan_address == b.scan_address
        && a.scan_answered == b.scan_answered;
}

} // namespace

void link_status_keeper::select(const QString& target)
{
    // Forgetting the awaited reply keeps a request to the previous meter from counting as
    // unanswered for the new one.
    awaiting_reply_ = false;
    link_status next = status_;
    next.target = target;
    next.last_reply_at = -1;
    next.answered = 0;
    next.unanswered = 0;
    update(next);
}

void link_status_keeper::request_sent()
{
    link_status next = status_;
    next.failure = port_failure::none;
    next.failure_text.clear();
    // An earlier request is given up only when the next goes out: two requests and then one reply
    // end as unanswered 1, answered 1.
    if (awaiting_reply_)
        ++next.unanswered;
    update(next);
    awaiting_reply_ = true;
}

void link_status_keeper::reply_accepted(double now)
{
    link_status next = status_;
    next.last_reply_at = now;
    // A reply that was not awaited, such as a second one to the same request, renews the time but
    // not the count.
    if (awaiting_reply_)
        ++next.answered;
    awaiting_reply_ = false;
    update(next);
}

void link_status_keeper::port_opened(const QString& target)
{
    link_status next = status_;
    next.target = target;
    next.failure = port_failure::none;
    next.failure_text.clear();
    update(next);
}

void link_status_keeper::port_failed(const QString& target, port_failure why, const QString& text)
{
    link_status next = status_;
    next.target = target;
    // A port number that names no device is simply not open.
    next.failure = why == port_failure::none ? port_failure::other : why;
    next.failure_text = text;
    update(next);
}

void link_status_keeper::show(link_activity activity, const QString& target)
{
    link_status next = status_;
    next.activity = activity;
    next.target = target;
    update(next);
}

void link_status_keeper::scan_started()
{
    link_status next = status_;
    next.scan_address = 0;
    next.scan_answered = 0;
    update(next);
}

void link_status_keeper::scan_at(int address)
{
    link_status next = status_;
    next.scan_address = address;
    update(next);
}

void link_status_keeper::scan_answered()
{
    link_status next = status_;
    ++next.scan_answered;
    update(next);
}

void link_status_keeper::update(const link_status& next)
{
    if (same_status(status_, next))
        return;
    // Stored before the call, as changed_ is given status_ itself.
    status_ = next;
    if (changed_)
        changed_(status_);
}
