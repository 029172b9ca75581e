// SPDX-License-Identifier: GPL-3.0-or-later
// The QUdpSocket wrapper on loopback addresses only.
#include "comm/port/qt_udp_endpoint.h"
#include "base/wine.h"
#include "fakes/free_loopback_addresses.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <memory>
#include <vector>

namespace {

// A meter's side of the conversation on 127.0.0.1.
struct loopback_peer {
    // Stays unbound until bind() is called, so port() is 0 before that.
    QUdpSocket socket;
    // Port 0 lets the system choose a free port, so tests need no fixed number. Read it back with
    // port() after a successful bind.
    bool bind(const QHostAddress& address = QHostAddress::LocalHost) { return socket.bind(address, 0); }
    quint16 port() const { return socket.localPort(); }
};

} // namespace

// Qt Test calls the private slots in the order declared. A slot whose name ends in _data fills a
// table for the slot of the same name without that ending, which then runs once per row, so the
// two names must change together.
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
    void send_each_sends_what_send_would_data();
    void send_each_sends_what_send_would();
    void a_burst_arrives_whole_and_in_order_data();
    void a_burst_arrives_whole_and_in_order();
};

void test_qt_udp_endpoint::bind_refuses_foreign_and_malformed_addresses()
{
    qt_udp_endpoint endpoint;
    QVERIFY(endpoint.bind(QStringLiteral("127.0.0.1")));
    QVERIFY(endpoint.bound_port() != 0);
    // An empty address is accepted and is not treated as malformed.
    QVERIFY(endpoint.bind(QString())); // rebinding replaces the old binding
    QVERIFY(!endpoint.bind(QStringLiteral("not an address")));
    // A well-formed IPv6 loopback address is refused too, so bind() is held to IPv4.
    QVERIFY(!endpoint.bind(QStringLiteral("::1")));
    // Called explicitly so that the zero port below is a result of close(), whatever the refused
    // binds left behind.
    endpoint.close();
    QCOMPARE(endpoint.bound_port(), quint16(0));
}

