// SPDX-License-Identifier: GPL-3.0-or-later
// What the engine's two clients promise alike, one table run on the bus
// client (fake port) and on the LAN client (fake endpoint) with the list's
// reply matching, over a fake endpoint and over loopback sockets: an answered request told once with its time, a late reply
// taken for the request it answers, a reply to nobody and a damaged one not
// taken and given their verdict, and a request that could not go out told.
#include "base/wine.h"
#include "comm/lan_client.h"
#include "comm/lan_packets.h"
#include "comm/lan_poll_plan.h"
#include "comm/serial_bus_client.h"

#include "fakes/fake_clocks.h"
#include "fakes/fake_serial_port.h"
#include "comm/port/qt_udp_endpoint.h"
#include "fakes/fake_udp_endpoint.h"
#include "fakes/free_loopback_addresses.h"
#include "sim_frame_codec.h"
#include "sim_lan_packets.h"

#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QTest>
#include <QUdpSocket>

#include <array>

#include <map>
#include <memory>
#include <vector>

namespace {

// A reply a client took: from which of the two meters, for which of their
// requests (its tag), and when.
struct told_answer {
    int meter = 0;
    int tag = 0;
    double at = 0;
};

// One transport's client with the meters' side played by the test. Meters
// are 0 and 1; each request asked gets the next tag, which its reply echoes.
class client_harness {
public:
    virtual ~client_harness() = default;
    // A values request to the meter; true when it went out.
    virtual bool ask(int meter) = 0;
    // The meter's reply to its request with this tag, arriving now.
    virtual void answer(int meter, int tag) = 0;
    // A well-formed reply from a meter that was never asked.
    virtual void answer_from_nobody() = 0;
    // The meter's reply to its request with this tag, damaged on the way.
    virtual void answer_damaged(int meter, int tag) = 0;
    // From now on no request can go out.
    virtual void break_link() = 0;
    // What arrived and is still unread is read, as the engine's next tick does.
    virtual void settle() = 0;
    // A real socket cannot be made to fail on demand.
    virtual bool can_break_link() const { return true; }
    virtual traffic_verdict nobody_verdict() const = 0;
    virtual traffic_verdict damaged_verdict() const = 0;

    fake_monotonic_clock monotonic;
    fake_local_clock local;
    std::vector<told_answer> answers;
    std::vector<traffic_verdict> verdicts; // of what arrived
    int told_not_written = 0;

protected:
    int next_tag_ = 0;
};

class serial_harness final : public client_harness {
public:
    serial_harness()
    {
        client_.set_line(1, QStringLiteral("4800,e,8,1"));
        client_.set_com_mode(com_mode_polling);
        client_.set_traffic_listened([] { return true; });
        QObject::connect(&client_, &serial_bus_client::answered,
                         [this](const serial_request& r, const serial_reply& reply, double arrived_at) {
                             const auto* value = std::get_if<serial_value_reply>(&reply);
                             QVERIFY(value);
                             answers.push_back({r.address - first_address, value->parameter_index, arrived_at});
                         });
        QObject::connect(&client_, &serial_bus_client::request_not_written, [this] { ++told_not_written; });
        QObject::connect(&client_, &serial_bus_client::traffic, [this](const traffic_event& e) {
            if (e.direction == traffic_direction::received)
                verdicts.push_back(e.verdict);
        });
        QObject::connect(&port_, &serial_port::bytes_arrived, &client_, &serial_bus_client::receive);
    }

