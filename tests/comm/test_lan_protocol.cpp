// SPDX-License-Identifier: GPL-3.0-or-later
// LAN datagrams as bytes, and the procedures on a fake endpoint.
#include "comm/lan_packets.h"
#include "comm/lan_protocol.h"
#include "fakes/fake_clocks.h"
#include "fakes/fake_udp_endpoint.h"

#include <QTest>
#include <QtEndian>

#include <cstring>

namespace {

// Checks the LAN datagrams byte by byte and plays the request, discovery and arrival procedures on
// a fake endpoint that records each call. The helpers below build replies; a test queues one with
// a sending host and a port, then lan_datagram_arrived gives back a parsed reply or nothing.
// Discovery replies are queued on port 28673, values and clock replies on 28674. The expected call
// lists are exact, so the order of close, remote host, remote port, bind and send is part of what
// is tested.
const QString meter = QStringLiteral("10.0.0.7");
const QString discovery_target = QStringLiteral("127.255.255.255");

// Reads without a bounds check, so a test compares the packet's size first: a failed QCOMPARE
// returns from the test before a short packet could be read past its end.
qint16 int16_at(const QByteArray& bytes, qsizetype offset)
{
    return qFromLittleEndian<qint16>(bytes.constData() + offset);
}

qint32 int32_at(const QByteArray& bytes, qsizetype offset)
{
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

void put_int16(QByteArray& bytes, qsizetype offset, qint16 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

void put_float(QByteArray& bytes, qsizetype offset, float value)
{
    quint32 bits = 0;
    // The float's bit pattern is copied into an integer, so that the byte order can be set for the
    // wire whatever the host's own order is.
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian(bits, bytes.data() + offset);
}

// The address bytes stand at offsets 6 to 9 and the marker at 102. A marker other than 12 makes a
// datagram that is right in every other byte but must be dropped.
QByteArray discovery_reply(quint8 a, quint8 b, quint8 c, quint8 d, qint16 marker = 12)
{
    QByteArray bytes(1112, '\0');
    bytes[6] = static_cast<char>(a);
    bytes[7] = static_cast<char>(b);
    bytes[8] = static_cast<char>(c);
    bytes[9] = static_cast<char>(d);
    put_int16(bytes, 102, marker);
    return bytes;
}

// Code 4 with the value 100 + i at index i, cut to the given size.
QByteArray values_reply(qsizetype size = 1328)
{
    // Built at full size first and cut last, so the 40 floats, which end at offset 288, have room
    // whatever size is asked for.
    QByteArray bytes(1328, '\0');
    put_int16(bytes, 2, 4);
    for (int i = 0; i < 40; ++i)
        put_float(bytes, 128 + 4 * i, 100.0f + static_cast<float>(i));
    return bytes.left(size);
}

// A clock reply has the layout of the clock write packet, so the production builder makes it and
// only the message code at offset 2 is replaced.
QByteArray clock_reply(qint16 code)
{
    QByteArray bytes = lan_build_clock_packet(15, 30, 10, 6, 7, 12, 2026, QTime(0, 0));
    put_int16(bytes, 2, code);
    return bytes;
}

} // namespace

class test_lan_protocol : public QObject {
    Q_OBJECT
private slots:
    void init();

    void values_request_bytes();
    void clock_write_bytes();
    void clock_read_bytes();
    void time_of_day_rounds_half_to_even_data();
    void time_of_day_rounds_half_to_even();
    void parameter_codes_follow_the_catalogue();

    void request_procedure_steps_data();
    void request_procedure_steps();
    void request_to_no_meter_sends_nothing();
    void request_failures_are_silent();

    void discover_sends_from_local_address();
    void discover_retries_without_the_address();

    void discovery_reply_parsed();
    void discovery_arrivals_dropped_data();
    void discovery_arrivals_dropped();
    void values_reply_full_and_short_data();
    void values_reply_full_and_short();
    void clock_replies_data();
    void clock_replies();
    void request_port_arrivals_dropped_data();
    void request_port_arrivals_dropped();
    void other_port_is_read_and_dropped();
    void replies_are_taken_from_the_address_by_the_one_rule();
    void nothing_waiting();

private:
    // Held by pointer so that init(), and a test that needs a second start, can put a new endpoint
    // in its place.
    std::unique_ptr<fake_udp_endpoint> endpoint_;
    fake_local_clock clock_;
};

// Qt Test runs this before each test and each data row, so queued datagrams, recorded calls and
// failure settings don't pass from one row to the next.
void test_lan_protocol::init()
{
    endpoint_ = std::make_unique<fake_udp_endpoint>();
    // 10:00:05 is 10 * 3600 + 5 = 36005 seconds after midnight, the number the request tests look
    // for at offset 88.
    clock_.set(QDateTime(QDate(2026, 12, 20), QTime(10, 0, 5)));
}

void test_lan_protocol::values_request_bytes()
{
    const QByteArray packet = lan_build_values_request(lan_parameter_codes(), QTime(10, 0, 5));
    QCOMPARE(packet.size(), 1328);
    QCOMPARE(int32_at(packet, 88), 36005);
    QCOMPARE(int16_at(packet, 0), 0);
    QCOMPARE(int16_at(packet, 2), 3);
    QCOMPARE(int16_at(packet, 4), 116);
    QCOMPARE(int16_at(packet, 6), 231);
    QCOMPARE(int16_at(packet, 96), 0);
    QCOMPARE(int16_at(packet, 98), 1);
    QCOMPARE(int32_at(packet, 116), 0);
    QCOMPARE(int32_at(packet, 120), 39);
    QCOMPARE(int32_at(packet, 124), 231);
    // Each code takes four bytes from offset 128, as two 16-bit halves with the high one first.
    // Entry 13 therefore has its high half at 180 and its low half, 18, at 182.
    QCOMPARE(int16_at(packet, 128 + 4 * 13), 0);
    QCOMPARE(int16_at(packet, 128 + 4 * 13 + 2), 18);
    QCOMPARE(int16_at(packet, 128 + 4 * 39 + 2), 42);
    // The 40 codes end at 128 + 160 = 288, and the 1040 bytes from there to the end must be zero.
    QCOMPARE(packet.mid(128 + 4 * 40), QByteArray(1328 - 128 - 160, '\0'));
    // Everything the header leaves unnamed is zero.
    QCOMPARE(packet.mid(8, 80), QByteArray(80, '\0'));
    QCOMPARE(packet.mid(100, 16), QByteArray(16, '\0'));
}

void test_lan_protocol::clock_write_bytes()
{
    const QByteArray packet = lan_build_clock_packet(15, 30, 10, 1, 7, 12, 2026, QTime(9, 0));
    QCOMPARE(packet.size(), 134);
    QCOMPARE(int16_at(packet, 2), 12);
    QCOMPARE(int16_at(packet, 6), 231);
    QCOMPARE(int16_at(packet, 96), 18);
    QCOMPARE(int16_at(packet, 98), 1);
    QCOMPARE(int32_at(packet, 88), 32400);
    QCOMPARE(int32_at(packet, 116), 0);
    // The seven values keep the order of the builder's arguments. Two bytes each from offset 120,
    // they end at 134, the size of the packet.
    const qint16 fields[] = {15, 30, 10, 1, 7, 12, 2026};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(int16_at(packet, 120 + 2 * i), fields[i]);
}

void test_lan_protocol::clock_read_bytes()
{
    const QByteArray packet = lan_build_clock_read_request(QTime(0, 0, 1));
    // The read request stops at offset 116, where the write packet still carries a number and the
    // clock fields.
    QCOMPARE(packet.size(), 116);
    QCOMPARE(int16_at(packet, 2), 10);
    QCOMPARE(int16_at(packet, 6), 101);
    QCOMPARE(int16_at(packet, 96), 0);
    QCOMPARE(int16_at(packet, 98), 0);
    QCOMPARE(int32_at(packet, 88), 1);
}

void test_lan_protocol::time_of_day_rounds_half_to_even_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("seconds");
    QTest::newRow("midnight") << QTime(0, 0) << 0;
    QTest::newRow("x.499 down") << QTime(10, 0, 5, 499) << 36005;
    QTest::newRow("odd + .5 up") << QTime(10, 0, 5, 500) << 36006;
    // 36006.5 lies between 36006 and 36007 and goes to the even one. Rounding halves up would pass
    // the row before this one and fail here.
    QTest::newRow("even + .5 down") << QTime(10, 0, 6, 500) << 36006;
    QTest::newRow("x.501 up") << QTime(10, 0, 6, 501) << 36007;
    // 86399.5 rounds to 86400, one more than the last whole second of the day; it does not wrap to
    // 0.
    QTest::newRow("last half second") << QTime(23, 59, 59, 500) << 86400;
}

void test_lan_protocol::time_of_day_rounds_half_to_even()
{
    QFETCH(QTime, time);
    QFETCH(int, seconds);
    QCOMPARE(lan_time_of_day(time), seconds);
    // The header must carry the same rounded number, so the two can't come to round differently.
    QCOMPARE(int32_at(lan_build_header(3, 231, 0, 1, time), 88), seconds);
}

void test_lan_protocol::parameter_codes_follow_the_catalogue()
{
    const parameter_catalogue catalogue = init_parameter_catalogue();
    const lan_code_list& codes = lan_parameter_codes();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        QCOMPARE(codes[i].high, qint16(0));
        // Entry i of the request has to be the code of catalogue entry i. The low half is
        // converted because the catalogue keeps its codes as floats and QCOMPARE wants one type on
        // both sides.
        QCOMPARE(float(codes[i].low), catalogue[i].request_code);
    }
}

