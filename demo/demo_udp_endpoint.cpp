// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo_udp_endpoint.h"

#include "comm/lan_packets.h"

// Hands everything to the real endpoint, except a datagram for the broadcast address on the
// discovery port, which goes to each listed meter. send() decides by the host and port set last,
// so the setters note them here before passing them on.
demo_udp_endpoint::demo_udp_endpoint(udp_endpoint& real, QString broadcast_address, QStringList meters, QObject* parent)
    : udp_endpoint(parent)
    , real_(real)
    , broadcast_address_(std::move(broadcast_address))
    , meters_(std::move(meters))
{
    connect(&real_, &udp_endpoint::data_arrival, this, &udp_endpoint::data_arrival);
}

void demo_udp_endpoint::set_remote_host(const QString& address)
{
    remote_host_ = address;
    real_.set_remote_host(address);
}

void demo_udp_endpoint::set_remote_port(quint16 port)
{
    remote_port_ = port;
    real_.set_remote_port(port);
}

bool demo_udp_endpoint::send(const QByteArray& datagram)
{
    if (remote_host_ != broadcast_address_ || remote_port_ != lan_discovery_port || meters_.isEmpty())
        return real_.send(datagram);
    // One datagram to each meter, as a broadcast would have reached each.
    bool sent = false;
    for (const QString& meter : meters_) {
        real_.set_remote_host(meter);
        // send() stands left of the || so that one success does not skip the remaining meters.
        sent = real_.send(datagram) || sent;
    }
    // Later sends must again go where the caller pointed them.
    real_.set_remote_host(remote_host_);
    return sent;
}