    bool ask(int meter) override
    {
        serial_request r;
        r.address = first_address + meter;
        r.quantity = next_tag_++; // the tag is the quantity asked
        const bool written = client_.send(r) == serial_send_result::written;
        if (written)
            frames_[r.quantity] = port_.written().back();
        return written;
    }
    void answer(int, int tag) override { port_.feed_input(reply_to(tag)); }
    void answer_from_nobody() override
    {
        const QByteArray& asked = port_.written().back();
        port_.feed_input(sim_value_reply(static_cast<std::uint8_t>(first_address + 9), static_cast<std::uint8_t>(asked[5]),
                                         static_cast<std::uint8_t>(asked[6]), sim_encode_packed_decimal(1.0)));
    }
    void answer_damaged(int, int tag) override
    {
        QByteArray reply = reply_to(tag);
        reply[reply.size() - 1] = static_cast<char>(reply.back() ^ 0x5a);
        port_.feed_input(reply);
    }
    void break_link() override { port_.set_write_fails(true); }
    // Between replies the port may hold its arrival notices.
    void settle() override { client_.receive(); }
    traffic_verdict nobody_verdict() const override { return traffic_verdict::not_for_this_meter; }
    traffic_verdict damaged_verdict() const override { return traffic_verdict::bad_checksum; }

private:
    static constexpr int first_address = 5;

    QByteArray reply_to(int tag) const
    {
        const QByteArray& asked = frames_.at(tag);
        return sim_value_reply(static_cast<std::uint8_t>(asked[1]), static_cast<std::uint8_t>(asked[5]),
                               static_cast<std::uint8_t>(asked[6]), sim_encode_packed_decimal(tag + 0.5));
    }

    fake_serial_port port_;
    const parameter_catalogue codes_ = init_parameter_catalogue();
    serial_bus_client client_{&port_, monotonic, local, codes_};
    std::map<int, QByteArray> frames_; // by tag
};

// The LAN client as a list polls with it: one binding, and the list's plan
// saying which meter a reply is from and whether its reply is still awaited.
// The meters' side is the wire's: a fake endpoint, or sockets on loopback.
class lan_harness : public client_harness {
public:
    void answer(int meter, int tag) override { deliver(address_of(meter), reply_of(tag)); }
    void answer_from_nobody() override { deliver(stranger_address(), reply_of(0)); }
    void answer_damaged(int meter, int tag) override
    {
        // Cut short on the way: its header alone.
        deliver(address_of(meter), reply_of(tag).left(3));
    }
    void settle() override { take_replies(); }
    traffic_verdict nobody_verdict() const override { return traffic_verdict::from_another_sender; }
    traffic_verdict damaged_verdict() const override { return traffic_verdict::too_short; }

    bool ask(int meter) override
    {
        ++next_tag_;
        const bool sent = client_->send(address_of(meter), QByteArray("values?"));
        plan_.request_tried(static_cast<std::size_t>(meter), sent);
        if (!sent)
            ++told_not_written; // the caller hears it from send()
        else
            request_reached(meter);
        return sent;
    }

protected:
    // The wire's endpoint is built after this base: the client comes in begin().
    explicit lan_harness(udp_endpoint& endpoint)
        : endpoint_(endpoint)
    {
    }
    // Called by the wire once its endpoint and addresses are ready.
    void begin(const QString& local_address)
    {
        client_ = std::make_unique<lan_client>(&endpoint_, local);
        client_->set_traffic_listened([] { return true; });
        QObject::connect(client_.get(), &lan_client::traffic, [this](const traffic_event& e) {
            if (e.direction == traffic_direction::received)
                verdicts.push_back(e.verdict);
        });
        QObject::connect(&endpoint_, &udp_endpoint::data_arrival, client_.get(), [this] { take_replies(); });
        plan_ = lan_poll_plan({{0, QHostAddress(address_of(0)), false}, {1, QHostAddress(address_of(1)), false}},
                              1.0, 0.0);
        QVERIFY(client_->begin_run(local_address, 2) == lan_binding::bound);
    }
    virtual QString address_of(int meter) const = 0;
    virtual QString stranger_address() const = 0;
    // The datagram arrives from the address's port 28674.
    virtual void deliver(const QString& from, const QByteArray& data) = 0;
    // Until the meter has the request (and knows where to answer).
    virtual void request_reached(int) {}

private:
    static QByteArray reply_of(int tag)
    {
        std::array<float, sim_quantity_count> values{};
        values[0] = static_cast<float>(tag) + 0.5f;
        return sim_lan_build_values_reply(values, QDateTime(QDate(2026, 12, 21), QTime(14, 5)));
    }
    void take_replies()
    {
        const lan_sender_lookup sender_of = [this](const QHostAddress& sender) -> std::optional<lan_sender> {
            const auto i = plan_.find(sender);
            if (!i)
                return std::nullopt;
            return lan_sender{*i, plan_[*i].awaiting, false};
        };
        while (endpoint_.has_pending_datagram()) {
            udp_datagram read;
            const lan_judgement judged = client_->take_datagram(sender_of, false, read);
            if (judged.kind != lan_reply_kind::values)
                continue;
            plan_.reply_taken(judged.sender);
            const float first = *lan_values_of_reply(read.data)[0];
            answers.push_back({static_cast<int>(judged.sender), static_cast<int>(first), monotonic.seconds()});
        }
    }