void test_lan_protocol::request_procedure_steps_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("local");
    QTest::addColumn<int>("size");
    QTest::newRow("values, bound locally") << 0 << "192.168.1.5" << 1328;
    // An empty local address means that no bind call is expected before the send.
    QTest::newRow("values, any address") << 0 << "" << 1328;
    QTest::newRow("clock read") << 1 << "192.168.1.5" << 116;
    QTest::newRow("clock write") << 2 << "" << 134;
}

void test_lan_protocol::request_procedure_steps()
{
    QFETCH(int, kind);
    QFETCH(QString, local);
    QFETCH(int, size);
    bool sent = false;
    // The three procedures share one expected sequence; only the size of the datagram tells them
    // apart.
    switch (kind) {
    case 0: sent = lan_request_values(*endpoint_, clock_, meter, local); break;
    case 1: sent = lan_request_clock(*endpoint_, clock_, meter, local); break;
    default: sent = lan_send_clock(*endpoint_, clock_, meter, local, 15, 30, 10, 1, 7, 12, 2026); break;
    }
    QVERIFY(sent);
    // The endpoint is closed before it is given its remote side, and bound only after that. The
    // comparison is of the whole list, so an extra or a moved call fails too.
    QStringList expected{"close", "set_remote_host 10.0.0.7", "set_remote_port 28674"};
    if (!local.isEmpty())
        expected << "bind " + local;
    expected << QStringLiteral("send %1").arg(size);
    QCOMPARE(endpoint_->calls(), expected);
    QCOMPARE(endpoint_->sent().size(), std::size_t(1));
    QCOMPARE(endpoint_->sent()[0].host, meter);
    QCOMPARE(endpoint_->sent()[0].port, quint16(28674));
    QCOMPARE(int32_at(endpoint_->sent()[0].data, 88), 36005); // taken from the local clock
}

