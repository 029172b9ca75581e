// SPDX-License-Identifier: GPL-3.0-or-later
// Where a loopback broadcast may not reach the simulated meters (Windows), the
// demo's discovery asks each of them; every other datagram goes as it was sent.
#include "comm/lan_packets.h"
#include "comm/lan_protocol.h"
#include "demo_udp_endpoint.h"
#include "fakes/fake_udp_endpoint.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString broadcast = QStringLiteral("127.255.255.255");
const QStringList meters{QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")};

QStringList destinations(const fake_udp_endpoint& real)
{
    QStringList where;
    for (const auto& sent : real.sent())
        where << sent.host + u':' + QString::number(sent.port);
    return where;
}

} // namespace

class test_demo_discovery : public QObject {
    Q_OBJECT
private slots:
    void discovery_asks_each_meter()
    {
        fake_udp_endpoint real;
        demo_udp_endpoint demo(real, broadcast, meters);
        lan_discover(demo, QStringLiteral("127.0.0.1"), broadcast);
        QCOMPARE(destinations(real), (QStringList{u"127.0.0.2:28673"_s, u"127.0.0.3:28673"_s}));
        QCOMPARE(real.sent().at(0).data, lan_discovery_datagram());
        QCOMPARE(real.sent().at(1).data, lan_discovery_datagram());
        // The replies come to the one endpoint, as they would to a broadcast.
        QSignalSpy arrivals(&demo, &udp_endpoint::data_arrival);
        real.inject_datagram(QByteArray(10, 'x'), meters.at(1), lan_discovery_port);
        QCOMPARE(arrivals.size(), 1);
        QVERIFY(demo.has_pending_datagram());
        QCOMPARE(demo.read_datagram().sender_address, meters.at(1));
    }

    void other_datagrams_go_where_they_were_sent()
    {
        fake_udp_endpoint real;
        demo_udp_endpoint demo(real, broadcast, meters);
        // A request to one meter, and a discovery sent to one address.
        demo.set_remote_host(meters.at(0));
        demo.set_remote_port(lan_request_port);
        QVERIFY(demo.send(QByteArray("\x61\x00", 2)));
        lan_discover(demo, QStringLiteral("127.0.0.1"), meters.at(1));
        QCOMPARE(destinations(real), (QStringList{u"127.0.0.2:28674"_s, u"127.0.0.3:28673"_s}));
    }

    void without_meters_the_broadcast_goes_as_it_is()
    {
        fake_udp_endpoint real;
        demo_udp_endpoint demo(real, broadcast, {});
        lan_discover(demo, QStringLiteral("127.0.0.1"), broadcast);
        QCOMPARE(destinations(real), QStringList{u"127.255.255.255:28673"_s});
    }
};

QTEST_GUILESS_MAIN(test_demo_discovery)
#include "test_demo_discovery.moc"
