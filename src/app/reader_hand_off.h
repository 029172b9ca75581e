// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Files handed from a new start of the reader to the one already running for
// the same meters.txt, over a local socket named after that file and the
// user: a second full window would write its own meter list over the first
// one's on close. Only the same user reaches the socket (a folder and a
// socket of the user's own; on Linux the peer's user is checked as well).
#include "app/hand_off_message.h"

#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// The socket's name for a meters.txt path: the same for the same file and user.
QString hand_off_name(const QString& settings_path);

// Gives the files to the reader listening under name, each waiting step
// bounded by timeout_ms. Returns the files it could not hand over: all of
// them when none listens. not_opened, when given, gets the files the reader
// took but said it will not open (missing, not a regular file, unreadable).
QStringList hand_files_over(const QString& name, const QStringList& files, int timeout_ms = 3000,
                            std::vector<hand_off_refusal>* not_opened = nullptr);

class hand_off_listener final : public QObject {
    Q_OBJECT
public:
    explicit hand_off_listener(QObject* parent = nullptr);
    ~hand_off_listener() override;

    // Listens under name; a name left behind by a reader that ended without
    // closing it is taken over. False when another reader listens there (or
    // the name cannot be taken). Two starts at the very same moment can both
    // listen: the later one then gets the files.
    bool listen(const QString& name);

    // A connection that has not sent a whole message by then is dropped.
    void set_message_timeout(int ms) { message_timeout_ms_ = ms; }

    // Connections served at once; more are dropped at once.
    static constexpr int most_connections = 8;

signals:
    // Existing regular files, absolute; never empty.
    void files_received(const QStringList& files);

private:
    void take_connection(QLocalSocket* socket);

    QLocalServer* server_ = nullptr;
    int connections_ = 0;
    int message_timeout_ms_ = 5000;
};
