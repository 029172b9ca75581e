// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTcpServer>

#include <memory>
#include <vector>

class QTcpSocket;

// A TCP link to a port on 127.0.0.1 that a test can cut and mend, as a
// site's line to its centre goes down and comes back. It keeps its own port
// through an outage (nobody else can take it), and while cut it takes each
// connection and drops it at once, as a dead line would. It runs in the
// test's event loop.
class tcp_link : public QObject {
public:
    explicit tcp_link(quint16 target_port);
    ~tcp_link() override;

    bool listen();
    quint16 port() const { return server_.serverPort(); }
    // Drops every connection through it and every new one until mend().
    void cut();
    void mend() { cut_ = false; }

private:
    struct pair {
        QTcpSocket* near = nullptr; // the one that called us
        QTcpSocket* far = nullptr;  // ours to the target
    };
    void take();
    void drop(pair* p);

    quint16 target_port_;
    QTcpServer server_;
    bool cut_ = false;
    std::vector<std::unique_ptr<pair>> pairs_;
};
