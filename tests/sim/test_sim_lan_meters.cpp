// SPDX-License-Identifier: GPL-3.0-or-later
// The LAN meters as a client on loopback sees them.

#include "fakes/free_loopback_addresses.h"
#include "base/wine.h"
#include "sim_lan_meters.h"
#include "sim_lan_packets.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

namespace {

// init() freezes the model time here and sets the meters' clocks to the same moment, so replies
// can be compared exactly. The clock rows show this Sunday as weekday 1.
const QDateTime frozen(QDate(2026, 12, 20), QTime(14, 5, 31)); // a Sunday

// The packet is zero-filled and its size is independent of the code, which lets the junk rows pair
// a known code with a wrong length. The size must reach past the two fields written at offsets 2
// and 4.
QByteArray request(std::int16_t code, qsizetype size)
{
    QByteArray packet(size, '\0');
    sim_lan_write_int16(packet, 2, code);
    sim_lan_write_int16(packet, 4, 116);
    return packet;
}

QByteArray values_request(const std::array<int, sim_quantity_count>& codes)
{
    // A code travels as two 16-bit numbers, code / 128 and code % 128, four bytes per position.
    // Code 29 at position 5 puts 0 at offset 148 and 29 at offset 150.
    QByteArray packet = request(sim_lan_values_request, sim_lan_values_size);
    for (int i = 0; i < sim_quantity_count; ++i) {
        sim_lan_write_int16(packet, 128 + 4 * i, std::int16_t(codes[std::size_t(i)] / 128));
        sim_lan_write_int16(packet, 130 + 4 * i, std::int16_t(codes[std::size_t(i)] % 128));
    }
    return packet;
}

float float_at(const QByteArray& packet, int offset)
{
    // Nothing here checks the range, so offset + 4 must lie within the packet.
    return qFromLittleEndian<float>(packet.constData() + offset);
}

} // namespace

// Each test gets three fresh meters and one client socket from init(). A test sends raw packets
// through the client, collects the answers with next_datagram() and compares them with what the
// lan object reports about the same meter. Port 28674 takes the values and clock requests, port
// 28673 the discovery.
class test_sim_lan_meters : public QObject
{
    Q_OBJECT
    std::unique_ptr<sim_lan_meters> lan;
    std::unique_ptr<QUdpSocket> client;