    udp_endpoint& endpoint_;
    std::unique_ptr<lan_client> client_;
    lan_poll_plan plan_;
};

class fake_lan_harness final : public lan_harness {
public:
    fake_lan_harness()
        : lan_harness(endpoint_)
    {
        begin(QStringLiteral("127.0.0.1"));
    }
    void break_link() override { endpoint_.set_send_fails(true); }

private:
    QString address_of(int meter) const override { return QStringLiteral("127.0.6.%1").arg(20 + meter); }
    QString stranger_address() const override { return QStringLiteral("127.0.6.99"); }
    void deliver(const QString& from, const QByteArray& data) override { endpoint_.inject_datagram(data, from, 28674); }

    fake_udp_endpoint endpoint_;
};

// Real sockets: the client bound at the block's first address, the two meters
// and a stranger at the next three, each on the meters' port.
class loopback_lan_harness final : public lan_harness {
public:
    loopback_lan_harness()
        : lan_harness(endpoint_)
    {
        const QHostAddress base = free_loopback_block(4);
        QVERIFY(!base.isNull());
        for (int k = 0; k < 3; ++k) {
            peers_[k].setProxy(QNetworkProxy::NoProxy);
            QVERIFY(peers_[k].bind(QHostAddress(base.toIPv4Address() + 1 + static_cast<quint32>(k)), 28674));
            QObject::connect(&peers_[k], &QUdpSocket::readyRead, &peers_[k], [this, k] {
                while (peers_[k].hasPendingDatagrams()) {
                    const QNetworkDatagram d = peers_[k].receiveDatagram();
                    client_address_ = d.senderAddress();
                    client_port_ = static_cast<quint16>(d.senderPort());
                    ++requests_[k];
                }
            });
        }
        begin(base.toString());
    }
    void break_link() override {}
    bool can_break_link() const override { return false; }

private:
    QString address_of(int meter) const override { return peers_[meter].localAddress().toString(); }
    QString stranger_address() const override { return peers_[2].localAddress().toString(); }
    void request_reached(int meter) override
    {
        const int before = requests_[meter];
        QVERIFY(QTest::qWaitFor([&] { return requests_[meter] > before; }, 2000));
    }
    void deliver(const QString& from, const QByteArray& data) override
    {
        const int k = from == stranger_address() ? 2 : (from == address_of(0) ? 0 : 1);
        const std::size_t before = verdicts.size();
        QCOMPARE(peers_[k].writeDatagram(data, client_address_, client_port_), qint64(data.size()));
        // Every datagram gets one verdict.
        QVERIFY(QTest::qWaitFor([&] { return verdicts.size() > before; }, 2000));
    }

    qt_udp_endpoint endpoint_;
    std::array<QUdpSocket, 3> peers_;
    std::array<int, 3> requests_{};
    QHostAddress client_address_;
    quint16 client_port_ = 0;
};

std::unique_ptr<client_harness> harness_for(const QString& transport)
{
    if (transport == QLatin1String("serial"))
        return std::make_unique<serial_harness>();
    if (transport == QLatin1String("lan loopback"))
        return std::make_unique<loopback_lan_harness>();
    return std::make_unique<fake_lan_harness>();
}

} // namespace

