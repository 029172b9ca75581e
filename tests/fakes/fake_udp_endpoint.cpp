// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakes/fake_udp_endpoint.h"

// Plays a UDP socket in memory: commands are logged first, then change the address state or fail
// as the test asked. A send records the remote host, port and binding of that moment, so the
// target must be set before it. Arrivals wait in a queue of their own and are read oldest first.
void fake_udp_endpoint::close()
{
    calls_ << QStringLiteral("close");
    bound_ = false;
    bound_address_.clear();
    // A closed socket keeps no arrivals, as the real one.
    pending_.clear();
}

void fake_udp_endpoint::set_remote_host(const QString& address)
{
    calls_ << QStringLiteral("set_remote_host ") + address;
    remote_host_ = address;
}

void fake_udp_endpoint::set_remote_port(quint16 port)
{
    calls_ << QStringLiteral("set_remote_port %1").arg(port);
    remote_port_ = port;
}

bool fake_udp_endpoint::bind(const QString& local_address)
{
    calls_ << (local_address.isEmpty() ? QStringLiteral("bind") : QStringLiteral("bind ") + local_address);
    if (bind_fails_ || failing_bind_addresses_.contains(local_address)) {
        // A failed bind also ends an earlier binding, so the next successful send binds to any
        // address.
        bound_ = false;
        return false;
    }
    bound_ = true;
    bound_address_ = local_address;
    return true;
}

bool fake_udp_endpoint::send(const QByteArray& datagram)
{
    calls_ << QStringLiteral("send %1").arg(datagram.size());
    if (send_fails_)
        return false;
    if (!bound_) {
        bound_ = true; // binds itself to any address, as the real one
        bound_address_.clear();
    }
    sent_.push_back({datagram, remote_host_, remote_port_, bound_address_});
    return true;
}

qint64 fake_udp_endpoint::pending_datagram_size() const
{
    // -1 tells an empty queue from a waiting datagram of zero bytes, which gives 0.
    return pending_.empty() ? -1 : pending_.front().data.size();
}

quint16 fake_udp_endpoint::pending_sender_port() const
{
    return pending_.empty() ? 0 : pending_.front().sender_port;
}

udp_datagram fake_udp_endpoint::read_datagram()
{
    if (pending_.empty())
        return {};
    // Moved out before the pop, which destroys the front element.
    udp_datagram datagram = std::move(pending_.front());
    pending_.pop_front();
    return datagram;
}

void fake_udp_endpoint::queue_datagram(const QByteArray& data, const QString& sender_address,
                                       quint16 sender_port)
{
    pending_.push_back({data, sender_address, sender_port});
}

void fake_udp_endpoint::inject_datagram(const QByteArray& data, const QString& sender_address,
                                        quint16 sender_port)
{
    queue_datagram(data, sender_address, sender_port);
    // Raised after queueing, so a directly connected slot can read at once. The size is the new
    // datagram's, even when older ones wait ahead.
    emit data_arrival(data.size());
}
