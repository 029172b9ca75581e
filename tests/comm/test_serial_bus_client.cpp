// SPDX-License-Identifier: GPL-3.0-or-later
// The bus client on the fake port under fake clocks: each reply matched to
// the request it answers, bytes judged as they arrive while a reply is
// awaited, clock requests behind a value reply still due, and the verdicts
// the traffic view hears. The meters' side comes from the simulator's encoders.
#include "comm/serial_bus_client.h"

#include "fakes/fake_clocks.h"
#include "fakes/fake_serial_port.h"
#include "sim_frame_codec.h"

#include <QTest>

#include <vector>

Q_DECLARE_METATYPE(traffic_verdict)

namespace {

struct client_fixture {
    fake_monotonic_clock monotonic;
    fake_local_clock local;
    fake_serial_port port;
    const parameter_catalogue codes = init_parameter_catalogue();
    serial_bus_client client{&port, monotonic, local, codes};
    std::vector<std::pair<serial_request, serial_reply>> answers;
    std::vector<double> arrival_times; // of the answers
    std::vector<traffic_verdict> verdicts; // of what was received
    int written = 0;

    client_fixture()
    {
        client.set_line(1, QStringLiteral("4800,e,8,1"));
        client.set_com_mode(com_mode_polling);
        client.set_traffic_listened([] { return true; });
        QObject::connect(&client, &serial_bus_client::answered,
                         [this](const serial_request& r, const serial_reply& reply, double arrived_at) {
                             answers.emplace_back(r, reply);
                             arrival_times.push_back(arrived_at);
                         });
        QObject::connect(&client, &serial_bus_client::request_written, [this] { ++written; });
        QObject::connect(&client, &serial_bus_client::traffic, [this](const traffic_event& e) {
            if (e.direction == traffic_direction::received)
                verdicts.push_back(e.verdict);
        });
        // Arrivals reach the client as the engine passes them on.
        QObject::connect(&port, &serial_port::bytes_arrived, &client, &serial_bus_client::receive);
    }

    serial_request value_request(int address, int quantity, bool second_channel = false)
    {
        serial_request r;
        r.address = address;
        r.quantity = quantity;
        r.second_channel = second_channel;
        return r;
    }

    QByteArray reply_to_last(double value)
    {
        const QByteArray& request = port.written().back();
        return sim_value_reply(static_cast<std::uint8_t>(request[1]), static_cast<std::uint8_t>(request[5]),
                               static_cast<std::uint8_t>(request[6]), sim_encode_packed_decimal(value));
    }
};

float value_of(const serial_reply& reply)
{
    return std::get<serial_value_reply>(reply).value;
}

} // namespace

class test_serial_bus_client : public QObject {
    Q_OBJECT
private slots:
    void each_reply_comes_with_its_request();
    void arrivals_are_judged_as_they_come_data();
    void arrivals_are_judged_as_they_come();
    void the_other_channel_is_not_the_value();
    void clock_request_waits_for_a_value_reply_due();
    void leftovers_are_told_once();
    void a_port_that_cannot_open_writes_nothing();
};

void test_serial_bus_client::each_reply_comes_with_its_request()
{
    client_fixture f;
    QCOMPARE(f.client.send(f.value_request(5, 0)), serial_send_result::written);
    QCOMPARE(f.written, 1);
    // Code 1 of the catalogue's first quantity: high 0, low 1.
    QCOMPARE(f.port.written().back(), QByteArray::fromHex("002e06fe047f004d"));
    QVERIFY(!f.port.arrival_notice_held());
    f.port.feed_input(f.reply_to_last(230.5));
    QCOMPARE(f.answers.size(), std::size_t{1});
    QCOMPARE(f.answers[0].first.address, 5);
    QCOMPARE(f.answers[0].first.quantity, 0);
    QCOMPARE(std::get<serial_value_reply>(f.answers[0].second).parameter_index, 0);
    QCOMPARE(value_of(f.answers[0].second), 230.5f);
    QCOMPARE(f.verdicts, std::vector<traffic_verdict>{traffic_verdict::accepted});
    // Taken: the port may hold its notices until the next request.
    QVERIFY(f.port.arrival_notice_held());

    // The second channel of a two-channel meter asks with 2000 added (2001: high 15, low 81).
    f.client.send(f.value_request(7, 0, true));
    QCOMPARE(static_cast<std::uint8_t>(f.port.written().back()[5]), std::uint8_t{14});
    QCOMPARE(static_cast<std::uint8_t>(f.port.written().back()[6]), std::uint8_t{80});
    QVERIFY(!f.port.arrival_notice_held());
}

