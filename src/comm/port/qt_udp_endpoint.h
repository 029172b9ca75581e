// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/port/datagram_batch.h"
#include "comm/port/udp_endpoint.h"

#include <QHostAddress>
#include <QUdpSocket>

#include <deque>
#include <vector>
#include <optional>

// udp_endpoint on QUdpSocket. IPv4 only: the meters speak nothing else.
//
// QUdpSocket cannot tell the sender of a datagram before reading it, so
// arrivals are taken from the socket into a small queue and offered one at a
// time: data_arrival for the front datagram, whose size and sender port the
// handler may look at before it reads. A datagram the handler leaves unread is
// dropped, so nothing can sit in front of the queue forever.
class qt_udp_endpoint final : public udp_endpoint {
    Q_OBJECT
public:
    explicit qt_udp_endpoint(QObject* parent = nullptr);

    void close() override;
    void set_remote_host(const QString& address) override;
    void set_remote_port(quint16 port) override;
    bool bind(const QString& local_address) override;
    bool send(const QByteArray& datagram) override;
    std::vector<bool> send_each(const std::vector<outgoing_datagram>& datagrams) override;

    bool has_pending_datagram() const override;
    qint64 pending_datagram_size() const override;
    quint16 pending_sender_port() const override;
    udp_datagram read_datagram() override;

    QString local_address() const override;
    void set_receive_buffer_size(qint64 bytes) override;
    qint64 receive_buffer_size() const override;
    // Report this address as the machine's own instead of looking it up
    // (the demo keeps everything on the loopback network).
    void set_reported_local_address(const QString& address) { reported_local_address_ = address; }

    // The port the endpoint is bound to, 0 when not bound.
    quint16 bound_port() const;

private:
    QString reported_local_address_;
    void take_arrivals();
    bool take_one_arrival();
    void offer_arrivals();
    void apply_receive_buffer_size();

    QUdpSocket socket_;
    QString remote_host_;
    quint16 remote_port_ = 0;
    qint64 receive_buffer_wanted_ = 0; // 0: the system's default
    std::deque<udp_datagram> arrivals_;
    std::vector<char> receive_buffer_ = std::vector<char>(65536); // any UDP datagram
#if defined(ZARVIK_DATAGRAM_BATCH)
    // As many as the arrivals queue takes, so that one call empties the socket.
    static constexpr std::size_t batch_slots = 64;
    datagram_batch batch_{batch_slots};
#endif
    quint64 reads_ = 0;
    bool offering_ = false;
};
