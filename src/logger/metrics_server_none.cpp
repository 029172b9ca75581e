// SPDX-License-Identifier: GPL-3.0-or-later
// A build without Qt's HTTP server (Windows here, where its source is not to
// be had): no metrics page; --metrics is refused at start.
#include "logger/metrics_server.h"

struct metrics_server::http_side {};

bool metrics_server_in_this_build()
{
    return false;
}

metrics_server::metrics_server(std::function<QByteArray()>, QObject* parent)
    : QObject(parent)
{
}

metrics_server::~metrics_server() = default;

bool metrics_server::listen(const QHostAddress&, quint16, QString& error)
{
    error = QStringLiteral("the metrics page is not in this build");
    return false;
}
