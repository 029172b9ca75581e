// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/http_server.h"

#include "logger/meters_api.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// The result goes to answer_http as text, and handleRequest compares it with "HEAD". A value
// outside the list becomes "OTHER", so the method is never empty.
QByteArray method_name(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return QByteArrayLiteral("GET");
    case QHttpServerRequest::Method::Head: return QByteArrayLiteral("HEAD");
    case QHttpServerRequest::Method::Post: return QByteArrayLiteral("POST");
    case QHttpServerRequest::Method::Put: return QByteArrayLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QByteArrayLiteral("DELETE");
    case QHttpServerRequest::Method::Options: return QByteArrayLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch: return QByteArrayLiteral("PATCH");
    case QHttpServerRequest::Method::Connect: return QByteArrayLiteral("CONNECT");
    case QHttpServerRequest::Method::Trace: return QByteArrayLiteral("TRACE");
    default: return QByteArrayLiteral("OTHER");
    }
}

// Watches one connection: what it sends before an answer, and for how long.
class connection_guard final : public QObject {
public:
    // The guard is a child of the socket it watches, so it goes when the socket goes and socket_
    // stays valid for its whole life. The clock starts here, at the accept, so a client that
    // connects and sends nothing falls under the request deadline too.
    connection_guard(QTcpSocket* socket, const http_limits& limits)
        : QObject(socket)
        , socket_(socket)
        , limits_(limits)
    {
        deadline_.setSingleShot(true);
        connect(&deadline_, &QTimer::timeout, socket, &QTcpSocket::abort);
        // Connected before the HTTP server's own slots, so this sees the
        // bytes before it parses them.
        connect(socket, &QTcpSocket::readyRead, this, &connection_guard::arrived);
        connect(socket, &QTcpSocket::bytesWritten, this, &connection_guard::answered);
        deadline_.start(limits_.request_deadline_ms);
        // Set from the start, so that the first bytes do not restart the deadline in arrived().
        waiting_for_answer_ = true;
    }

private:
    void arrived()
    {
        // Adds what is unread at this signal; the server's own slot, which runs next, takes the
        // bytes out. A request in three pieces of 6000 bytes, each read in between, adds up to
        // 18000 and passes the default limit of 16384. The peek further down leaves the bytes in
        // place for the parser.
        unanswered_bytes_ += socket_->bytesAvailable();
        // Only the first bytes after an answer start a new deadline. Later pieces do not extend
        // it, so a client that sends one byte at a time still runs out of time.
        if (!waiting_for_answer_) {
            waiting_for_answer_ = true;
            deadline_.start(limits_.request_deadline_ms);
        }
        if (unanswered_bytes_ > limits_.largest_request_bytes)
            refuse("431 Request Header Fields Too Large");
        // The server would hand an upgraded connection to a WebSocket
        // server nobody here listens to, and keep it.
        else if (socket_->peek(unanswered_bytes_).toLower().contains("\nupgrade:"))
            refuse("400 Bad Request");
    }

