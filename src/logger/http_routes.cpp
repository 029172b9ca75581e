// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/http_routes.h"

#include "logger/meters_api.h"
#include "logger/status_page.h"

namespace {

// Answers one HTTP request from its parsed head, without touching a socket. answer_http goes
// through its checks in a fixed order: method, health check, login, metrics, then the pages and
// the API if this server offers them. The order decides which status a client sees, for instance
// 401 rather than 404 for an unknown page without a login. Figures are fetched through the
// callback once a route needs them, and the JSON routes also pass on the caller's cache.
http_reply text_reply(int status, const QByteArray& text)
{
    return {status, QByteArrayLiteral("text/plain; charset=utf-8"), text, {}};
}

// Compares without telling, by the time it takes, how much of it matched
// (the length it may tell).
bool same_secret(const QByteArray& given, const QByteArray& wanted)
{
    if (given.size() != wanted.size())
        return false;
    unsigned difference = 0;
    // Differences are gathered with OR and the loop has no early exit, so a mismatch in the first
    // byte takes as many rounds as one in the last.
    for (qsizetype i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i]) ^ static_cast<unsigned char>(wanted[i]);
    return difference == 0;
}

bool authorised(const QByteArray& authorization, const http_login& login)
{
    // The scheme's name is compared without regard to case, together with its space, and something
    // has to follow it.
    const QByteArray scheme = QByteArrayLiteral("basic ");
    if (authorization.size() <= scheme.size() || authorization.left(scheme.size()).toLower() != scheme)
        return false;
    // Strict decoding refuses a stray character instead of skipping it.
    const auto decoded = QByteArray::fromBase64Encoding(authorization.mid(scheme.size()).trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    // The pair is compared as one piece and never split at a colon, so a password such as a:b
    // works.
    return same_secret(*decoded, login.user.toUtf8() + ':' + login.password);
}

// The meter whose topic level the percent-encoded `name` spells, if any.
std::optional<std::size_t> meter_named(const logger_figures& figures, const QByteArray& name)
{
    // A bare "/meter/" names no meter.
    if (name.isEmpty())
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromPercentEncoding(name);
    const QString level = QString::fromUtf8(bytes);
    // Bytes that are not UTF-8 turn into replacement characters, so encoding the text again does
    // not give the same bytes. "Hall%20A" passes and is looked up as "Hall A".
    if (level.toUtf8() != bytes) // not UTF-8: no level is spelt so
        return std::nullopt;
    for (std::size_t i = 0; i < figures.meters.size(); ++i) {
        if (figures.meters[i].level == level)
            return i;
    }
    return std::nullopt;
}

} // namespace

http_reply answer_http(const http_request_head& request, http_routes routes, const std::optional<http_login>& login,
                       const std::function<logger_figures()>& figures, meters_json_cache& cache)
{
    if (request.method != "GET" && request.method != "HEAD") {
        http_reply reply = text_reply(405, QByteArrayLiteral("only GET and HEAD\n"));
        reply.headers.append({QByteArrayLiteral("Allow"), QByteArrayLiteral("GET, HEAD")});
        return reply;
    }
    QByteArray path = request.target;
    // A query is ignored: "/metrics?x=1" is answered as "/metrics".
    if (const qsizetype query = path.indexOf('?'); query >= 0)
        path.truncate(query);
    // Stands before the login check so that a health probe needs no password.
    if (path == "/healthz")
        return text_reply(200, QByteArrayLiteral("ok\n"));
    if (login && !authorised(request.authorization, *login)) {
        http_reply reply = text_reply(401, QByteArrayLiteral("this logger wants a user and a password\n"));
        reply.headers.append({QByteArrayLiteral("WWW-Authenticate"), QByteArrayLiteral("Basic realm=\"zarvik-logger\", charset=\"UTF-8\"")});
        return reply;
    }
    if (path == "/metrics")
        return {200, QByteArray(metrics_content_type), metrics_text(figures()), {}};
    const http_reply missing = text_reply(404, QByteArrayLiteral("no such page\n"));
    // A server for metrics alone stops here, so the page and API routes below look to it like
    // unknown ones.
    if (routes == http_routes::metrics_only)
        return missing;
    const QByteArray html = QByteArrayLiteral("text/html; charset=utf-8");
    const QByteArray json = QByteArrayLiteral("application/json");
    if (path == "/")
        return {200, html, status_page_html(figures()), {}};
    if (path == "/api/meters")
        return {200, json, meters_json(figures(), cache), {}};
    // The slash at the end keeps these apart from the exact "/api/meters" above; what follows it
    // is the meter's name.
    for (const auto& [prefix, is_api] : {std::pair{QByteArrayLiteral("/meter/"), false},
                                         std::pair{QByteArrayLiteral("/api/meters/"), true}}) {
        if (!path.startsWith(prefix))
            continue;
        // Fetched once and kept, because the index found by meter_named is valid just for this set
        // of figures.
        const logger_figures all = figures();
        const std::optional<std::size_t> meter = meter_named(all, path.mid(prefix.size()));
        if (!meter)
            return missing;
        return is_api ? http_reply{200, json, meter_json(all, *meter, cache), {}}
                      : http_reply{200, html, meter_page_html(all, *meter), {}};
    }
    return missing;
}
