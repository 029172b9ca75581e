// SPDX-License-Identifier: GPL-3.0-or-later
#include "free_loopback_addresses.h"

#include "comm/lan_packets.h"

#include <QRandomGenerator>
#include <QUdpSocket>

#include <memory>
#include <vector>

namespace {

bool nobody_holds(const QHostAddress& address)
{
    // Held together, so that each probe sees the others' ports still taken.
    std::vector<std::unique_ptr<QUdpSocket>> probes;
    for (const quint16 port : {lan_request_port, lan_discovery_port}) {
        probes.push_back(std::make_unique<QUdpSocket>());
        if (!probes.back()->bind(address, port, QUdpSocket::DontShareAddress))
            return false;
    }
    return true;
}

} // namespace

QHostAddress free_loopback_block(int count)
{
    if (count < 1 || count > max_loopback_block)
        return {};
    auto* random = QRandomGenerator::global();
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Within one 127.x.y.0/24 when it fits (none ends in .0 or .255),
        // else within one 127.x.0.0/16.
        const quint32 offset = count <= 254
            ? (random->bounded(0u, 256u) << 8) | random->bounded(1u, 256u - static_cast<quint32>(count))
            : random->bounded(1u, 65535u - static_cast<quint32>(count));
        const quint32 first = (127u << 24) | (random->bounded(1u, 255u) << 16) | offset;
        bool free = true;
        for (int i = 0; free && i < count; ++i)
            free = nobody_holds(QHostAddress(first + static_cast<quint32>(i)));
        if (free)
            return QHostAddress(first);
    }
    return {};
}