    QNetworkDatagram next_datagram()
    {
        // Waiting with qWait() keeps this thread's event loop running between the checks. After 10
        // s without an answer the caller gets an invalid datagram, so its comparisons fail instead
        // of the test hanging.
        const QDeadlineTimer deadline(10000);
        while (!client->hasPendingDatagrams() && !deadline.hasExpired())
            QTest::qWait(5);
        return client->hasPendingDatagrams() ? client->receiveDatagram() : QNetworkDatagram();
    }

private slots:
    // Wine binds a socket on a loopback address to the whole loopback
    // network: LAN meters on one port at several addresses cannot start there
    // (Windows binds each address apart). The Windows tests read a LAN meter
    // of the Linux simulator instead (scripts/test-windows.sh).
    void initTestCase()
    {
        // A skip in initTestCase() skips the tests of the whole class, not just this function.
        if (running_under_wine())
            QSKIP("Wine binds a loopback address as the whole loopback network");
    }
    void init()
    {
        sim_lan_options o;
        o.count = 3;
        // The address comes from a search for a free block, which can fail; the null check stops
        // the test before meters are set up on a null address.
        o.first_address = free_loopback_block(3);
        QVERIFY(!o.first_address.isNull());
        o.freeze_at = frozen;
        o.clock_start = frozen;
        lan = std::make_unique<sim_lan_meters>(o);
        QVERIFY2(lan->start(), qPrintable(lan->error_string()));
        client = std::make_unique<QUdpSocket>();
        // Port 0 lets the system pick a free port, and the meters reply to wherever the request
        // came from.
        QVERIFY(client->bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    }
    void cleanup()
    {
        client.reset();
        lan.reset();
    }

    void values_from_the_meters_own_address_data()
    {
        QTest::addColumn<int>("meter");
        // Rows hold an index, not an address: Qt Test builds them before init() has run, when
        // there are no meters to ask yet.
        QTest::newRow("first") << 0;
        QTest::newRow("third") << 2;
    }
    void values_from_the_meters_own_address()
    {
        QFETCH(int, meter);
        const QHostAddress address = lan->addresses().at(meter);
        client->writeDatagram(values_request(sim_request_codes), address, 28674);
        const QNetworkDatagram reply = next_datagram();
        // Three meters share one port number, so the sender's address is what tells a client which
        // of them answered.
        QCOMPARE(reply.senderAddress(), address);
        QCOMPARE(reply.senderPort(), 28674);
        const QByteArray data = reply.data();
        QCOMPARE(data.size(), 1328);
        QCOMPARE(sim_lan_read_int16(data, 2), 4);
        QCOMPARE(sim_lan_read_int16(data, 4), 116);
        // The model time is frozen, so the values asked for here, after the reply, are still the
        // ones the meter sent.
        const auto expected = lan->values(address).value();
        for (int i = 0; i < sim_quantity_count; ++i)
            QCOMPARE(float_at(data, 128 + 4 * i), expected[std::size_t(i)]);
        QVERIFY(expected[0] > 220 && expected[0] < 240); // voltage L1
        // Two meters must differ, or a reply carrying a neighbour's values would pass the
        // comparison above.
        QVERIFY(lan->values(lan->addresses().at(0)) != lan->values(lan->addresses().at(1)));
    }

    void values_follow_the_requested_codes()
    {
        // Each float answers the code pair at its position; unknown codes read 0.
        std::array<int, sim_quantity_count> codes = sim_request_codes;
        // In the standard order a meter that ignored the requested codes would pass too. Reversed,
        // position 0 asks for the last standard code and must return standard[39], while position
        // 39 returns standard[0].
        std::reverse(codes.begin(), codes.end());
        // Replaced after the reversal, so the unknown code sits at position 5 of the packet as
        // sent, and its float at offset 148.
        codes[5] = 29;
        const QHostAddress address = lan->addresses().at(1);
        client->writeDatagram(values_request(codes), address, 28674);
        const QByteArray data = next_datagram().data();
        const auto standard = lan->values(address).value();
        QCOMPARE(float_at(data, 128), standard[39]);
        QCOMPARE(float_at(data, 128 + 4 * 39), standard[0]);
        QCOMPARE(float_at(data, 128 + 4 * 5), 0.0f);
    }

    void clock_read_and_write_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<int>("reply_code");
        QTest::addColumn<QList<int>>("fields"); // second, minute, hour, weekday, day, month, year
        QTest::addColumn<QDateTime>("clock_after");
        QTest::addColumn<bool>("refuses_setting");
        QTest::newRow("read") << request(sim_lan_clock_read, 116) << 11 << QList{31, 5, 14, 1, 20, 12, 26} << frozen
                              << false;

        // The seven fields take two bytes apiece from offset 120, so the body ends at 120 + 2 * 7
        // = 134, the size of the whole packet.
        QByteArray write = request(sim_lan_clock_write, 134);
        // 7 December 2026 is a Monday, hence weekday 2 in a count that starts with Sunday as 1.
        const QList<int> set{15, 30, 10, 2, 7, 12, 26};
        for (int k = 0; k < set.size(); ++k)
            sim_lan_write_int16(write, 120 + 2 * k, std::int16_t(set[k]));
        QTest::newRow("write") << write << 13 << set << QDateTime(QDate(2026, 12, 7), QTime(10, 30, 15)) << false;

        QByteArray impossible = write;
        // Month is field 5, at 120 + 2 * 5 = 130. The change goes into a copy, so the valid packet
        // can be used again in the last row.
        sim_lan_write_int16(impossible, 130, 13); // month 13
        QTest::newRow("impossible write keeps the clock")
            << impossible << 13 << QList{31, 5, 14, 1, 20, 12, 26} << frozen << false;
        QTest::newRow("a write not taken: answered, the clock as it was")
            << write << 13 << QList{31, 5, 14, 1, 20, 12, 26} << frozen << true;
    }
    void clock_read_and_write()
    {
        QFETCH(QByteArray, packet);
        QFETCH(int, reply_code);
        QFETCH(QList<int>, fields);
        QFETCH(QDateTime, clock_after);
        QFETCH(bool, refuses_setting);
        const QHostAddress address = lan->addresses().at(0);
        // Set before the packet goes out, since it decides how the meter treats a write. Rows that
        // expect a normal clock pass false.
        QVERIFY(lan->set_clock_faults(address, 0, refuses_setting));
        client->writeDatagram(packet, address, 28674);
        const QNetworkDatagram reply = next_datagram();
        QCOMPARE(reply.senderAddress(), address);
        const QByteArray data = reply.data();
        // A read and a write get a reply of the same size, although the read request has just 116
        // bytes.
        QCOMPARE(data.size(), 134);
        QCOMPARE(sim_lan_read_int16(data, 2), reply_code);
        QList<int> got;
        for (int k = 0; k < 7; ++k)
            got.append(sim_lan_read_int16(data, 120 + 2 * k));
        QCOMPARE(got, fields);
        // The reply alone could echo the request, so the meter's own clock is checked as well. The
        // second meter's clock must not have moved.
        QCOMPARE(lan->meter_clock(address).value(), clock_after);
        QCOMPARE(lan->meter_clock(lan->addresses().at(1)).value(), frozen);
    }

