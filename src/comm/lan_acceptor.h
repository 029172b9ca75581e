// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one judge of every datagram the LAN endpoint reads, for the window's
// selected meter, the site screen and the logger alike: one verdict for each
// datagram, from its source port, size, message code and sender, in this
// order. Values and clock replies are taken only from a meter that was
// asked (by its address); discovery replies from anyone, by who takes them.
#include "comm/meter_replies.h"
#include "comm/port/udp_endpoint.h"
#include "comm/traffic_event.h"

#include <QByteArray>
#include <QHostAddress>

#include <cstddef>
#include <functional>
#include <optional>

// Replies are read into a buffer of this size; a longer one is dropped whole.
constexpr qint64 lan_reply_buffer_size = 2049;

enum class lan_reply_kind { none, values, clock, discovery };

// What the engine awaits from a meter it asks.
struct lan_sender {
    std::size_t index = 0;        // the caller's own place for it
    bool values_awaited = false;  // else a values reply is a second one to a request
    bool clock_awaited = false;   // else a clock reply is not expected
};
// The meter at this address, or none when it was not asked.
using lan_sender_lookup = std::function<std::optional<lan_sender>(const QHostAddress&)>;

struct lan_judgement {
    lan_reply_kind kind = lan_reply_kind::none; // none: dropped
    traffic_verdict verdict = traffic_verdict::not_expected;
    std::size_t sender = 0; // values and clock replies: lan_sender::index
};

// takes_discovery: whether discovery replies (from port 28673) add meters
// (the window's) or are not expected (the logger's).
lan_judgement lan_judge_datagram(const udp_datagram& datagram, const lan_sender_lookup& sender_of,
                                 bool takes_discovery);

// The meter a discovery reply announces; none for a datagram that is not one.
std::optional<found_meter> lan_discovered_meter(const QByteArray& datagram);
