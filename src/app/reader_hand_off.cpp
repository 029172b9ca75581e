// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/reader_hand_off.h"

#include "app/hand_off_message.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

#if defined(Q_OS_LINUX)
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// The same file however it was named: the folder's canonical path (the file
// itself may not exist yet), with Windows' letter case set aside.
QString settings_file_identity(const QString& settings_path)
{
    const QFileInfo file(QFileInfo(settings_path).absoluteFilePath());
    QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(file.absolutePath());
    QString identity = QDir(folder).filePath(file.fileName());
#if defined(Q_OS_WIN)
    identity = identity.toLower();
#endif
    return identity;
}

QString user_name()
{
    const QString name = qEnvironmentVariable("USER");
    return name.isEmpty() ? qEnvironmentVariable("USERNAME") : name;
}

// Only a peer of our own user may hand files over. Elsewhere the socket's
// own access rights (a pipe for the user) are what keep others out.
bool peer_is_this_user([[maybe_unused]] QLocalSocket& socket)
{
#if defined(Q_OS_LINUX)
    ucred peer{};
    socklen_t size = sizeof peer;
    const auto descriptor = int(socket.socketDescriptor());
    return descriptor >= 0 && ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::getuid();
#else
    return true;
#endif
}

// Whether the reader took the message, and the files it said it will not open.
bool hand_over_one(const QString& name, const QByteArray& message, int timeout_ms,
                   std::vector<hand_off_refusal>& refused)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeout_ms))
        return false;
    socket.write(message);
    // The reader answers once it has taken the files, and closes.
    QByteArray answer;
    QElapsedTimer waiting;
    waiting.start();
    hand_off_answer_reading reading;
    while (waiting.elapsed() < timeout_ms) {
        if (socket.bytesToWrite() > 0) {
            socket.waitForBytesWritten(int(timeout_ms - waiting.elapsed()));
            continue;
        }
        const bool more = socket.bytesAvailable() > 0 ||
                          socket.waitForReadyRead(int(std::max<qint64>(1, timeout_ms - waiting.elapsed())));
        answer += socket.readAll();
        const bool ended = !more && socket.state() != QLocalSocket::ConnectedState;
        reading = read_hand_off_answer(answer, ended);
        if (reading.result != hand_off_answer_reading::state::incomplete || ended)
            break;
    }
    socket.abort();
    // Taken once "taken" came, even when the list after it did not come whole.
    if (!answer.startsWith(hand_off_answer().left(6)))
        return false;
    refused.insert(refused.end(), reading.refused.begin(), reading.refused.end());
    return true;
}

} // namespace

QString hand_off_name(const QString& settings_path)
{
    const QByteArray key = (user_name() + QLatin1Char('\n') + settings_file_identity(settings_path)).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24);
    const QString name = QStringLiteral("zarvik-reader-") + QString::fromLatin1(hash);
#if defined(Q_OS_WIN)
    return name; // a pipe, opened for the user only
#else
    // In the user's own runtime folder (mode 0700), not the shared temporary one.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
#endif
}

QStringList hand_files_over(const QString& name, const QStringList& files, int timeout_ms,
                            std::vector<hand_off_refusal>* not_opened)
{
    QStringList left = files;
    std::vector<hand_off_refusal> refused;
    for (const QByteArray& message : hand_off_messages(files)) {
        if (!hand_over_one(name, message, timeout_ms, refused)) {
            if (not_opened)
                *not_opened = std::move(refused);
            return left;
        }
        const hand_off_reading sent = read_hand_off_message(message);
        for (const QString& path : sent.paths)
            left.removeOne(path);
    }
    if (not_opened)
        *not_opened = std::move(refused);
    // What is left could never be sent (a path too long): nobody can open it.
    return {};
}

hand_off_listener::hand_off_listener(QObject* parent) : QObject(parent)
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(most_connections);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection())
            take_connection(socket);
    });
}

hand_off_listener::~hand_off_listener()
{
    // The connections first, while their count is still here.
    delete server_;
}

bool hand_off_listener::listen(const QString& name)
{
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(500))
            return false; // a reader runs there
    }
    // What is left is the name of a reader that ended without closing it.
    QLocalServer::removeServer(name);
    return server_->listen(name);
}

void hand_off_listener::take_connection(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (connections_ >= most_connections || !peer_is_this_user(*socket)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++connections_;
    connect(socket, &QObject::destroyed, this, [this] { --connections_; });
    const auto drop = [socket] {
        socket->abort();
        socket->deleteLater();
    };
    QTimer::singleShot(message_timeout_ms_, socket, drop);
    struct connection_state {
        QByteArray received;
        bool answered = false;
    };
    auto state = std::make_shared<connection_state>();
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket, state, drop] {
        if (state->answered) {
            socket->readAll(); // nothing more is asked for on this connection
            return;
        }
        // Never more than one message's worth: a longer one is refused anyway.
        state->received += socket->read(hand_off_most_bytes + 1 - state->received.size());
        const hand_off_reading reading = read_hand_off_message(state->received);
        if (reading.result == hand_off_reading::state::incomplete)
            return;
        if (reading.result == hand_off_reading::state::refused) {
            drop();
            return;
        }
        state->answered = true;
        state->received.clear();
        const handed_files checked = check_handed_files(reading.paths);
        socket->write(hand_off_answer(checked.refused));
        socket->disconnectFromServer();
        if (!checked.files.isEmpty())
            emit files_received(checked.files);
    });
}
