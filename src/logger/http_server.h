// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logger/http_routes.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Whether this build serves HTTP at all: a build without Qt's HTTP server
// (Windows here) refuses --metrics and --http at start.
bool http_server_in_this_build();

// The logger's HTTP side: Qt's HTTP server does the protocol, answer_http
// what is answered. A connection is bounded in what it may send before it is
// answered and in how long it may take; at most a few connections are open
// at once (the others wait in the listen queue), so that a crowd of clients
// can neither starve the logger of descriptors (libmosquitto's select()
// sees none above 1023) nor of time.
struct http_limits {
    int most_connections = 32;
    qint64 largest_request_bytes = 16 * 1024; // request line and headers
    int request_deadline_ms = 10'000;         // from its first byte to its answer
    int idle_deadline_ms = 30'000;            // an open connection without a request
};

class http_server final : public QObject {
    Q_OBJECT
public:
    http_server(http_routes routes, std::optional<http_login> login, std::function<logger_figures()> figures,
                http_limits limits = {}, QObject* parent = nullptr);
    ~http_server() override;

    // False, and why in `error`, when the address cannot be listened on.
    bool listen(const QHostAddress& address, quint16 port, QString& error);
    quint16 port() const { return port_; }
    int open_connections() const;

private:
    struct http_side;
    std::unique_ptr<http_side> http_;
    quint16 port_ = 0;
};
