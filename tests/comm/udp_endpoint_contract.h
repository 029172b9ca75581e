// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every udp_endpoint must do, whatever is behind it: one table of cases
// that the QUdpSocket wrapper, the demo's wrapper, the fake and the fuzz
// target's queue each run on a rig of their own.

#include "comm/port/udp_endpoint.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

// An endpoint under test and the meters' side of its traffic.
class endpoint_on_wire {
public:
    virtual ~endpoint_on_wire() = default;

    virtual udp_endpoint& endpoint() = 0;
    // Where the meters' side listens: the remote host and port to set.
    virtual QString peer_address() const = 0;
    virtual quint16 peer_port() const = 0;
    // A local address the endpoint may bind to, not the peer's.
    virtual QString local_address() const = 0;
    // One datagram from the meters' side to where the endpoint last sent from.
    virtual bool send_to_endpoint(const QByteArray& data) = 0;
    // Every datagram the meters' side got so far, in order, with the address
    // it came from.
    virtual std::vector<udp_datagram> received() = 0;
};

class udp_endpoint_rig {
public:
    virtual ~udp_endpoint_rig() = default;

    // Why datagrams this endpoint sends reach nobody; empty when they do.
    virtual QString no_outgoing_reason() const { return {}; }
    // Why this endpoint raises no data_arrival; empty when it does.
    virtual QString no_arrival_notice_reason() const { return {}; }
    // A new endpoint, not bound, and its own meters' side.
    virtual std::unique_ptr<endpoint_on_wire> make_wire() = 0;
    // How long a datagram may take on a busy machine before a case gives up.
    virtual int patience_ms() const { return 10000; }
};

class udp_endpoint_contract : public QObject {
    Q_OBJECT
public:
    explicit udp_endpoint_contract(udp_endpoint_rig& rig)
        : rig_(rig)
    {
    }

private slots:
    void sends_each_datagram_whole_and_in_order();
    void a_bound_endpoint_sends_from_its_address();
    void arrivals_read_one_at_a_time_with_their_sender();
    void arrival_notice_tells_the_waiting_size();
    void nothing_waiting_reads_as_nothing();
    void close_drops_arrivals_and_the_next_send_binds_again();
    void receive_buffer_is_none_while_unbound();

private:
    udp_endpoint_rig& rig_;
};