void test_lan_protocol::request_to_no_meter_sends_nothing()
{
    QVERIFY(!lan_request_values(*endpoint_, clock_, QString(), QString()));
    QVERIFY(!lan_request_clock(*endpoint_, clock_, QString(), QString()));
    QVERIFY(!lan_send_clock(*endpoint_, clock_, QString(), QString(), 0, 0, 0, 1, 1, 1, 2026));
    // Not even close is called: without a meter address the procedures return before they touch
    // the endpoint.
    QVERIFY(endpoint_->calls().isEmpty());
}

void test_lan_protocol::request_failures_are_silent()
{
    endpoint_->fail_bind_to(QStringLiteral("10.9.9.9"));
    QVERIFY(!lan_request_values(*endpoint_, clock_, meter, QStringLiteral("10.9.9.9")));
    QVERIFY(endpoint_->sent().empty());
    // A send that fails is recorded as a call but not among the sent datagrams, so the call list
    // has to be searched as well to show that none was tried after the failed bind.
    QVERIFY(!endpoint_->calls().join(u'|').contains(QStringLiteral("send")));

    // The second request has no local address, so it makes no bind and the send is the step that
    // fails.
    endpoint_->set_send_fails(true);
    QVERIFY(!lan_request_values(*endpoint_, clock_, meter, QString()));
    QVERIFY(endpoint_->sent().empty());
}

void test_lan_protocol::discover_sends_from_local_address()
{
    lan_discover(*endpoint_, QStringLiteral("192.168.1.5"), discovery_target);
    QCOMPARE(endpoint_->calls(), (QStringList{"close", "set_remote_host 127.255.255.255",
                                              "set_remote_port 28673", "bind 192.168.1.5", "send 2"}));
    QCOMPARE(endpoint_->sent().size(), std::size_t(1));
    // The length is given because the second byte is zero; without it the array would end after
    // the first byte.
    QCOMPARE(endpoint_->sent()[0].data, QByteArray("\x61\x00", 2));
    QCOMPARE(endpoint_->sent()[0].host, discovery_target);
    QCOMPARE(endpoint_->sent()[0].port, quint16(28673));
}