void test_qt_udp_endpoint::bind_refuses_an_address_of_another_machine()
{
    // Wine binds such an address as any address, where Windows and Linux refuse it.
    if (running_under_wine())
        QSKIP("Wine binds an address that is not the machine's");
    qt_udp_endpoint endpoint;
    // The address comes from a block reserved for documentation, so no real machine should own it.
    // It is well formed, which leaves the refusal to the system and not to the parsing.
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
    // The length is passed because the payload holds a zero byte; without it QByteArray would stop
    // there and send one byte. No bind() comes before this call, so send() has to bind the
    // endpoint.
    QVERIFY(endpoint.send(QByteArray("\x61\x00", 2)));
    QVERIFY(endpoint.bound_port() != 0);

    QTRY_VERIFY_WITH_TIMEOUT(peer.socket.hasPendingDatagrams(), 10000);
    const QNetworkDatagram request = peer.socket.receiveDatagram();
    QCOMPARE(request.data(), QByteArray("\x61\x00", 2));
    // The port the peer sees must be the one the endpoint reports, since replies go back to it.
    // QNetworkDatagram gives the port as an int, hence the cast.
    QCOMPARE(request.senderPort(), int(endpoint.bound_port()));

    udp_datagram got;
    quint16 seen_port = 0;
    // Starts at -1 so that a handler that did not run cannot pass for one that saw an empty
    // datagram.
    qint64 seen_size = -1;
    // During the signal the datagram is still pending, so its size and sender port are asked first
    // and read_datagram() comes last, as it takes the datagram away. A failed QCOMPARE in here
    // leaves just the lambda, and got then stays empty.
    connect(&endpoint, &udp_endpoint::data_arrival, this, [&](qint64 bytes_total) {
        seen_size = bytes_total;
        seen_port = endpoint.pending_sender_port();
        QCOMPARE(endpoint.pending_datagram_size(), bytes_total);
        got = endpoint.read_datagram();
    });
    const QByteArray answer(1112, '\x07');
    QCOMPARE(peer.socket.writeDatagram(answer, request.senderAddress(), quint16(request.senderPort())),
             qint64(answer.size()));
    // The wait runs the event loop, which is what lets the endpoint notice the reply and emit the
    // signal.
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
    // The peer binds before the proxy is set. It uses the application default like any plain
    // socket, so binding it later would send it to the dead proxy.
    QVERIFY(peer.bind());
    // A proxy nobody answers: a socket that used it could not even bind.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), 1));
    // The proxy is application-wide, and a failing QVERIFY returns from the test at once. The
    // guard clears it on that path too; otherwise later tests would inherit it.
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
    // Setting a bad host reports nothing here; the refusal shows in the result of send().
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
    // The forms include missing parts, one plain number (127 * 16777216 + 1 = 2130706433),
    // hexadecimal, trailing characters and a part above 255.
    for (const char* lenient : {"127.1", "127.0.1", "2130706433", "0x7f.0.0.1", "0177.0.0.1x", "127.0.0.1.", "127.0.0.256"}) {
        endpoint.set_remote_host(QString::fromLatin1(lenient));
        QVERIFY2(!endpoint.send(QByteArray("\x61\x00", 2)), lenient);
    }
    // Spaces around the address are tolerated, and zero-padded parts are read as plain numbers:
    // 000 is 0 and 001 is 1.
    endpoint.set_remote_host(QStringLiteral(" 127.000.000.001 "));
    QVERIFY(endpoint.send(QByteArray("\x62\x00", 2)));
    QTRY_VERIFY_WITH_TIMEOUT(peer.socket.hasPendingDatagrams(), 10000);
    // The refused sends carried 0x61 and this one 0x62. Had one of them leaked out, it would be
    // queued ahead and be read here instead.
    QCOMPARE(peer.socket.receiveDatagram().data(), QByteArray("\x62\x00", 2));
    // Gives a late stray datagram time to arrive before the queue is declared empty.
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
    // The system refuses a send to a broadcast address unless the socket has SO_BROADCAST set, so
    // a true result already shows that the option is on.
    QVERIFY(endpoint.send(QByteArray("\x61\x00", 2)));
    QTRY_VERIFY_WITH_TIMEOUT(peer.socket.hasPendingDatagrams(), 10000);
    QCOMPARE(peer.socket.receiveDatagram().data(), QByteArray("\x61\x00", 2));
}

void test_qt_udp_endpoint::unread_datagrams_are_dropped()
{
    qt_udp_endpoint endpoint;
    QVERIFY(endpoint.bind(QStringLiteral("127.0.0.1")));
    // The spy records the signals but does not call read_datagram(), so each datagram goes unread.
    QSignalSpy arrivals(&endpoint, &udp_endpoint::data_arrival);
    loopback_peer peer;
    QVERIFY(peer.bind());
    // Sizes 1, 2 and 3 make the signal's argument tell which datagram was offered.
    for (int i = 1; i <= 3; ++i)
        peer.socket.writeDatagram(QByteArray(i, 'a'), QHostAddress::LocalHost, endpoint.bound_port());
    QTRY_COMPARE_WITH_TIMEOUT(arrivals.count(), 3, 10000);
    QCOMPARE(arrivals.at(0).at(0).toLongLong(), 1);
    QCOMPARE(arrivals.at(2).at(0).toLongLong(), 3);
    // A datagram left unread when its signal returns is not kept for later. From here on the
    // endpoint must give its idle answers: port 0, size -1 and empty data. The -1 keeps "nothing
    // pending" apart from an empty datagram, which UDP allows.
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
    // Saved first because the handler closes the endpoint, after which bound_port() is 0.
    const quint16 port = endpoint.bound_port();
    peer.socket.writeDatagram(QByteArray("one"), QHostAddress::LocalHost, port);
    peer.socket.writeDatagram(QByteArray("two"), QHostAddress::LocalHost, port);
    QTRY_VERIFY_WITH_TIMEOUT(arrivals >= 1, 10000);
    // One more turn of the event loop gives a second offer the chance to show itself before the
    // count is checked.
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
    // Read from the bound socket, because the default differs between systems. The sizes below are
    // judged against it.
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
    // Where this file is missing, as outside Linux, the open fails and the stricter check is
    // skipped. The same happens when the limit is below the wanted size.
    QFile rmem_max(QStringLiteral("/proc/sys/net/core/rmem_max"));
    if (rmem_max.open(QIODevice::ReadOnly) && rmem_max.readAll().trimmed().toLongLong() >= wanted)
        QVERIFY2(grown >= wanted, qPrintable(QString::number(grown)));
    QVERIFY(endpoint.bind(QString()));
    // The rebind does not repeat the request, so an equal size shows that the endpoint remembered
    // it.
    QCOMPARE(endpoint.receive_buffer_size(), grown);
}