void test_serial_bus_client::arrivals_are_judged_as_they_come_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<std::vector<traffic_verdict>>("verdicts");
    QTest::newRow("4 noise bytes before the reply")
        << QByteArray::fromHex("00ff1355") << QByteArray()
        << std::vector<traffic_verdict>{traffic_verdict::not_for_this_meter, traffic_verdict::accepted};
    QTest::newRow("a stray byte after it")
        << QByteArray() << QByteArray(1, '\x41') << std::vector<traffic_verdict>{traffic_verdict::accepted};
}

void test_serial_bus_client::arrivals_are_judged_as_they_come()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(std::vector<traffic_verdict>, verdicts);
    client_fixture f;
    f.client.send(f.value_request(5, 3));
    if (!before.isEmpty())
        f.port.feed_input(before);
    f.monotonic.advance(0.04);
    const double reply_came_at = f.monotonic.seconds();
    f.port.feed_input(f.reply_to_last(12.25));
    f.monotonic.advance(0.06);
    if (!after.isEmpty())
        f.port.feed_input(after);
    QCOMPARE(f.answers.size(), std::size_t{1});
    QCOMPARE(value_of(f.answers[0].second), 12.25f);
    QCOMPARE(f.verdicts, verdicts);
    // The stray byte is judged with the reply before it when the pacing comes.
    f.client.receive();
    QCOMPARE(f.answers.size(), std::size_t{1});
    // The reply keeps the moment it came, not when anything later was read.
    QCOMPARE(f.arrival_times, std::vector<double>{reply_came_at});
}

void test_serial_bus_client::the_other_channel_is_not_the_value()
{
    client_fixture f;
    f.client.send(f.value_request(7, 0, true));
    // The first channel's reply for the same quantity, from the same address.
    f.port.feed_input(sim_value_reply(sim_address_byte(7), 127, 0, sim_encode_packed_decimal(1.0)));
    QVERIFY(f.answers.empty());
    QCOMPARE(f.verdicts, std::vector<traffic_verdict>{traffic_verdict::not_expected});
}

void test_serial_bus_client::clock_request_waits_for_a_value_reply_due()
{
    client_fixture f;
    f.client.send(f.value_request(5, 0));
    f.monotonic.advance(0.05);
    serial_request clock;
    clock.address = 5;
    clock.kind = serial_request_kind::read_clock;
    QCOMPARE(f.client.send(clock), serial_send_result::waiting);
    QVERIFY(f.client.has_waiting_requests());
    f.client.send_waiting_when_due(); // not yet: the value reply may still come
    QCOMPARE(f.port.written().size(), std::size_t{1});
    f.port.feed_input(f.reply_to_last(3.5));
    // The reply came: the clock request goes out behind it.
    QCOMPARE(f.port.written().size(), std::size_t{2});
    QCOMPARE(f.port.written().back(), QByteArray::fromHex("002e04fe0dc5"));
    QVERIFY(!f.client.has_waiting_requests());

    // With no reply, it goes out when the value request's time is over.
    f.client.set_com_mode(com_mode_polling);
    f.client.send(f.value_request(5, 1));
    QCOMPARE(f.client.send(clock), serial_send_result::waiting);
    f.monotonic.advance(0.199);
    f.client.send_waiting_when_due();
    QCOMPARE(f.port.written().size(), std::size_t{3});
    f.monotonic.advance(0.002);
    f.client.send_waiting_when_due();
    QCOMPARE(f.port.written().size(), std::size_t{4});
    // With nothing due a clock request goes out at once.
    QCOMPARE(f.client.send(clock), serial_send_result::written);
}

void test_serial_bus_client::leftovers_are_told_once()
{
    client_fixture f;
    f.client.send(f.value_request(5, 0));
    f.port.feed_input(f.reply_to_last(1.0).left(5));
    QVERIFY(f.verdicts.empty());
    f.client.send(f.value_request(5, 1));
    QCOMPARE(f.verdicts, std::vector<traffic_verdict>{traffic_verdict::too_short});
    f.client.forget_input();
    QCOMPARE(f.verdicts.size(), std::size_t{1});
}

void test_serial_bus_client::a_port_that_cannot_open_writes_nothing()
{
    client_fixture f;
    int not_written = 0;
    QObject::connect(&f.client, &serial_bus_client::request_not_written, [&] { ++not_written; });
    f.port.set_open_fails(true);
    QCOMPARE(f.client.send(f.value_request(5, 0)), serial_send_result::not_written);
    QCOMPARE(not_written, 1);
    // An address off the bus is refused before the port is tried.
    QCOMPARE(f.client.send(f.value_request(94, 0)), serial_send_result::refused);
    QCOMPARE(not_written, 1);
    QVERIFY(f.port.written().empty());
    QCOMPARE(f.written, 0);
}

QTEST_GUILESS_MAIN(test_serial_bus_client)
#include "test_serial_bus_client.moc"
