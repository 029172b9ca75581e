// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The LAN side of the engine: the program's one UDP endpoint, with one rule
// for where every datagram goes out from and one acceptor for all that comes
// in (lan_acceptor.h). The window's meter alone is asked on an endpoint bound
// anew for each request (only the latest request's reply comes back); a list
// of meters (the site screen, the logger) is asked on one binding for the
// whole run, since binding anew would drop the replies of all but the last
// meter asked. A discovery is a request like the others: during a run it goes
// out on the run's binding, so it cannot break polling.
#include "comm/lan_acceptor.h"
#include "comm/traffic_event.h"

#include "base/clocks.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class udp_endpoint;

// How starting on every meter went for the LAN meters.
enum class lan_binding { none_needed, bound, bound_to_any_address, failed };

class lan_client final : public QObject {
    Q_OBJECT
public:
    lan_client(udp_endpoint* endpoint, const local_clock& local, QObject* parent = nullptr);

    bool available() const { return endpoint_ != nullptr; }
    // Traffic events are built only when someone listens.
    void set_traffic_listened(std::function<bool()> listened) { traffic_listened_ = std::move(listened); }

    // One binding for a run of `meters` meters, at local_address (or, when
    // that fails, at any address); requests go to their port 28674 from it.
    lan_binding begin_run(const QString& local_address, std::size_t meters);
    // Back to a binding per request; the system's own receive buffer.
    void end_run();
    bool in_run() const { return in_run_; }

    // A request to port 28674 of the meter: on the run's binding, or on an
    // endpoint bound anew for it (at local_address when not empty). An empty
    // address sends nothing. True when it went out; failures are silent.
    bool send(const QString& meter_address, const QByteArray& packet, const QString& local_address = {});
    // The same request to each meter in order, as send() would (the system
    // may take them in one call during a run): whether each went out.
    std::vector<bool> send_each(const std::vector<QString>& meter_addresses, const QByteArray& packet);
    // The discovery broadcast to port 28673 of `destination`: on the run's
    // binding, or from local_address (any address when that fails).
    void discover(const QString& local_address, const QString& destination);

    // Reads the waiting datagram and judges it; `read` gets it.
    lan_judgement take_datagram(const lan_sender_lookup& sender_of, bool takes_discovery, udp_datagram& read);

signals:
    void traffic(const traffic_event& event);

private:
    void tell(traffic_direction direction, const QString& peer, const QByteArray& bytes, traffic_verdict verdict);
    bool listened() const { return traffic_listened_ && traffic_listened_(); }

    udp_endpoint* endpoint_;
    const local_clock& local_;
    std::function<bool()> traffic_listened_;
    bool in_run_ = false;
};