    void junk_gets_no_reply_data()
    {
        QTest::addColumn<QByteArray>("junk");
        QTest::newRow("empty") << QByteArray();
        // One byte less than the 116 of the clock read that gets an answer.
        QTest::newRow("shorter than a header") << request(sim_lan_clock_read, 115);
        QTest::newRow("values request cut short") << request(sim_lan_values_request, 200);
        // Long enough for a clock read, but a write needs 134 bytes to hold its seven fields.
        QTest::newRow("clock write without its body") << request(sim_lan_clock_write, 116);
        QTest::newRow("a reply code") << request(sim_lan_values_reply, 1328);
        QTest::newRow("code 260") << request(260, 1328);
        // These two bytes do get an answer on port 28673, as discovery() shows; here they go to
        // 28674. The length is given because the second byte is zero.
        QTest::newRow("discovery on the request port") << QByteArray("\x61\x00", 2);
    }
    void junk_gets_no_reply()
    {
        // The clock read behind the junk proves the meter has read both.
        QFETCH(QByteArray, junk);
        const QHostAddress address = lan->addresses().at(0);
        client->writeDatagram(junk, address, 28674);
        client->writeDatagram(request(sim_lan_clock_read, 116), address, 28674);
        // An answer to the junk would be first in the queue and would not carry the clock read's
        // reply code 11. The next line catches one that came after it.
        QCOMPARE(sim_lan_read_int16(next_datagram().data(), 2), 11);
        QVERIFY(!client->hasPendingDatagrams());
    }

    void discovery_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<int>("answering"); // -1: all meters
        QTest::newRow("broadcast") << QStringLiteral("127.255.255.255") << -1;
        // The meter's address is not known when the rows are built, so an empty destination tells
        // the test to look it up by index.
        QTest::newRow("straight to the second meter") << QString() << 1;
    }
    void discovery()
    {
        QFETCH(QString, destination);
        QFETCH(int, answering);
        const QList<QHostAddress> ours = lan->addresses();
        const QHostAddress to = destination.isEmpty() ? ours.at(answering) : QHostAddress(destination);
        QVERIFY(client->writeDatagram(QByteArray("\x61\x00", 2), to, 28673) == 2);

        const QList<QHostAddress> expected = answering < 0 ? ours : QList{ours.at(answering)};
        QList<QHostAddress> answered;
        // Foreign replies do not count towards the expected number. If a meter stays silent,
        // next_datagram() returns an invalid datagram and the check below ends the loop.
        while (answered.size() < expected.size()) {
            const QNetworkDatagram reply = next_datagram();
            QVERIFY(reply.isValid());
            if (!ours.contains(reply.senderAddress()))
                continue; // another simulator on this machine
            QCOMPARE(reply.senderPort(), 28673);
            const QByteArray data = reply.data();
            QCOMPARE(data.size(), 1112);
            QCOMPARE(sim_lan_read_int16(data, 102), 12);
            QCOMPARE(qFromBigEndian<quint32>(data.constData() + 6), reply.senderAddress().toIPv4Address());
            answered.append(reply.senderAddress());
        }
        // The lists are compared in order: the meters must answer in the order of addresses(), and
        // one that answers twice makes the lists differ.
        QCOMPARE(answered, expected);
        // Nothing else in the reply but the address and the 12.
        QByteArray zeroed = sim_lan_build_discovery_reply(0);
        sim_lan_write_int16(zeroed, 102, 0);
        QCOMPARE(zeroed, QByteArray(1112, '\0'));
    }

    void binds_loopback_only_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("count");
        QTest::newRow("private network") << QStringLiteral("10.0.0.2") << 1;
        QTest::newRow("any address") << QStringLiteral("0.0.0.0") << 1;
        QTest::newRow("loopback broadcast") << QStringLiteral("127.255.255.255") << 1;
        QTest::newRow("runs past loopback") << QStringLiteral("127.255.255.254") << 2;
        // A loopback address too, but the meters take IPv4 addresses.
        QTest::newRow("IPv6") << QStringLiteral("::1") << 1;
    }
    void binds_loopback_only()
    {
        QFETCH(QString, first);
        QFETCH(int, count);
        sim_lan_options o;
        o.first_address = QHostAddress(first);
        o.count = count;
        sim_lan_meters other(o);
        // The refusal comes from start() and not from the constructor, and it must leave a message
        // for the user.
        QVERIFY(!other.start());
        QVERIFY(!other.error_string().isEmpty());
    }
};

QTEST_GUILESS_MAIN(test_sim_lan_meters)
#include "test_sim_lan_meters.moc"
