// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/udp_endpoint_contract.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A request, the clock reply's size, the largest values reply, one past it,
// a byte: sizes the protocol meets, every one of them told apart.
std::vector<QByteArray> datagrams()
{
    std::vector<QByteArray> all;
    // Other cases pick from this list by place: front() is the 2-byte request, at(2) the 2049-byte
    // reply, back() the single byte. Changing the order changes what they send.
    for (const int size : {2, 1112, 2049, 2050, 1}) {
        QByteArray bytes;
        // The size is mixed into the pattern, so the 1112-byte datagram starts 88, 101, 114 and
        // the 2049-byte one 1, 14, 27. The step of 13 is odd, so the bytes repeat only after 256
        // of them, and a shifted or cut payload does not compare equal.
        for (int i = 0; i < size; ++i)
            bytes.append(static_cast<char>((i * 13 + size) & 0xFF));
        all.push_back(bytes);
    }
    return all;
}

// Drops sender address and port, so that payloads can be compared with datagrams() in one step,
// order included.
std::vector<QByteArray> data_of(const std::vector<udp_datagram>& got)
{
    std::vector<QByteArray> data;
    for (const udp_datagram& datagram : got)
        data.push_back(datagram.data);
    return data;
}

// Sets the remote only: nothing is bound or sent until the case does so.
void aim_at_peer(endpoint_on_wire& wire)
{
    wire.endpoint().set_remote_host(wire.peer_address());
    wire.endpoint().set_remote_port(wire.peer_port());
}

// A request out, so that the meters' side knows where to answer; where
// datagrams travel, it has arrived when this returns true.
bool greet(endpoint_on_wire& wire, bool outgoing, int patience_ms)
{
    aim_at_peer(wire);
    // Counted before the send, because a case may greet twice on one wire: the second greeting
    // must wait for a new datagram, not be satisfied by the first.
    const std::size_t before = outgoing ? wire.received().size() : 0;
    if (!wire.endpoint().send(datagrams().front()))
        return false;
    // The wait also runs the event loop, in which a socket on the meters' side learns the sender's
    // address and port. Without it send_to_endpoint() could still have nowhere to answer. An
    // endpoint that sends nowhere only has to accept the send.
    return !outgoing || QTest::qWaitFor([&] { return wire.received().size() > before; }, patience_ms);
}

// Reads where the engine reads: on the notice, one datagram each. An
// endpoint without notices is read whenever something waits.
class arrival_reader {
public:
    // What was told about one datagram before it was read, next to what the read gave. told_size
    // stays -1 when no notice announced it.
    struct arrival {
        qint64 told_size = -1;
        qint64 pending_size = -1;
        quint16 pending_port = 0;
        udp_datagram datagram;
    };

    arrival_reader(udp_endpoint& endpoint, bool notices)
        : endpoint_(endpoint)
        , notices_(notices)
    {
        // The handler holds a pointer to this reader, which is why the reader cannot be copied and
        // has to disconnect before it goes.
        if (notices_)
            connection_ = QObject::connect(&endpoint_, &udp_endpoint::data_arrival, &endpoint_,
                                           [this](qint64 bytes_total) { take(bytes_total); });
    }
    // The endpoint outlives the reader in the cases, so a later notice would otherwise call into a
    // destroyed object. Without notices the connection is empty and this does nothing.
    ~arrival_reader() { QObject::disconnect(connection_); }
    arrival_reader(const arrival_reader&) = delete;
    arrival_reader& operator=(const arrival_reader&) = delete;

    // Counts from the reader's creation, not from this call: a case that reads one by one asks for
    // 1, then 2, then 3. More arrivals than asked for also end the wait, so the cases compare the
    // exact number themselves.
    bool wait_for(std::size_t count, int patience_ms)
    {
        return QTest::qWaitFor(
            [&] {
                // With notices the reading happens in the signal handler while qWaitFor runs the
                // event loop; here only the endpoints without them are emptied.
                while (!notices_ && endpoint_.has_pending_datagram())
                    take(-1);
                return arrivals.size() >= count;
            },
            patience_ms);
    }

    std::vector<arrival> arrivals;

private:
    void take(qint64 told_size)
    {
        // A notice may find the datagram already gone; that adds no arrival.
        if (!endpoint_.has_pending_datagram())
            return;
        arrival got;
        got.told_size = told_size;
        // Size and sender port are asked first, since read_datagram() takes the datagram off the
        // endpoint and they would then describe the next one or nothing.
        got.pending_size = endpoint_.pending_datagram_size();
        got.pending_port = endpoint_.pending_sender_port();
        got.datagram = endpoint_.read_datagram();
        arrivals.push_back(got);
    }

    udp_endpoint& endpoint_;
    bool notices_;
    QMetaObject::Connection connection_;
};

} // namespace