class test_client_contract : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Its meters share a port on addresses of their own, which Wine cannot.
        if (running_under_wine() && QByteArray(QTest::currentDataTag()) == "LAN, loopback sockets")
            QSKIP("Wine binds a loopback address as the whole loopback network");
    }
    void an_answered_request_is_told_once_with_its_time_data() { transports(); }
    void an_answered_request_is_told_once_with_its_time();
    void a_late_reply_is_taken_for_its_own_request_data() { transports(); }
    void a_late_reply_is_taken_for_its_own_request();
    void a_reply_to_nobody_is_not_taken_data() { transports(); }
    void a_reply_to_nobody_is_not_taken();
    void a_damaged_reply_is_not_taken_and_has_its_verdict_data() { transports(); }
    void a_damaged_reply_is_not_taken_and_has_its_verdict();
    void a_request_not_written_is_told_data() { transports(); }
    void a_request_not_written_is_told();

private:
    static void transports()
    {
        QTest::addColumn<QString>("transport");
        QTest::newRow("serial bus, fake port") << QStringLiteral("serial");
        QTest::newRow("LAN, fake endpoint") << QStringLiteral("lan");
        QTest::newRow("LAN, loopback sockets") << QStringLiteral("lan loopback");
    }
};

void test_client_contract::an_answered_request_is_told_once_with_its_time()
{
    QFETCH(QString, transport);
    const auto h = harness_for(transport);
    h->monotonic.set(100.0);
    QVERIFY(h->ask(0));
    h->monotonic.advance(0.04);
    h->answer(0, 0);
    // The same reply again (a repeat on the line, a duplicated datagram): not a second answer.
    h->answer(0, 0);
    h->settle();
    QCOMPARE(h->answers.size(), std::size_t{1});
    QCOMPARE(h->answers[0].meter, 0);
    QCOMPARE(h->answers[0].tag, 0);
    QCOMPARE(h->answers[0].at, 100.04);
    QVERIFY(!h->verdicts.empty());
    QCOMPARE(h->verdicts.front(), traffic_verdict::accepted);
    QCOMPARE(std::count(h->verdicts.begin(), h->verdicts.end(), traffic_verdict::accepted), 1);
}

void test_client_contract::a_late_reply_is_taken_for_its_own_request()
{
    QFETCH(QString, transport);
    const auto h = harness_for(transport);
    QVERIFY(h->ask(0));
    QVERIFY(h->ask(0));
    // The first request's reply comes after the second went out.
    h->answer(0, 0);
    QCOMPARE(h->answers.size(), std::size_t{1});
    QCOMPARE(h->answers[0].meter, 0);
    QCOMPARE(h->answers[0].tag, 0);
}

void test_client_contract::a_reply_to_nobody_is_not_taken()
{
    QFETCH(QString, transport);
    const auto h = harness_for(transport);
    QVERIFY(h->ask(0));
    h->answer_from_nobody();
    QVERIFY(h->answers.empty());
    QCOMPARE(h->verdicts, std::vector<traffic_verdict>{h->nobody_verdict()});
    // The meter asked still gets its answer taken.
    h->answer(0, 0);
    QCOMPARE(h->answers.size(), std::size_t{1});
}

void test_client_contract::a_damaged_reply_is_not_taken_and_has_its_verdict()
{
    QFETCH(QString, transport);
    const auto h = harness_for(transport);
    QVERIFY(h->ask(1));
    h->answer_damaged(1, 0);
    QVERIFY(h->answers.empty());
    QCOMPARE(h->verdicts, std::vector<traffic_verdict>{h->damaged_verdict()});
}

void test_client_contract::a_request_not_written_is_told()
{
    QFETCH(QString, transport);
    const auto h = harness_for(transport);
    if (!h->can_break_link())
        QSKIP("a real socket cannot be made to fail on demand");
    h->break_link();
    QVERIFY(!h->ask(0));
    QCOMPARE(h->told_not_written, 1);
    QVERIFY(h->answers.empty());
}

QTEST_GUILESS_MAIN(test_client_contract)
#include "test_client_contract.moc"
