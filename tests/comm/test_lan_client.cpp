// SPDX-License-Identifier: GPL-3.0-or-later
// The LAN client on the fake endpoint: where every datagram goes out from
// (a binding per request for the window's meter alone, one binding for a
// run of many), a discovery that leaves a run's binding alone, and one
// verdict for each datagram read, told to the traffic view.
#include "comm/lan_client.h"

#include "comm/lan_packets.h"
#include "fakes/fake_clocks.h"
#include "fakes/fake_udp_endpoint.h"

#include <QTest>

namespace {

const QString meter = QStringLiteral("127.0.6.20");

// The client works on the endpoint and the clock declared above it, so they must be built before
// it and outlive it; keep this member order. Tests read the endpoint's log of calls and the events
// gathered here.
struct client_fixture {
    fake_local_clock local;
    fake_udp_endpoint endpoint;
    lan_client client{&endpoint, local};
    std::vector<traffic_event> events;

    client_fixture()
    {
        // The tests count traffic events, so the client is told that somebody is listening.
        client.set_traffic_listened([] { return true; });
        QObject::connect(&client, &lan_client::traffic, [this](const traffic_event& e) { events.push_back(e); });
    }
};

// A full-size packet of zeros with only the message code set. That is enough here, since the tests
// look at how a datagram is judged and not at its readings.
QByteArray values_reply()
{
    QByteArray bytes(lan_values_packet_size, '\0');
    bytes[lan_code_offset] = static_cast<char>(lan_code_values_reply);
    return bytes;
}

} // namespace

class test_lan_client : public QObject {
    Q_OBJECT
private slots:
    void alone_each_request_binds_anew_data();
    void alone_each_request_binds_anew();
    void a_run_keeps_one_binding();
    void a_run_falls_back_to_any_address();
    void datagrams_are_read_judged_and_told();
};

void test_lan_client::alone_each_request_binds_anew_data()
{
    QTest::addColumn<QString>("local_address");
    QTest::addColumn<QStringList>("calls");
    // The lists are compared whole, so order counts: the old binding is closed first, the remote
    // end is set next, and the bind comes before the send. "send 4" is the length of "abcd".
    QTest::newRow("from the local address")
        << "127.0.0.1"
        << QStringList{"close", "set_remote_host 127.0.6.20", "set_remote_port 28674", "bind 127.0.0.1", "send 4"};
    // No local address: the endpoint binds itself as it sends.
    QTest::newRow("from any address")
        << "" << QStringList{"close", "set_remote_host 127.0.6.20", "set_remote_port 28674", "send 4"};
}

void test_lan_client::alone_each_request_binds_anew()
{
    QFETCH(QString, local_address);
    QFETCH(QStringList, calls);
    client_fixture f;
    QVERIFY(f.client.send(meter, QByteArray("abcd"), local_address));
    QCOMPARE(f.endpoint.calls(), calls);
    QCOMPARE(f.events.size(), std::size_t{1});
    QCOMPARE(f.events[0].peer, QStringLiteral("127.0.6.20:28674"));
    // No meter, no request.
    f.endpoint.clear_calls();
    // An empty meter address is refused before the endpoint is touched, so not even the close that
    // opens a normal request is logged.
    QVERIFY(!f.client.send(QString(), QByteArray("abcd"), local_address));
    QVERIFY(f.endpoint.calls().isEmpty());
}

void test_lan_client::a_run_keeps_one_binding()
{
    client_fixture f;
    QCOMPARE(f.client.begin_run(QStringLiteral("127.0.0.1"), 3), lan_binding::bound);
    QVERIFY(f.client.in_run());
    // Drops the calls made by starting the run, so the list below holds only what happens within
    // it.
    f.endpoint.clear_calls();
    QVERIFY(f.client.send(meter, QByteArray("abcd")));
    // This local address differs from the run's, yet no bind follows in the list: within a run the
    // run's binding wins.
    QVERIFY(f.client.send(QStringLiteral("127.0.6.21"), QByteArray("abcd"), QStringLiteral("127.0.0.9")));
    // Discovery borrows the same binding: it switches the remote port to 28673, sends its 2 bytes
    // and puts 28674 back. Requests in a run set only the host, so without that last step the next
    // one would go to the discovery port.
    f.client.discover(QStringLiteral("127.0.0.9"), QStringLiteral("127.255.255.255"));
    QVERIFY(f.client.send(meter, QByteArray("abcd")));
    // Never closed or bound again: every meter's reply keeps its way in.
    QCOMPARE(f.endpoint.calls(),
             (QStringList{"set_remote_host 127.0.6.20", "send 4", "set_remote_host 127.0.6.21", "send 4",
                          "set_remote_host 127.255.255.255", "set_remote_port 28673", "send 2",
                          "set_remote_port 28674", "set_remote_host 127.0.6.20", "send 4"}));
    f.client.end_run();
    QVERIFY(!f.client.in_run());
    QCOMPARE(f.endpoint.calls().last(), QStringLiteral("close"));
}

void test_lan_client::a_run_falls_back_to_any_address()
{
    client_fixture f;
    f.endpoint.fail_bind_to(QStringLiteral("127.0.0.9"));
    QCOMPARE(f.client.begin_run(QStringLiteral("127.0.0.9"), 1), lan_binding::bound_to_any_address);
    // Now every bind fails, the fallback included. The earlier run was not ended, so the check
    // below also shows that a failed start leaves no run on.
    f.endpoint.set_bind_fails(true);
    QCOMPARE(f.client.begin_run(QString(), 1), lan_binding::failed);
    QVERIFY(!f.client.in_run());
}

void test_lan_client::datagrams_are_read_judged_and_told()
{
    client_fixture f;
    // Stands in for the list of known meters. The 7 is an arbitrary place that must come back in
    // the judgement; no value means an unknown sender.
    const lan_sender_lookup only_meter = [](const QHostAddress& sender) -> std::optional<lan_sender> {
        if (!sender.isEqual(QHostAddress(meter), QHostAddress::ConvertV4MappedToIPv4))
            return std::nullopt;
        return lan_sender{7, true, false};
    };
    f.endpoint.queue_datagram(values_reply(), meter, 28674);
    // Same bytes and port as the first, so only the sender's address can change the verdict.
    f.endpoint.queue_datagram(values_reply(), QStringLiteral("127.0.6.99"), 28674);
    udp_datagram read;
    const lan_judgement first = f.client.take_datagram(only_meter, false, read);
    QCOMPARE(first.kind, lan_reply_kind::values);
    QCOMPARE(first.sender, std::size_t{7});
    QCOMPARE(read.sender_address, meter);
    const lan_judgement second = f.client.take_datagram(only_meter, false, read);
    QCOMPARE(second.kind, lan_reply_kind::none);
    QCOMPARE(second.verdict, traffic_verdict::from_another_sender);
    // The refused datagram was taken off the queue as well, so it cannot hold up later ones.
    QCOMPARE(f.endpoint.pending_count(), std::size_t{0});
    QCOMPARE(f.events.size(), std::size_t{2});
    QCOMPARE(f.events[1].peer, QStringLiteral("127.0.6.99:28674"));
    QCOMPARE(f.events[1].verdict, traffic_verdict::from_another_sender);
    // Nothing waiting: nothing read, nothing told.
    QCOMPARE(f.client.take_datagram(only_meter, false, read).kind, lan_reply_kind::none);
    QCOMPARE(f.events.size(), std::size_t{2});
}

QTEST_GUILESS_MAIN(test_lan_client)
#include "test_lan_client.moc"
