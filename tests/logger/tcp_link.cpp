// SPDX-License-Identifier: GPL-3.0-or-later
#include "tcp_link.h"

#include <QTcpSocket>

#include <algorithm>

// Passes bytes both ways between each caller and a connection of its own to the target port.
// take() builds a pair of sockets for a caller, and drop() ends both when either side closes or
// fails, or when the link is cut.
tcp_link::tcp_link(quint16 target_port)
    : target_port_(target_port)
{
    connect(&server_, &QTcpServer::newConnection, this, &tcp_link::take);
}

tcp_link::~tcp_link()
{
    cut();
}

bool tcp_link::listen()
{
    return server_.listen(QHostAddress::LocalHost, 0);
}

void tcp_link::cut()
{
    cut_ = true;
    // drop() takes the pair out of the list, which is what ends this loop.
    while (!pairs_.empty())
        drop(pairs_.back().get());
}

void tcp_link::take()
{
    while (QTcpSocket* near = server_.nextPendingConnection()) {
        if (cut_) {
            near->abort();
            near->deleteLater();
            continue;
        }
        auto p = std::make_unique<pair>();
        // The handlers keep this pointer; it stays valid when the vector grows, because the pair
        // lives on the heap.
        pair* const raw = p.get();
        raw->near = near;
        raw->far = new QTcpSocket(this);
        const auto forward = [](QTcpSocket* from, QTcpSocket* to) {
            // Until the other side is connected, the bytes stay unread in the socket's buffer.
            if (to->state() == QAbstractSocket::ConnectedState)
                to->write(from->readAll());
        };
        connect(near, &QTcpSocket::readyRead, this, [raw, forward] { forward(raw->near, raw->far); });
        connect(raw->far, &QTcpSocket::readyRead, this, [raw, forward] { forward(raw->far, raw->near); });
        // What the caller sent before the far end answered goes on once it does.
        connect(raw->far, &QTcpSocket::connected, this, [raw, forward] { forward(raw->near, raw->far); });
        connect(near, &QTcpSocket::disconnected, this, [this, raw] { drop(raw); });
        connect(raw->far, &QTcpSocket::disconnected, this, [this, raw] { drop(raw); });
        connect(raw->far, &QTcpSocket::errorOccurred, this, [this, raw] { drop(raw); });
        raw->far->connectToHost(QHostAddress::LocalHost, target_port_);
        pairs_.push_back(std::move(p));
    }
}

void tcp_link::drop(pair* p)
{
    const auto it = std::find_if(pairs_.begin(), pairs_.end(), [p](const auto& q) { return q.get() == p; });
    // One failure can signal more than once; a later call finds no pair and ends here.
    if (it == pairs_.end())
        return;
    std::unique_ptr<pair> gone = std::move(*it);
    pairs_.erase(it);
    for (QTcpSocket* s : {gone->near, gone->far}) {
        // Disconnected first, since abort() can signal again and come back into drop(). Deletion
        // waits because a socket may be in the middle of its own signal.
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
}