namespace {

// The 16-bit IPv4 length allows 65535 bytes; less 20 for the IP header and 8 for the UDP header,
// 65507 remain. One byte more is refused by the system.
constexpr qsizetype largest_ipv4_datagram = 65507;

// What each of several meters on their own loopback addresses (one port for
// all) received: bytes and sender port, in order.
struct meter_rig {
    // Held by pointer because a QUdpSocket can be neither copied nor moved.
    std::vector<std::unique_ptr<QUdpSocket>> meters;
    quint16 port = 0;

    // Binds count consecutive addresses from a free block to one shared port. Returns false if no
    // block is found or a bind fails; the meters bound until then stay in the list.
    bool start(int count)
    {
        const QHostAddress first = free_loopback_block(count);
        if (first.isNull())
            return false;
        for (int i = 0; i < count; ++i) {
            auto meter = std::make_unique<QUdpSocket>();
            meter->setProxy(QNetworkProxy::NoProxy);
            // For the first meter port is still 0 and the system picks one; the later meters must
            // get that same number on their own addresses.
            if (!meter->bind(QHostAddress(first.toIPv4Address() + static_cast<quint32>(i)), port))
                return false;
            port = meter->localPort();
            meters.push_back(std::move(meter));
        }
        return true;
    }
    // The index is not checked and must be below the count given to start().
    QString address(std::size_t meter) const { return meters[meter]->localAddress().toString(); }
    // Every datagram now waiting, per meter: "port:hex" each.
    std::vector<QStringList> take(std::size_t expected)
    {
        std::vector<QStringList> got(meters.size());
        std::size_t total = 0;
        QElapsedTimer waited;
        waited.start();
        // After ten seconds the loop gives up and returns what came without reporting a failure,
        // so the caller has to compare the result. With expected at 0 it ends after one pass.
        while (waited.elapsed() < 10000) {
            for (std::size_t i = 0; i < meters.size(); ++i)
                while (meters[i]->hasPendingDatagrams()) {
                    // The limit lies above the largest IPv4 datagram, so none is cut short.
                    const QNetworkDatagram d = meters[i]->receiveDatagram(70000);
                    // A datagram holding "0" and a zero byte, sent from port 40000, is recorded as
                    // "40000:3000".
                    got[i] << QString::number(d.senderPort()) + u':' + QString::fromLatin1(d.data().toHex());
                    ++total;
                }
            if (total >= expected)
                break;
            QTest::qWait(5);
        }
        QTest::qWait(20); // nothing more may come
        for (std::size_t i = 0; i < meters.size(); ++i)
            while (meters[i]->hasPendingDatagrams()) {
                // The marker has no port and no colon, so it fails the sender port check in the
                // test and survives without_ports().
                got[i] << QStringLiteral("extra");
                meters[i]->receiveDatagram();
            }
        return got;
    }
};

// The sender port in a rig's record, which differs between two endpoints.
QStringList without_ports(QStringList list)
{
    // "40000:3000" becomes "3000". For an entry without a colon indexOf() gives -1, so mid(0)
    // keeps it whole.
    for (QString& item : list)
        item = item.mid(item.indexOf(u':') + 1);
    return list;
}

} // namespace