    // Written by hand on the socket, because at this point there is no parsed request to make a
    // responder from.
    void refuse(const char* status)
    {
        socket_->write(QByteArray("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        // abort() throws away whatever is still in the write buffer, so the status must be handed
        // to the kernel first.
        socket_->flush();
        // The server's parser, next in line, must not read a closed socket.
        disconnect(socket_, &QTcpSocket::readyRead, nullptr, nullptr);
        socket_->abort();
    }

    void answered()
    {
        // A long reply leaves in several writes, each with its own signal. Until the buffer is
        // empty the request deadline keeps running, so it also bounds a client that reads its
        // answer slowly.
        if (socket_->bytesToWrite() > 0)
            return;
        // The next request on a kept connection gets the full byte allowance again.
        unanswered_bytes_ = 0;
        waiting_for_answer_ = false;
        // The same timer now measures idleness; starting it replaces what was left of the request
        // deadline.
        deadline_.start(limits_.idle_deadline_ms);
    }

    QTcpSocket* socket_;
    const http_limits limits_;
    QTimer deadline_;
    qint64 unanswered_bytes_ = 0;
    bool waiting_for_answer_ = false;
};

// Takes a connection only while fewer than the most are open: the rest wait
// in the kernel's listen queue, and those that came in one burst with the
// last taken are refused (closed unanswered).
class bounded_tcp_server final : public QTcpServer {
public:
    explicit bounded_tcp_server(const http_limits& limits)
        : limits_(limits)
    {
    }
    int open() const { return open_; }

protected:
    // Replaces the base method so that a socket is counted and guarded before the HTTP server
    // learns of it.
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QTcpSocket(this);
        // A socket that fails here has not been counted yet, so it can be deleted without touching
        // open_.
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        if (open_ >= limits_.most_connections) {
            socket->abort();
            delete socket;
            return;
        }
        // With the default of 32, the 32nd connection brings open_ to 32 and pauses accepting; the
        // first one destroyed brings it to 31 and resumes it.
        if (++open_ >= limits_.most_connections)
            pauseAccepting();
        // Counts down at destruction, not at disconnection: a closed socket that still waits for
        // its deleteLater holds its place.
        connect(socket, &QObject::destroyed, this, [this] {
            if (--open_ < limits_.most_connections)
                resumeAccepting();
        });
        // deleteLater, because the signal comes from inside the socket's own code, where a plain
        // delete would pull the object from under its caller.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Must come before addPendingConnection, since the guard relies on having its readyRead
        // slot connected ahead of the server's.
        new connection_guard(socket, limits_);
        addPendingConnection(socket);
    }

private:
    const http_limits limits_;
    int open_ = 0;
};

// Translates between Qt's request and responder and the plain structures of answer_http, which
// decides status, headers and body. The cache lives here so that it lasts from one request to the
// next.
class routed_http_server final : public QAbstractHttpServer {
public:
    routed_http_server(http_routes routes, std::optional<http_login> login, std::function<logger_figures()> figures)
        : routes_(routes)
        , login_(std::move(login))
        , figures_(std::move(figures))
    {
    }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        http_request_head head;
        head.method = method_name(request.method());
        const QUrl url = request.url();
        // Kept percent-encoded, so the target looks as it did on the wire: "/a%20b?x=1" stays
        // exactly that.
        head.target = url.path(QUrl::FullyEncoded).toUtf8();
        if (url.hasQuery())
            head.target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
        bool close_after = false;
        for (const auto& [name, value] : request.headers()) {
            // Header names match in any case. When a header is repeated, the last one counts.
            if (name.compare("authorization", Qt::CaseInsensitive) == 0)
                head.authorization = value;
            else if (name.compare("connection", Qt::CaseInsensitive) == 0)
                close_after = value.toLower().contains("close");
        }
        const http_reply reply = answer_http(head, routes_, login_, figures_, cache_);
        QHttpServerResponder responder = makeResponder(request, socket);
        responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
        responder.writeHeader(QByteArrayLiteral("Content-Type"), reply.content_type);
        // The full body size, for HEAD as well, where it tells what a GET would bring. On a kept
        // connection the client needs it to find the end of the reply.
        responder.writeHeader(QByteArrayLiteral("Content-Length"), QByteArray::number(reply.body.size()));
        responder.writeHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
        responder.writeHeader(QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff"));
        // The page's own style and script, its own API, nothing else.
        responder.writeHeader(QByteArrayLiteral("Content-Security-Policy"),
                              QByteArrayLiteral("default-src 'none'; style-src 'unsafe-inline'; script-src "
                                                "'unsafe-inline'; connect-src 'self'; base-uri 'none'; "
                                                "form-action 'none'; frame-ancestors 'none'"));
        for (const auto& [name, value] : reply.headers)
            responder.writeHeader(name, value);
        if (close_after)
            responder.writeHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("close"));
        // HEAD still calls writeBody with nothing in it, since that call ends the header section.
        responder.writeBody(head.method == "HEAD" ? QByteArray() : reply.body);
        // The server keeps every connection open; a client that will not
        // send another request should not hold one of the few.
        if (close_after)
            socket->disconnectFromHost();
        return true;
    }

    void missingHandler(const QHttpServerRequest&, QTcpSocket* socket) override
    {
        socket->abort(); // handleRequest answers every request
    }

private:
    http_routes routes_;
    std::optional<http_login> login_;
    std::function<logger_figures()> figures_;
    meters_json_cache cache_;
};

} // namespace

// Kept out of the header so that Qt's HTTP server classes do not appear there;
// http_server_none.cpp defines an empty one in its place, and a build links one of the two.
struct http_server::http_side {
    http_side(http_routes routes, std::optional<http_login> login, std::function<logger_figures()> figures,
              const http_limits& given_limits)
        : server(routes, std::move(login), std::move(figures))
        , limits(given_limits)
    {
    }
    routed_http_server server;
    http_limits limits;
    bounded_tcp_server* listener = nullptr; // owned by server once bound
};

bool http_server_in_this_build()
{
    return true;
}

http_server::http_server(http_routes routes, std::optional<http_login> login, std::function<logger_figures()> figures,
                         http_limits limits, QObject* parent)
    : QObject(parent)
    , http_(std::make_unique<http_side>(routes, std::move(login), std::move(figures), limits))
{
}

// Defined here because the unique_ptr can delete http_side only where its type is complete.
http_server::~http_server() = default;

// Until the listener is handed over at the end the unique_ptr owns it, so a failed listen frees it
// and leaves port_ and http_ as they were.
bool http_server::listen(const QHostAddress& address, quint16 port, QString& error)
{
    auto listener = std::make_unique<bounded_tcp_server>(http_->limits);
    if (!listener->listen(address, port)) {
        error = QStringLiteral("cannot serve HTTP on %1:%2: %3")
                    .arg(address.toString())
                    .arg(port)
                    .arg(listener->errorString().isEmpty() ? QStringLiteral("unknown error") : listener->errorString());
        return false;
    }
    // Read back from the listener, so that a request for port 0 gives the port the system picked.
    port_ = listener->serverPort();
    http_->listener = listener.get();
    // Parented before release(), so the listener has an owner at every step.
    listener->setParent(&http_->server);
    http_->server.bind(listener.release());
    return true;
}

int http_server::open_connections() const
{
    return http_->listener ? http_->listener->open() : 0;
}
