// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/port/udp_endpoint.h"

#include <QStringList>

// The demo's UDP endpoint where a broadcast on the loopback network may not
// reach the simulated meters (Windows): a discovery broadcast is sent to each
// of them in turn instead. Everything else is the real endpoint's.
class demo_udp_endpoint final : public udp_endpoint {
    Q_OBJECT
public:
    // broadcast_address: where the demo's discovery goes; meters: where it
    // goes instead.
    demo_udp_endpoint(udp_endpoint& real, QString broadcast_address, QStringList meters, QObject* parent = nullptr);

    void close() override { real_.close(); }
    void set_remote_host(const QString& address) override;
    void set_remote_port(quint16 port) override;
    bool bind(const QString& local_address) override { return real_.bind(local_address); }
    bool send(const QByteArray& datagram) override;
    bool has_pending_datagram() const override { return real_.has_pending_datagram(); }
    qint64 pending_datagram_size() const override { return real_.pending_datagram_size(); }
    quint16 pending_sender_port() const override { return real_.pending_sender_port(); }
    udp_datagram read_datagram() override { return real_.read_datagram(); }
    void set_receive_buffer_size(qint64 bytes) override { real_.set_receive_buffer_size(bytes); }
    qint64 receive_buffer_size() const override { return real_.receive_buffer_size(); }
    QString local_address() const override { return real_.local_address(); }

private:
    udp_endpoint& real_;
    QString broadcast_address_;
    QStringList meters_;
    QString remote_host_;
    quint16 remote_port_ = 0;
};