void test_lan_protocol::discover_retries_without_the_address()
{
    endpoint_->fail_bind_to(QStringLiteral("10.9.9.9"));
    lan_discover(*endpoint_, QStringLiteral("10.9.9.9"), discovery_target);
    // After the failed bind a second one follows without an address, and then the send. The
    // endpoint is not closed again, nor its remote side set again. The values request above gives
    // up at the same failure.
    QCOMPARE(endpoint_->calls(), (QStringList{"close", "set_remote_host 127.255.255.255",
                                              "set_remote_port 28673", "bind 10.9.9.9", "bind", "send 2"}));
    QCOMPARE(endpoint_->sent().size(), std::size_t(1));
    QCOMPARE(endpoint_->sent()[0].bound_address, QString());

    // Both attempts failing ends quietly.
    endpoint_ = std::make_unique<fake_udp_endpoint>();
    endpoint_->set_send_fails(true);
    lan_discover(*endpoint_, QStringLiteral("192.168.1.5"), discovery_target);
    // The bind works here and the send fails, which also leads to the second attempt. That makes
    // two sends, and no third.
    QCOMPARE(endpoint_->calls().filter(QStringLiteral("send")).size(), 2);
}

void test_lan_protocol::discovery_reply_parsed()
{
    // Taken from any host: discovery replies come from meters not yet known.
    endpoint_->queue_datagram(discovery_reply(10, 0, 0, 7), meter, 28673);
    const auto arrived = lan_datagram_arrived(*endpoint_, 1112, QStringLiteral("127.0.0.9"));
    QVERIFY(arrived);
    // get_if gives null when the reply is of another kind, so the pointer is checked before it is
    // used.
    const auto* discovery = std::get_if<lan_discovery_reply>(&*arrived);
    QVERIFY(discovery);
    QCOMPARE(discovery->meters, (std::vector<found_meter>{{"10.0.0.7", "10.0.0.7-Zarvik-N4", 4}}));
    // The datagram is taken off the queue, and a discovery reply is not answered with a request.
    QCOMPARE(endpoint_->pending_count(), std::size_t(0));
    QVERIFY(endpoint_->sent().empty());
}

// The first row keeps the size and spoils the marker. The 556, 557 and 1113 byte rows keep the
// marker, which lies within all of them, and spoil the size, so a check of the marker alone would
// let them through.
void test_lan_protocol::discovery_arrivals_dropped_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::newRow("marker not 12") << discovery_reply(10, 0, 0, 7, 11);
    QTest::newRow("556 bytes") << discovery_reply(10, 0, 0, 7).left(556);
    QTest::newRow("557 bytes") << discovery_reply(10, 0, 0, 7).left(557);
    QTest::newRow("1113 bytes") << discovery_reply(10, 0, 0, 7) + '\0';
    QTest::newRow("two bytes (our own broadcast)") << QByteArray("\x61\x00", 2);
}

void test_lan_protocol::discovery_arrivals_dropped()
{
    QFETCH(QByteArray, datagram);
    endpoint_->queue_datagram(datagram, meter, 28673);
    // The announced size is the true one, so a drop here can't come from a difference between the
    // two.
    QVERIFY(!lan_datagram_arrived(*endpoint_, datagram.size(), QString()));
    QCOMPARE(endpoint_->pending_count(), std::size_t(0)); // read, not left in the queue
}

void test_lan_protocol::values_reply_full_and_short_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("carried");
    QTest::newRow("1328 bytes") << 1328 << 40;
    // The values start at offset 128, so 200 bytes hold (200 - 128) / 4 = 18 of them.
    QTest::newRow("200 bytes: 18 floats") << 200 << 18;
    QTest::newRow("132 bytes: 1 float") << 132 << 1;
}

void test_lan_protocol::values_reply_full_and_short()
{
    QFETCH(int, size);
    QFETCH(int, carried);
    endpoint_->queue_datagram(values_reply(size), meter, 28674);
    const auto arrived = lan_datagram_arrived(*endpoint_, size, meter);
    QVERIFY(arrived);
    const auto* values = std::get_if<lan_values_reply>(&*arrived);
    QVERIFY(values);
    // Past the end of a short reply there is no reading (the quantity grows stale).
    for (int i = 0; i < 40; ++i) {
        // Checked both ways: a value missing before the cut fails, and so does one made up after
        // it, for instance a zero.
        QCOMPARE(values->values[std::size_t(i)].has_value(), i < carried);
        if (i < carried)
            QCOMPARE(*values->values[std::size_t(i)], 100.0f + float(i));
    }
}

void test_lan_protocol::clock_replies_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("read reply 11") << 11;
    QTest::newRow("write reply 13") << 13;
}

