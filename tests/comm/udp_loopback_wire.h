// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The meters' side on loopback for endpoints that use the network: a socket
// of the test's own on an address the test picked, which answers wherever the
// endpoint last sent from.

#include "comm/udp_endpoint_contract.h"
#include "fakes/free_loopback_addresses.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>

class udp_loopback_wire : public endpoint_on_wire {
public:
    udp_loopback_wire()
    {
        const QHostAddress base = free_loopback_block(2);
        peer_address_ = base;
        local_address_ = QHostAddress(base.toIPv4Address() + 1);
        peer_.setProxy(QNetworkProxy::NoProxy);
        // Port 0 lets the system pick a free one, which peer_port() then reports. Without a block
        // the socket stays unbound.
        if (!base.isNull())
            peer_.bind(peer_address_, 0);
        QObject::connect(&peer_, &QUdpSocket::readyRead, &peer_, [this] {
            // Emptied in a loop, since one readyRead may stand for several datagrams.
            while (peer_.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = peer_.receiveDatagram();
                last_sender_ = datagram.senderAddress();
                last_sender_port_ = static_cast<quint16>(datagram.senderPort());
                received_.push_back({datagram.data(), QHostAddress(last_sender_.toIPv4Address()).toString(),
                                     last_sender_port_});
            }
        });
    }

    QString peer_address() const override { return peer_address_.toString(); }
    quint16 peer_port() const override { return peer_.localPort(); }
    QString local_address() const override { return local_address_.toString(); }
    bool send_to_endpoint(const QByteArray& data) override
    {
        // Port 0 means that nothing has come from the endpoint yet, so there is no one to answer.
        if (last_sender_port_ == 0)
            return false;
        return peer_.writeDatagram(data, last_sender_, last_sender_port_) == data.size();
    }
    std::vector<udp_datagram> received() override { return received_; }

private:
    QHostAddress peer_address_;
    QHostAddress local_address_;
    QUdpSocket peer_;
    QHostAddress last_sender_;
    quint16 last_sender_port_ = 0;
    std::vector<udp_datagram> received_;
};
