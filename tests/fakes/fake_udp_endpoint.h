// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/port/udp_endpoint.h"

#include <QStringList>

#include <deque>
#include <vector>

// A UDP endpoint for tests. Commands are logged in order in calls(), e.g.
//   "close", "set_remote_host 10.0.0.7", "set_remote_port 28674",
//   "bind 192.168.1.5", "bind" (any address), "send 1328"
// and every datagram that went out is in sent(), with where it went.
// Datagrams from the meters' side are queued with queue_datagram() or
// inject_datagram() (which also raises data_arrival); unread ones stay queued,
// so a test can see whether the code under test read them.
class fake_udp_endpoint final : public udp_endpoint {
    Q_OBJECT
public:
    using udp_endpoint::udp_endpoint;

    struct sent_datagram {
        QByteArray data;
        QString host;
        quint16 port = 0;
        QString bound_address; // what the endpoint was bound to; "" for any
    };

    void close() override;
    void set_remote_host(const QString& address) override;
    void set_remote_port(quint16 port) override;
    bool bind(const QString& local_address) override;
    bool send(const QByteArray& datagram) override;

    bool has_pending_datagram() const override { return !pending_.empty(); }
    qint64 pending_datagram_size() const override;
    quint16 pending_sender_port() const override;
    udp_datagram read_datagram() override;

    QString local_address() const override { return local_address_; }
    // The size asked is kept, not logged in calls(): it sends nothing.
    void set_receive_buffer_size(qint64 bytes) override { receive_buffer_asked_ = bytes; }
    qint64 receive_buffer_size() const override { return bound_ ? receive_buffer_asked_ : 0; }

    // --- test controls ---
    const QStringList& calls() const { return calls_; }
    void clear_calls() { calls_.clear(); }
    const std::vector<sent_datagram>& sent() const { return sent_; }
    std::size_t pending_count() const { return pending_.size(); }
    bool is_bound() const { return bound_; }
    qint64 receive_buffer_asked() const { return receive_buffer_asked_; }

    void set_local_address(const QString& address) { local_address_ = address; }
    // bind(address) fails for this one address (e.g. a stale local address).
    void fail_bind_to(const QString& address) { failing_bind_addresses_ << address; }
    // Every bind fails while set.
    void set_bind_fails(bool fails) { bind_fails_ = fails; }
    // Every send fails while set.
    void set_send_fails(bool fails) { send_fails_ = fails; }

    void queue_datagram(const QByteArray& data, const QString& sender_address, quint16 sender_port);
    // Queues it and raises data_arrival with its size, as an arrival does.
    void inject_datagram(const QByteArray& data, const QString& sender_address, quint16 sender_port);

private:
    QStringList calls_;
    std::vector<sent_datagram> sent_;
    std::deque<udp_datagram> pending_;
    QStringList failing_bind_addresses_;
    QString remote_host_;
    quint16 remote_port_ = 0;
    QString bound_address_;
    QString local_address_ = QStringLiteral("192.168.1.5");
    bool bound_ = false;
    qint64 receive_buffer_asked_ = 0;
    bool bind_fails_ = false;
    bool send_fails_ = false;
};
