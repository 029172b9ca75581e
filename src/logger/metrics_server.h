// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// Whether this build serves metrics at all: a build without Qt's HTTP server
// (Windows here) refuses --metrics at start.
bool metrics_server_in_this_build();

// The logger's HTTP side: GET /metrics (the Prometheus text) and /healthz
// ("ok" while the logger runs its event loop). Qt's HTTP server does the
// protocol; every other path is 404.
class metrics_server final : public QObject {
    Q_OBJECT
public:
    explicit metrics_server(std::function<QByteArray()> metrics, QObject* parent = nullptr);
    ~metrics_server() override;

    // False, and why in `error`, when the address cannot be listened on.
    bool listen(const QHostAddress& address, quint16 port, QString& error);
    quint16 port() const { return port_; }

private:
    struct http_side;
    std::unique_ptr<http_side> http_;
    quint16 port_ = 0;
};
