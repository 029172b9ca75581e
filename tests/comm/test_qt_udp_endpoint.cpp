// SPDX-License-Identifier: GPL-3.0-or-later
// The QUdpSocket wrapper on loopback addresses only.
#include "comm/port/qt_udp_endpoint.h"
#include "base/wine.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

namespace {

// A meter's side of the conversation on 127.0.0.1.
struct loopback_peer {
    QUdpSocket socket;
    bool bind(const QHostAddress& address = QHostAddress::LocalHost) { return socket.bind(address, 0); }
    quint16 port() const { return socket.localPort(); }
};

} // namespace

class test_qt_udp_endpoint : public QObject {
    Q_OBJECT
private slots:
    void bind_refuses_foreign_and_malformed_addresses();
    void bind_refuses_an_address_of_another_machine();
    void send_binds_itself_and_reply_arrives_with_its_sender();
    void meters_are_reached_past_a_proxy_setting();
    void send_without_a_remote_fails();
    void no_datagram_goes_to_a_lenient_address();
    void broadcast_is_allowed();
    void unread_datagrams_are_dropped();
    void close_drops_waiting_datagrams();
    void local_address_is_a_lan_ipv4_or_empty();
    void receive_buffer_grows_and_never_shrinks();
};

void test_qt_udp_endpoint::bind_refuses_foreign_and_malformed_addresses()
{
    qt_udp_endpoint endpoint;
    QVERIFY(endpoint.bind(QStringLiteral("127.0.0.1")));
    QVERIFY(endpoint.bound_port() != 0);
    QVERIFY(endpoint.bind(QString())); // rebinding replaces the old binding
    QVERIFY(!endpoint.bind(QStringLiteral("not an address")));
    QVERIFY(!endpoint.bind(QStringLiteral("::1")));
    endpoint.close();
    QCOMPARE(endpoint.bound_port(), quint16(0));
}

void test_qt_udp_endpoint::bind_refuses_an_address_of_another_machine()
{
    // Wine binds such an address as any address, where Windows and Linux refuse it.
    if (running_under_wine())
        QSKIP("Wine binds an address that is not the machine's");
    qt_udp_endpoint endpoint;
    QVERIFY(!endpoint.bind(QStringLiteral("192.0.2.1")));
    QCOMPARE(endpoint.bound_port(), quint16(0));
}

void test_qt_udp_endpoint::send_binds_itself_and_reply_arrives_with_its_sender()
{
    loopback_peer peer;
    QVERIFY(peer.bind());
    qt_udp_endpoint endpoint;
    endpoint.set_remote_host(QStringLiteral("127.0.0.1"));
    endpoint.set_remote_port(peer.port());
    QVERIFY(endpoint.send(QByteArray("\x61\x00", 2)));
    QVERIFY(endpoint.bound_port() != 0);

    QTRY_VERIFY_WITH_TIMEOUT(peer.socket.hasPendingDatagrams(), 10000);
    const QNetworkDatagram request = peer.socket.receiveDatagram();
    QCOMPARE(request.data(), QByteArray("\x61\x00", 2));
    QCOMPARE(request.senderPort(), int(endpoint.bound_port()));

    udp_datagram got;
    quint16 seen_port = 0;
    qint64 seen_size = -1;
    connect(&endpoint, &udp_endpoint::data_arrival, this, [&](qint64 bytes_total) {
        seen_size = bytes_total;
        seen_port = endpoint.pending_sender_port();
        QCOMPARE(endpoint.pending_datagram_size(), bytes_total);
        got = endpoint.read_datagram();
    });
    const QByteArray answer(1112, '\x07');
    QCOMPARE(peer.socket.writeDatagram(answer, request.senderAddress(), quint16(request.senderPort())),
             qint64(answer.size()));
    QTRY_COMPARE_WITH_TIMEOUT(got.data, answer, 10000);
    QCOMPARE(seen_size, qint64(1112));
    QCOMPARE(seen_port, peer.port());
    QCOMPARE(got.sender_port, peer.port());
    QCOMPARE(got.sender_address, QStringLiteral("127.0.0.1"));
    QVERIFY(!endpoint.has_pending_datagram());
}

void test_qt_udp_endpoint::meters_are_reached_past_a_proxy_setting()
{
    loopback_peer peer;
    QVERIFY(peer.bind());
    // A proxy nobody answers: a socket that used it could not even bind.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), 1));
    const auto restore = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });

    qt_udp_endpoint endpoint;
    QVERIFY(endpoint.bind(QStringLiteral("127.0.0.1")));
    endpoint.set_remote_host(QStringLiteral("127.0.0.1"));
    endpoint.set_remote_port(peer.port());
    QVERIFY(endpoint.send(QByteArray("\x61\x00", 2)));
    QTRY_VERIFY_WITH_TIMEOUT(peer.socket.hasPendingDatagrams(), 10000);
    QCOMPARE(peer.socket.receiveDatagram().data(), QByteArray("\x61\x00", 2));
}

void test_qt_udp_endpoint::send_without_a_remote_fails()
{
    qt_udp_endpoint endpoint;
    QVERIFY(!endpoint.send(QByteArray("x")));
    endpoint.set_remote_host(QStringLiteral("no such host"));
    endpoint.set_remote_port(9);
    QVERIFY(!endpoint.send(QByteArray("x")));
}

