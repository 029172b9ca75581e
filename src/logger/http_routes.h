// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logger/metrics_text.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

// The user and password HTTP clients must give (Basic), when one is set.
struct http_login {
    QString user;
    QByteArray password;
};

// What a server answers on: --metrics only /metrics and /healthz, --http
// the page, the meters' pages and the API as well.
enum class http_routes { metrics_only, everything };

struct http_reply {
    int status = 200;
    QByteArray content_type;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // beside Content-Type and Content-Length
};

struct http_request_head {
    QByteArray method;        // "GET"
    QByteArray target;        // as sent: percent-encoded, with its query
    QByteArray authorization; // the Authorization header's value, if any
};

// The answer to one request, whatever it holds: only GET and HEAD (else
// 405), only the routes of `routes` (else 404), a meter's name only when it
// is a meter's topic level (else 404), and with a login set, 401 without it
// (but /healthz, which tells nothing). `figures` is asked only for a route
// that shows them. For HEAD the body is left out by the caller.
class meters_json_cache;
http_reply answer_http(const http_request_head& request, http_routes routes, const std::optional<http_login>& login,
                       const std::function<logger_figures()>& figures, meters_json_cache& cache);
