// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <vector>

struct udp_datagram {
    QByteArray data;
    QString sender_address; // dotted IPv4
    quint16 sender_port = 0;
};

struct outgoing_datagram {
    QString remote_host; // dotted IPv4
    QByteArray data;
};

// The one UDP endpoint of the program, as the LAN protocol uses it.
// Implementations: qt_udp_endpoint (QUdpSocket) and, in tests, a fake.
class udp_endpoint : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~udp_endpoint() override = default;

    // Harmless when already closed.
    virtual void close() = 0;
    virtual void set_remote_host(const QString& address) = 0;
    virtual void set_remote_port(quint16 port) = 0;
    // Bind to local port 0 (any free port) at the given local address, or at
    // any address when it is empty. False when the address is not local.
    virtual bool bind(const QString& local_address) = 0;
    // One call, one datagram, to the remote host and port set before. Binds to
    // any address first when not bound. False on failure.
    virtual bool send(const QByteArray& datagram) = 0;
    // Each datagram to its host, at the remote port set before, in order, as
    // send() would send them one by one: the result of each in its place. An
    // implementation may hand the system several in one call; the remote
    // host is left at the last one's.
    virtual std::vector<bool> send_each(const std::vector<outgoing_datagram>& datagrams);

    virtual bool has_pending_datagram() const = 0;
    // Size of the datagram waiting to be read, -1 when none.
    virtual qint64 pending_datagram_size() const = 0;
    // Source port of the datagram waiting to be read, 0 when none.
    virtual quint16 pending_sender_port() const = 0;
    // One whole datagram; never a part of one, never two joined.
    virtual udp_datagram read_datagram() = 0;

    // The machine's own IPv4 address on the LAN; empty when none is found.
    virtual QString local_address() const = 0;

    // Asks for a receive buffer of at least `bytes`, now and at every later
    // bind; a buffer already larger is left alone. The system may give less.
    virtual void set_receive_buffer_size(qint64 bytes) = 0;
    // The receive buffer of the bound endpoint as the system counts it; 0
    // when not bound.
    virtual qint64 receive_buffer_size() const = 0;

signals:
    // bytes_total: the size of the datagram now waiting.
    void data_arrival(qint64 bytes_total);
};