void test_lan_protocol::clock_replies()
{
    QFETCH(int, code);
    endpoint_->queue_datagram(clock_reply(static_cast<qint16>(code)), meter, 28674);
    const auto arrived = lan_datagram_arrived(*endpoint_, 134, meter);
    QVERIFY(arrived);
    const auto* reply = std::get_if<lan_clock_reply>(&*arrived);
    QVERIFY(reply);
    // The packet starts with 15, 30, 10 and the parsed clock with 10, 30, 15; the 6 moves from
    // fourth place to last. All seven numbers differ, so two swapped fields would show.
    QCOMPARE(reply->clock, (meter_clock{10, 30, 15, 7, 12, 2026, 6}));
}

void test_lan_protocol::request_port_arrivals_dropped_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<qint64>("bytes_total");
    QTest::addColumn<QString>("sender");
    QByteArray code_260 = values_reply();
    // 260 is 256 + 4, so its low byte equals the code of a values reply. A parser that looked at
    // one byte only would take it.
    put_int16(code_260, 2, 260);
    QTest::newRow("message code 260") << code_260 << qint64(1328) << meter;
    QTest::newRow("values from another host") << values_reply() << qint64(1328) << "10.0.0.8";
    QTest::newRow("clock from another host") << clock_reply(11) << qint64(134) << "127.0.0.3";
    // The datagram is a good one of 1328 bytes; only the announced 1327 is wrong.
    QTest::newRow("size differs from announced") << values_reply() << qint64(1327) << meter;
    QTest::newRow("2050 bytes") << values_reply() + QByteArray(722, '\0') << qint64(2050) << meter;
    QTest::newRow("empty") << QByteArray() << qint64(0) << meter;
    // A values reply that carries no value is no reply.
    QTest::newRow("values header only") << values_reply(128) << qint64(128) << meter;
    // Three bytes of the first float are there, one too few to make a value. The 4 byte row ends
    // right after the message code.
    QTest::newRow("values, 131 bytes") << values_reply(131) << qint64(131) << meter;
    QTest::newRow("values, 4 bytes") << values_reply(4) << qint64(4) << meter;
}

void test_lan_protocol::request_port_arrivals_dropped()
{
    QFETCH(QByteArray, datagram);
    QFETCH(qint64, bytes_total);
    QFETCH(QString, sender);
    endpoint_->queue_datagram(datagram, sender, 28674);
    QVERIFY(!lan_datagram_arrived(*endpoint_, bytes_total, meter));
    // Dropped means read and thrown away. A datagram left at the head of the queue would stand
    // before the good ones behind it.
    QCOMPARE(endpoint_->pending_count(), std::size_t(0));
}

// Leading zeros are decimal, as the request went: 010.000.0.07 is 10.0.0.7
// (not the C library's octal 8.0.0.7); a stored lenient form takes nothing.
void test_lan_protocol::replies_are_taken_from_the_address_by_the_one_rule()
{
    // Three stored forms are tried in turn: the first, with spaces and leading zeros, matches its
    // sender, the second must not match the octal reading, and the third would match under the C
    // library's short form.
    endpoint_->queue_datagram(values_reply(), meter, 28674);
    QVERIFY(lan_datagram_arrived(*endpoint_, 1328, QStringLiteral(" 010.000.0.07 ")));
    endpoint_->queue_datagram(values_reply(), QStringLiteral("8.0.0.7"), 28674);
    QVERIFY(!lan_datagram_arrived(*endpoint_, 1328, QStringLiteral("010.000.0.07")));
    endpoint_->queue_datagram(values_reply(), meter, 28674);
    QVERIFY(!lan_datagram_arrived(*endpoint_, 1328, QStringLiteral("10.7")));
}

void test_lan_protocol::other_port_is_read_and_dropped()
{
    // Both datagrams have the same bytes and the same host, so the port alone decides. One call
    // reads one datagram, which is why a second call is needed for the good one.
    endpoint_->queue_datagram(values_reply(), meter, 5000);
    endpoint_->queue_datagram(values_reply(), meter, 28674);
    QVERIFY(!lan_datagram_arrived(*endpoint_, 1328, meter));
    QCOMPARE(endpoint_->pending_count(), std::size_t(1));
    QVERIFY(lan_datagram_arrived(*endpoint_, 1328, meter)); // the one behind it is not lost
}

void test_lan_protocol::nothing_waiting()
{
    // An announced size is no promise: with an empty queue the result is nothing.
    QVERIFY(!lan_datagram_arrived(*endpoint_, 1112, meter));
}

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(test_lan_protocol)
#include "test_lan_protocol.moc"
