// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/metrics_server.h"

#include "logger/metrics_text.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTcpServer>

// Answers two GET paths over Qt's HTTP server: a metrics page and a fixed "ok". Both routes are
// set up at construction, before listen binds a port. The page's body comes from the callback,
// which runs anew for each request, so no figures are kept here.
struct metrics_server::http_side {
    QHttpServer server;
};

bool metrics_server_in_this_build()
{
    return true;
}

metrics_server::metrics_server(std::function<QByteArray()> metrics, QObject* parent)
    : QObject(parent)
    , http_(std::make_unique<http_side>())
{
    http_->server.route(QStringLiteral("/metrics"), QHttpServerRequest::Method::Get, [metrics = std::move(metrics)] {
        return QHttpServerResponse(QByteArray(metrics_content_type), metrics());
    });
    http_->server.route(QStringLiteral("/healthz"), QHttpServerRequest::Method::Get,
                   [] { return QHttpServerResponse(QByteArrayLiteral("text/plain"), QByteArrayLiteral("ok\n")); });
}

metrics_server::~metrics_server() = default;

bool metrics_server::listen(const QHostAddress& address, quint16 port, QString& error)
{
    // The server returns the port it bound, so asking for port 0 leaves the system's choice in
    // port_.
    port_ = http_->server.listen(address, port);
    if (port_ != 0)
        return true;
    // The server does not say why; a plain listener on the same address does.
    QTcpServer probe;
    // Should this attempt succeed, errorString is empty and the message says "unknown error".
    probe.listen(address, port);
    error = QStringLiteral("cannot serve metrics on %1:%2: %3")
                .arg(address.toString())
                .arg(port)
                .arg(probe.errorString().isEmpty() ? QStringLiteral("unknown error") : probe.errorString());
    return false;
}
