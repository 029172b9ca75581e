// SPDX-License-Identifier: GPL-3.0-or-later
// A build without Qt's HTTP server (Windows here, where its source is not to
// be had): no HTTP side; --metrics and --http are refused at start.
#include "logger/http_server.h"

struct http_server::http_side {};

bool http_server_in_this_build()
{
    return false;
}

http_server::http_server(http_routes, std::optional<http_login>, std::function<logger_figures()>, http_limits,
                         QObject* parent)
    : QObject(parent)
{
}

http_server::~http_server() = default;

bool http_server::listen(const QHostAddress&, quint16, QString& error)
{
    error = QStringLiteral("the HTTP server is not in this build");
    return false;
}

int http_server::open_connections() const
{
    return 0;
}