// The batch goes out as the same datagrams, to the same meters and in the
// same order, as one send() each, and a datagram the system or the address
// rule refuses fails alone, in its place.
void test_qt_udp_endpoint::send_each_sends_what_send_would_data()
{
    QTest::addColumn<int>("meters");
    QTest::addColumn<int>("datagrams");
    // These two columns hold positions in the batch, counted from 0, not meter numbers.
    QTest::addColumn<QList<int>>("refused_address_at");
    QTest::addColumn<QList<int>>("oversized_at");
    QTest::newRow("one") << 1 << 1 << QList<int>{} << QList<int>{};
    QTest::newRow("a batch of 16") << 16 << 16 << QList<int>{} << QList<int>{};
    QTest::newRow("17: more than a batch") << 17 << 17 << QList<int>{} << QList<int>{};
    // Datagram i goes to meter i % meters, so here each of the 5 meters gets 8 datagrams and their
    // order per meter is tested.
    QTest::newRow("meters asked twice") << 5 << 40 << QList<int>{} << QList<int>{};
    QTest::newRow("a lenient address in the middle") << 8 << 16 << QList<int>{7} << QList<int>{};
    QTest::newRow("the system refuses one mid-batch") << 8 << 16 << QList<int>{} << QList<int>{5};
    QTest::newRow("the first and the last refused") << 4 << 9 << QList<int>{0} << QList<int>{8};
    // Nothing may arrive in this row, so the expected count is 0.
    QTest::newRow("all refused") << 2 << 3 << QList<int>{0, 2} << QList<int>{1};
}

void test_qt_udp_endpoint::send_each_sends_what_send_would()
{
    QFETCH(int, meters);
    QFETCH(int, datagrams);
    QFETCH(QList<int>, refused_address_at);
    QFETCH(QList<int>, oversized_at);
    if (running_under_wine())
        QSKIP("Wine binds a loopback address as the whole loopback network: the meters cannot share their port");
    meter_rig rig;
    QVERIFY(rig.start(meters));

    std::vector<outgoing_datagram> batch;
    std::size_t expected = 0;
    for (int i = 0; i < datagrams; ++i) {
        outgoing_datagram d;
        // With 8 meters, datagram 9 goes to meter 1. A refused position gets a short address form
        // that send() rejects.
        d.remote_host = refused_address_at.contains(i) ? QStringLiteral("127.1") : rig.address(std::size_t(i % meters));
        // Contents and lengths vary so that a swapped or cut datagram shows: number 9 is "9", two
        // 0xA5 bytes and a zero byte. The zero at the end would be lost if the data were treated
        // as a C string.
        d.data = oversized_at.contains(i) ? QByteArray(largest_ipv4_datagram + 1, 'x')
                                          : QByteArray::number(i) + QByteArray(i % 7, char(0xA5)) + QByteArray(1, '\0');
        // The conditional covers the whole "or" expression, so this adds 0 for a datagram that
        // must fail and 1 otherwise.
        expected += refused_address_at.contains(i) || oversized_at.contains(i) ? 0 : 1;
        batch.push_back(d);
    }

    qt_udp_endpoint one_by_one;
    QVERIFY(one_by_one.bind(QStringLiteral("127.0.0.1")));
    one_by_one.set_remote_port(rig.port);
    std::vector<bool> sent_alone;
    for (const outgoing_datagram& d : batch) {
        one_by_one.set_remote_host(d.remote_host);
        sent_alone.push_back(one_by_one.send(d.data));
    }
    // Empties the meters before the batch is sent, so the two rounds cannot mix.
    const std::vector<QStringList> alone = rig.take(expected);

    qt_udp_endpoint batched;
    QVERIFY(batched.bind(QStringLiteral("127.0.0.1")));
    batched.set_remote_port(rig.port);
    // The result has one flag per datagram, in batch order. The port was set once on the endpoint
    // and serves the whole batch.
    const std::vector<bool> sent_batched = batched.send_each(batch);
    const std::vector<QStringList> together = rig.take(expected);

    QCOMPARE(sent_batched, sent_alone);
    // Compares with the table as well, since both ways of sending could agree and still be wrong.
    for (int i = 0; i < datagrams; ++i)
        QCOMPARE(bool(sent_batched[std::size_t(i)]), !refused_address_at.contains(i) && !oversized_at.contains(i));
    for (std::size_t m = 0; m < std::size_t(meters); ++m) {
        QCOMPARE(without_ports(together[m]), without_ports(alone[m]));
        // Every datagram must leave from the endpoint's own bound port, or a meter would reply to
        // a socket nobody reads.
        for (const QString& item : together[m])
            QVERIFY2(item.startsWith(QString::number(batched.bound_port()) + u':'), qPrintable(item));
    }
}

