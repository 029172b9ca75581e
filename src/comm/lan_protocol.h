// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/clocks.h"
#include "comm/lan_acceptor.h"
#include "comm/lan_packets.h"
#include "comm/meter_replies.h"
#include "comm/parameter_catalogue.h"
#include "comm/port/udp_endpoint.h"
#include "comm/traffic_event.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

// The default destination of the discovery broadcast.
inline constexpr char lan_default_discovery_address[] = "255.255.255.255";

// Broadcasts the discovery datagram to port 28673 of discovery_address, from
// the given local address; when that bind or send fails, once more from any
// local address. Failures end it silently.
void lan_discover(udp_endpoint& endpoint, const QString& local_address, const QString& discovery_address);

// Requests to port 28674 of the meter. An empty meter address sends nothing.
// The endpoint is closed and bound anew (at local_address when it is not
// empty) for every request, so only replies to the latest one are received.
// Failures are silent; the result only says whether the datagram went out.
// `sent`, when given, gets the packet that went out (for the traffic view).
bool lan_request_values(udp_endpoint& endpoint, const local_clock& clock, const QString& meter_address,
                        const QString& local_address, QByteArray* sent = nullptr);
bool lan_request_clock(udp_endpoint& endpoint, const local_clock& clock, const QString& meter_address,
                       const QString& local_address, QByteArray* sent = nullptr);
bool lan_send_clock(udp_endpoint& endpoint, const local_clock& clock, const QString& meter_address,
                    const QString& local_address, qint16 second, qint16 minute, qint16 hour,
                    qint16 day_of_week, qint16 day_of_month, qint16 month, qint16 year, QByteArray* sent = nullptr);
bool lan_send_clock(udp_endpoint& endpoint, const local_clock& clock, const QString& meter_address,
                    const QString& local_address, const meter_clock& meter_time, QByteArray* sent = nullptr);
// The same for a request packet built by the caller.
bool lan_send_request(udp_endpoint& endpoint, const QString& meter_address, const QString& local_address,
                      const QByteArray& packet);

// What an arrival tells the window, once decoded.
struct lan_discovery_reply {
    std::vector<found_meter> meters; // to add to the meter list, in this order
};
struct lan_values_reply {
    lan_reply_values values; // raw values by quantity index; none past the end of a short reply
};
struct lan_clock_reply {
    meter_clock clock;
};
using lan_reply = std::variant<lan_discovery_reply, lan_values_reply, lan_clock_reply>;

// Reads the waiting datagram(s) and decodes them as lan_judge_datagram
// judges them: discovery replies (from 28673, from anyone; a burst as
// bytes_total announces it) and values or clock replies (from 28674, only
// from selected_meter_address, of the size announced). Everything else is
// read and dropped, so the endpoint's queue always moves on.
// The observer, when given, sees every datagram read and what became of it.
using lan_datagram_observer = std::function<void(const udp_datagram&, traffic_verdict)>;
std::optional<lan_reply> lan_datagram_arrived(udp_endpoint& endpoint, qint64 bytes_total,
                                              const QString& selected_meter_address,
                                              const lan_datagram_observer& observer = {});