// A macro and not a function: QSKIP returns from the function it stands in, which has to be the
// case itself.
#define NEEDS_OUTGOING()                                                                                               \
    do {                                                                                                               \
        if (!rig_.no_outgoing_reason().isEmpty())                                                                      \
            QSKIP(qPrintable(rig_.no_outgoing_reason()));                                                              \
    } while (false)

void udp_endpoint_contract::sends_each_datagram_whole_and_in_order()
{
    NEEDS_OUTGOING();
    auto wire = rig_.make_wire();
    aim_at_peer(*wire);
    // Not bound yet: the first send binds it.
    for (const QByteArray& datagram : datagrams())
        QVERIFY(wire->endpoint().send(datagram));
    // The number is waited for first, then the contents are compared once, so a wrong order shows
    // as a difference and not as a timeout.
    QTRY_COMPARE_WITH_TIMEOUT(wire->received().size(), datagrams().size(), rig_.patience_ms());
    QCOMPARE(data_of(wire->received()), datagrams());
}

void udp_endpoint_contract::a_bound_endpoint_sends_from_its_address()
{
    NEEDS_OUTGOING();
    auto wire = rig_.make_wire();
    QVERIFY(wire->endpoint().bind(wire->local_address()));
    aim_at_peer(*wire);
    QVERIFY(wire->endpoint().send(datagrams().front()));
    // Waiting for exactly one datagram also makes front() below valid.
    QTRY_COMPARE_WITH_TIMEOUT(wire->received().size(), std::size_t(1), rig_.patience_ms());
    QCOMPARE(wire->received().front().sender_address, wire->local_address());

    // Bound anew, it sends from the new binding and only from it.
    QVERIFY(wire->endpoint().bind(QString()));
    QVERIFY(wire->endpoint().bind(wire->local_address()));
    // The one-byte datagram differs from the two-byte one sent before, so back() cannot pass on
    // the earlier arrival.
    QVERIFY(wire->endpoint().send(datagrams().back()));
    QTRY_COMPARE_WITH_TIMEOUT(wire->received().size(), std::size_t(2), rig_.patience_ms());
    QCOMPARE(wire->received().back().data, datagrams().back());
    QCOMPARE(wire->received().back().sender_address, wire->local_address());
}

void udp_endpoint_contract::arrivals_read_one_at_a_time_with_their_sender()
{
    auto wire = rig_.make_wire();
    udp_endpoint& endpoint = wire->endpoint();
    QVERIFY(endpoint.bind(wire->local_address()));
    // Bound before the greeting, so that the meters' side answers to the address under test.
    QVERIFY(greet(*wire, rig_.no_outgoing_reason().isEmpty(), rig_.patience_ms()));
    // Connected before anything is sent to the endpoint, so no notice is missed.
    arrival_reader reader(endpoint, rig_.no_arrival_notice_reason().isEmpty());

    for (const QByteArray& datagram : datagrams())
        QVERIFY(wire->send_to_endpoint(datagram));
    QVERIFY(reader.wait_for(datagrams().size(), rig_.patience_ms()));
    // Each read is one datagram as it was sent: never a part, never two
    // joined, with the size and sender told before it is read.
    QCOMPARE(reader.arrivals.size(), datagrams().size());
    for (std::size_t i = 0; i < datagrams().size(); ++i) {
        const arrival_reader::arrival& got = reader.arrivals.at(i);
        QCOMPARE(got.datagram.data, datagrams().at(i));
        QCOMPARE(got.pending_size, qint64(datagrams().at(i).size()));
        QCOMPARE(got.pending_port, wire->peer_port());
        if (rig_.no_arrival_notice_reason().isEmpty())
            QCOMPARE(got.told_size, got.pending_size);
        QCOMPARE(got.datagram.sender_address, wire->peer_address());
        QCOMPARE(got.datagram.sender_port, wire->peer_port());
    }
}

void udp_endpoint_contract::arrival_notice_tells_the_waiting_size()
{
    if (!rig_.no_arrival_notice_reason().isEmpty())
        QSKIP(qPrintable(rig_.no_arrival_notice_reason()));
    auto wire = rig_.make_wire();
    udp_endpoint& endpoint = wire->endpoint();
    QVERIFY(endpoint.bind(wire->local_address()));
    QVERIFY(greet(*wire, rig_.no_outgoing_reason().isEmpty(), rig_.patience_ms()));
    // Notices are certain here, as the case was skipped without them.
    arrival_reader reader(endpoint, true);

    // One notice for each datagram, as each comes, telling its size.
    for (std::size_t i = 0; i < datagrams().size(); ++i) {
        QVERIFY(wire->send_to_endpoint(datagrams().at(i)));
        // The next datagram is sent only after this one was read, so the size told can belong to
        // no other.
        QVERIFY(reader.wait_for(i + 1, rig_.patience_ms()));
        QCOMPARE(reader.arrivals.back().told_size, qint64(datagrams().at(i).size()));
        QCOMPARE(reader.arrivals.back().datagram.data, datagrams().at(i));
    }
    // Runs the event loop a little longer, so that a datagram beyond the five sent would show in
    // the count.
    QTest::qWait(50);
    QCOMPARE(reader.arrivals.size(), datagrams().size());
}