// Replies that wait together are offered one at a time, each whole, in the
// order they came, however many the system hands over in one call.
void test_qt_udp_endpoint::a_burst_arrives_whole_and_in_order_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("largest_at"); // -1: none
    QTest::newRow("one") << 1 << -1;
    QTest::newRow("two") << 2 << -1;
    QTest::newRow("a batch of meters") << 17 << -1;
    QTest::newRow("as many as the queue holds") << 64 << -1;
    QTest::newRow("one more than the queue holds") << 65 << -1;
    QTest::newRow("a flood") << 150 << -1;
    QTest::newRow("the largest datagram in the middle") << 3 << 1;
    QTest::newRow("the largest datagram first") << 2 << 0;
}

void test_qt_udp_endpoint::a_burst_arrives_whole_and_in_order()
{
    QFETCH(int, count);
    QFETCH(int, largest_at);
    qt_udp_endpoint endpoint;
    QVERIFY(endpoint.bind(QStringLiteral("127.0.0.1")));
    // Asks for room for the burst, which waits in the socket until the event loop runs; what does
    // not fit there is lost.
    endpoint.set_receive_buffer_size(1024 * 1024);
    std::vector<udp_datagram> got;
    connect(&endpoint, &udp_endpoint::data_arrival, this, [&](qint64 bytes_total) {
        QCOMPARE(endpoint.pending_datagram_size(), bytes_total);
        got.push_back(endpoint.read_datagram());
    });
    loopback_peer peer;
    QVERIFY(peer.bind());
    std::vector<QByteArray> sent;
    // All written before the endpoint sees any: they wait in its socket together.
    for (int i = 0; i < count; ++i) {
        // The lengths vary with i, so merged or cut datagrams show: number 14 is "14r". A
        // largest_at of -1 matches no i, so such rows have no datagram of the largest size.
        const QByteArray data = i == largest_at ? QByteArray(largest_ipv4_datagram, char(i))
                                                : QByteArray::number(i) + QByteArray(i % 13, 'r');
        QCOMPARE(peer.socket.writeDatagram(data, QHostAddress::LocalHost, endpoint.bound_port()), qint64(data.size()));
        sent.push_back(data);
    }
    // The event loop first runs here, so this is where the endpoint starts on the waiting burst.
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), sent.size(), 10000);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        QCOMPARE(got[i].data, sent[i]);
        QCOMPARE(got[i].sender_port, peer.port());
        QCOMPARE(got[i].sender_address, QStringLiteral("127.0.0.1"));
    }
    // And the endpoint still hears the next one.
    QCOMPARE(peer.socket.writeDatagram(QByteArray("after"), QHostAddress::LocalHost, endpoint.bound_port()), qint64(5));
    // Catches an endpoint that empties the burst but is no longer told of new arrivals, which the
    // comparisons above would miss.
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), sent.size() + 1, 10000);
    QCOMPARE(got.back().data, QByteArray("after"));
}

// The guiless main creates a QCoreApplication, which gives the sockets an event loop without
// needing a display.
QTEST_GUILESS_MAIN(test_qt_udp_endpoint)
#include "test_qt_udp_endpoint.moc"