// What the C library would read as 127.0.0.1 reaches nothing; the strict
// form with leading zeros (decimal) does.
void test_qt_udp_endpoint::no_datagram_goes_to_a_lenient_address()
{
    loopback_peer peer;
    QVERIFY(peer.bind());
    qt_udp_endpoint endpoint;
    endpoint.set_remote_port(peer.port());
    for (const char* lenient : {"127.1", "127.0.1", "2130706433", "0x7f.0.0.1", "0177.0.0.1x", "127.0.0.1.", "127.0.0.256"}) {
        endpoint.set_remote_host(QString::fromLatin1(lenient));
        QVERIFY2(!endpoint.send(QByteArray("\x61\x00", 2)), lenient);
    }
    endpoint.set_remote_host(QStringLiteral(" 127.000.000.001 "));
    QVERIFY(endpoint.send(QByteArray("\x62\x00", 2)));
    QTRY_VERIFY_WITH_TIMEOUT(peer.socket.hasPendingDatagrams(), 10000);
    QCOMPARE(peer.socket.receiveDatagram().data(), QByteArray("\x62\x00", 2));
    QTest::qWait(50);
    QVERIFY(!peer.socket.hasPendingDatagrams());
}

void test_qt_udp_endpoint::broadcast_is_allowed()
{
    // A broadcast on the loopback network reaches a socket bound to any address.
    loopback_peer peer;
    QVERIFY(peer.bind(QHostAddress::AnyIPv4));
    qt_udp_endpoint endpoint;
    QVERIFY(endpoint.bind(QStringLiteral("127.0.0.1")));
    endpoint.set_remote_host(QStringLiteral("127.255.255.255"));
    endpoint.set_remote_port(peer.port());
    QVERIFY(endpoint.send(QByteArray("\x61\x00", 2)));
    QTRY_VERIFY_WITH_TIMEOUT(peer.socket.hasPendingDatagrams(), 10000);
    QCOMPARE(peer.socket.receiveDatagram().data(), QByteArray("\x61\x00", 2));
}

void test_qt_udp_endpoint::unread_datagrams_are_dropped()
{
    qt_udp_endpoint endpoint;
    QVERIFY(endpoint.bind(QStringLiteral("127.0.0.1")));
    QSignalSpy arrivals(&endpoint, &udp_endpoint::data_arrival);
    loopback_peer peer;
    QVERIFY(peer.bind());
    for (int i = 1; i <= 3; ++i)
        peer.socket.writeDatagram(QByteArray(i, 'a'), QHostAddress::LocalHost, endpoint.bound_port());
    QTRY_COMPARE_WITH_TIMEOUT(arrivals.count(), 3, 10000);
    QCOMPARE(arrivals.at(0).at(0).toLongLong(), 1);
    QCOMPARE(arrivals.at(2).at(0).toLongLong(), 3);
    QVERIFY(!endpoint.has_pending_datagram());
    QCOMPARE(endpoint.pending_sender_port(), quint16(0));
    QCOMPARE(endpoint.pending_datagram_size(), qint64(-1));
    QCOMPARE(endpoint.read_datagram().data, QByteArray());
}

void test_qt_udp_endpoint::close_drops_waiting_datagrams()
{
    qt_udp_endpoint endpoint;
    QVERIFY(endpoint.bind(QStringLiteral("127.0.0.1")));
    int arrivals = 0;
    // A handler that closes the endpoint (as a new request does) ends the offer.
    connect(&endpoint, &udp_endpoint::data_arrival, this, [&](qint64) {
        ++arrivals;
        endpoint.close();
    });
    loopback_peer peer;
    QVERIFY(peer.bind());
    const quint16 port = endpoint.bound_port();
    peer.socket.writeDatagram(QByteArray("one"), QHostAddress::LocalHost, port);
    peer.socket.writeDatagram(QByteArray("two"), QHostAddress::LocalHost, port);
    QTRY_VERIFY_WITH_TIMEOUT(arrivals >= 1, 10000);
    QCoreApplication::processEvents();
    QCOMPARE(arrivals, 1);
    QVERIFY(!endpoint.has_pending_datagram());
}

void test_qt_udp_endpoint::local_address_is_a_lan_ipv4_or_empty()
{
    qt_udp_endpoint endpoint;
    const QString address = endpoint.local_address();
    if (address.isEmpty())
        return; // a machine without a network
    QHostAddress parsed;
    QVERIFY(parsed.setAddress(address));
    QCOMPARE(parsed.protocol(), QAbstractSocket::IPv4Protocol);
    QVERIFY(!parsed.isLoopback());
}

void test_qt_udp_endpoint::receive_buffer_grows_and_never_shrinks()
{
    qt_udp_endpoint endpoint;
    QCOMPARE(endpoint.receive_buffer_size(), qint64(0)); // not bound
    QVERIFY(endpoint.bind(QStringLiteral("127.0.0.1")));
    const qint64 system_default = endpoint.receive_buffer_size();
    QVERIFY(system_default > 0);

    // Smaller than the system's own: left alone.
    endpoint.set_receive_buffer_size(4096);
    QCOMPARE(endpoint.receive_buffer_size(), system_default);
    // Larger: asked now and kept for the next bind. The system may give
    // less (net.core.rmem_max), never less than it had.
    const qint64 wanted = system_default + 64 * 1024;
    endpoint.set_receive_buffer_size(wanted);
    const qint64 grown = endpoint.receive_buffer_size();
    QVERIFY(grown >= system_default);
    QFile rmem_max(QStringLiteral("/proc/sys/net/core/rmem_max"));
    if (rmem_max.open(QIODevice::ReadOnly) && rmem_max.readAll().trimmed().toLongLong() >= wanted)
        QVERIFY2(grown >= wanted, qPrintable(QString::number(grown)));
    QVERIFY(endpoint.bind(QString()));
    QCOMPARE(endpoint.receive_buffer_size(), grown);
}

QTEST_GUILESS_MAIN(test_qt_udp_endpoint)
#include "test_qt_udp_endpoint.moc"