void udp_endpoint_contract::nothing_waiting_reads_as_nothing()
{
    auto wire = rig_.make_wire();
    udp_endpoint& endpoint = wire->endpoint();
    // Used on an endpoint never bound and again on a bound one whose only datagram was read: both
    // must answer with size -1, port 0 and empty data.
    const auto expect_nothing = [&] {
        QVERIFY(!endpoint.has_pending_datagram());
        QCOMPARE(endpoint.pending_datagram_size(), qint64(-1));
        QCOMPARE(endpoint.pending_sender_port(), quint16(0));
        const udp_datagram none = endpoint.read_datagram();
        QVERIFY(none.data.isEmpty());
        QCOMPARE(none.sender_port, quint16(0));
    };
    expect_nothing();
    QVERIFY(endpoint.bind(wire->local_address()));
    QVERIFY(greet(*wire, rig_.no_outgoing_reason().isEmpty(), rig_.patience_ms()));
    arrival_reader reader(endpoint, rig_.no_arrival_notice_reason().isEmpty());
    QVERIFY(wire->send_to_endpoint(datagrams().back()));
    QVERIFY(reader.wait_for(1, rig_.patience_ms()));
    QCOMPARE(reader.arrivals.front().datagram.data, datagrams().back());
    expect_nothing();
}

void udp_endpoint_contract::close_drops_arrivals_and_the_next_send_binds_again()
{
    auto wire = rig_.make_wire();
    udp_endpoint& endpoint = wire->endpoint();
    QVERIFY(endpoint.bind(wire->local_address()));
    QVERIFY(greet(*wire, rig_.no_outgoing_reason().isEmpty(), rig_.patience_ms()));

    // Closed while a datagram waits (as a new request does from the notice):
    // it is gone, and closing again is harmless.
    int closed_on_notice = 0;
    const bool notices = rig_.no_arrival_notice_reason().isEmpty();
    // Everything waiting must be gone as soon as close() returns, without a turn of the event
    // loop.
    const auto close_twice = [&] {
        ++closed_on_notice;
        endpoint.close();
        QVERIFY(!endpoint.has_pending_datagram());
        QCOMPARE(endpoint.pending_datagram_size(), qint64(-1));
        endpoint.close();
        QVERIFY(!endpoint.has_pending_datagram());
    };
    // The handler refers to locals of this case, and it would close the endpoint on later arrivals
    // too. It is therefore disconnected before the second greeting.
    QMetaObject::Connection closing;
    if (notices)
        closing = connect(&endpoint, &udp_endpoint::data_arrival, this, close_twice);
    QVERIFY(wire->send_to_endpoint(datagrams().back()));
    if (notices) {
        QTRY_COMPARE_WITH_TIMEOUT(closed_on_notice, 1, rig_.patience_ms());
        disconnect(closing);
    } else {
        // Without a notice the datagram has to be waiting right after it was handed over, so the
        // closing is done by hand.
        QVERIFY(endpoint.has_pending_datagram());
        close_twice();
    }
    QVERIFY(!endpoint.has_pending_datagram());

    // The remote is kept; the send binds it again, and replies come in anew.
    QVERIFY(greet(*wire, rig_.no_outgoing_reason().isEmpty(), rig_.patience_ms()));
    arrival_reader reader(endpoint, notices);
    // 2049 bytes where the dropped datagram had one: had the old one survived the close, it would
    // be read first and the comparison would fail.
    QVERIFY(wire->send_to_endpoint(datagrams().at(2)));
    QVERIFY(reader.wait_for(1, rig_.patience_ms()));
    QCOMPARE(reader.arrivals.front().datagram.data, datagrams().at(2));
}

void udp_endpoint_contract::receive_buffer_is_none_while_unbound()
{
    auto wire = rig_.make_wire();
    udp_endpoint& endpoint = wire->endpoint();
    // Asking for 65536 bytes while unbound must not make the endpoint report a buffer: the size
    // stays 0 until it is bound.
    endpoint.set_receive_buffer_size(1 << 16);
    QCOMPARE(endpoint.receive_buffer_size(), qint64(0));
    QVERIFY(endpoint.bind(wire->local_address()));
    // Only the range is checked, as the size granted depends on what is behind the endpoint.
    QVERIFY(endpoint.receive_buffer_size() >= 0);
    endpoint.close();
    QCOMPARE(endpoint.receive_buffer_size(), qint64(0));
}
