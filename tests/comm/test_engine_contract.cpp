// SPDX-License-Identifier: GPL-3.0-or-later
// One table of wire cases run against the engine in both of its ways of
// polling: the window's selected meter (a list of one) and every meter of a
// list (the logger). Both must take and refuse the same bytes. The meters'
// side comes from the simulator's own encoders.
#include "comm/meter_poller.h"

#include "fakes/fake_clocks.h"
#include "fakes/fake_serial_port.h"
#include "fakes/fake_udp_endpoint.h"
#include "sim_frame_codec.h"
#include "sim_lan_packets.h"

#include <QTest>

#include <map>

namespace {

enum class way {
    selected,    // the window's selected meter
    every_meter, // the logger's list
    site,        // the window's site screen: every meter, the selected one among them
};

// What the meter does with the first request.
enum class answer {
    reply,             // its reply, at once
    late_reply,        // its reply, after the next request went out
    other_channel,     // a reply echoing the other channel's code for the same quantity
    bad_checksum,
    other_address,
    cut_short,         // the first five bytes only
    lan_short,         // a values reply cut after two values (136 bytes)
    lan_other_sender,  // the full reply, from another host
    lan_wrong_code,    // the full reply with message code 5
};

const QString lan_meter = QStringLiteral("127.0.5.20");
const QString bus_meter = QStringLiteral("7");

float value_for(int index)
{
    return 100.0f + static_cast<float>(index);
}

struct engine_fixture {
    fake_monotonic_clock monotonic;
    fake_local_clock local;
    fake_serial_port serial;
    fake_udp_endpoint udp;
    meter_poller engine{&serial, &udp, monotonic, local, QStringLiteral("127.255.255.255")};
    // Values taken, by quantity index, as the window and the logger see them.
    std::map<int, float> taken;
    std::vector<traffic_verdict> received;
    std::vector<found_meter> found;
    int rounds = 0;
    int clocks_shown = 0;

    engine_fixture()
    {
        engine.set_found_meter_sink([this](const found_meter& meter) {
            found.push_back(meter);
            return true;
        });
        QObject::connect(&engine, &meter_poller::traffic, [this](const traffic_event& e) {
            if (e.direction == traffic_direction::received)
                received.push_back(e.verdict);
        });
        QObject::connect(&engine, &meter_poller::clock_read, [this] { ++clocks_shown; });
        QObject::connect(&engine, &meter_poller::reading, [this](int, const poll_reading& reading) {
            const parameter_catalogue& values = reading.values;
            if (reading.round_ended_at)
                ++rounds;
            for (std::size_t i = 0; i < values.size(); ++i) {
                const bool taken_now = reading.round_ended_at ? !parameter_is_stale(values[i], *reading.round_ended_at)
                                                              : values[i].updated_at > parameter_never_updated;
                if (taken_now)
                    taken[static_cast<int>(i)] = values[i].current_value;
            }
        });
    }

    void start(way how, meter_type type, const QString& address)
    {
        if (how == way::selected) {
            engine.select_meter(type, address);
            engine.take_selected_meter(true);
            if (is_lan_meter(type))
                engine.lan_tick();
            else
                engine.serial_tick();
        } else {
            every_meter_policy policy;
            if (how == way::site) {
                engine.select_meter(type, address);
                policy.full_target = 0;
                policy.for_the_window = true;
            }
            engine.poll_every_meter({{type, address}}, policy);
        }
    }

    // The serial timer for a while, as it runs; the round of every meter ends
    // with the 41st request.
    void run_serial(double seconds)
    {
        const double end = monotonic.seconds() + seconds;
        while (monotonic.seconds() < end) {
            monotonic.advance(0.01);
            engine.serial_tick();
        }
    }
};

QByteArray value_reply(const QByteArray& request, float value)
{
    return sim_value_reply(static_cast<std::uint8_t>(request[1]), static_cast<std::uint8_t>(request[5]),
                           static_cast<std::uint8_t>(request[6]), sim_encode_packed_decimal(value));
}

// The same quantity's code of the other channel, as a meter at the address echoes it.
QByteArray other_channel_reply(const QByteArray& request, float value)
{
    const int code = sim_request_code_from_echo(static_cast<std::uint8_t>(request[5]), static_cast<std::uint8_t>(request[6]));
    const int other = code >= 2000 ? code - 2000 : code + 2000;
    const int high = other / 128;
    const int low = other - 128 * high;
    return sim_value_reply(static_cast<std::uint8_t>(request[1]), static_cast<std::uint8_t>((high + 127) % 128),
                           static_cast<std::uint8_t>((low + 255) % 256), sim_encode_packed_decimal(value));
}

QByteArray lan_values_reply()
{
    std::array<float, sim_quantity_count> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = value_for(static_cast<int>(i));
    return sim_lan_build_values_reply(values, QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)));
}

} // namespace

Q_DECLARE_METATYPE(way)
Q_DECLARE_METATYPE(answer)
Q_DECLARE_METATYPE(traffic_verdict)

class test_engine_contract : public QObject {
    Q_OBJECT
private slots:
    void both_ways_take_the_same_replies_data();
    void both_ways_take_the_same_replies();
    void every_datagram_has_one_verdict_data();
    void every_datagram_has_one_verdict();
};

void test_engine_contract::both_ways_take_the_same_replies_data()
{
    QTest::addColumn<way>("how");
    QTest::addColumn<meter_type>("type");
    QTest::addColumn<answer>("what");
    QTest::addColumn<QList<int>>("taken"); // quantity indices that got a value

    QList<int> all;
    for (int i = 0; i < static_cast<int>(parameter_count); ++i)
        all << i;
    struct row {
        const char* name;
        meter_type type;
        answer what;
        QList<int> taken;
    };
    const std::vector<row> rows = {
        {"S1 reply", meter_types::s1, answer::reply, {0}},
        {"S2B reply", meter_types::s2b, answer::reply, {0}},
        // The two channels share the address: a late reply of one is never the other's value.
        {"S2B asked, S2A echo", meter_types::s2b, answer::other_channel, {}},
        {"S2A asked, S2B echo", meter_types::s2a, answer::other_channel, {}},
        // A late reply of the channel being read still lands at its own index.
        {"S1 late reply", meter_types::s1, answer::late_reply, {0}},
        {"S2B late reply", meter_types::s2b, answer::late_reply, {0}},
        {"bad checksum", meter_types::s1, answer::bad_checksum, {}},
        {"another address", meter_types::s1, answer::other_address, {}},
        {"cut short", meter_types::s1, answer::cut_short, {}},
        {"LAN reply", meter_types::n4_lan, answer::reply, all},
        // Past the end of a short reply there is no reading.
        {"LAN short reply", meter_types::n4_lan, answer::lan_short, {0, 1}},
        {"LAN other sender", meter_types::n4_lan, answer::lan_other_sender, {}},
        {"LAN wrong code", meter_types::n4_lan, answer::lan_wrong_code, {}},
    };
    for (const row& r : rows) {
        QTest::addRow("%s, selected meter", r.name) << way::selected << r.type << r.what << r.taken;
        QTest::addRow("%s, every meter", r.name) << way::every_meter << r.type << r.what << r.taken;
    }
}

void test_engine_contract::both_ways_take_the_same_replies()
{
    QFETCH(way, how);
    QFETCH(meter_type, type);
    QFETCH(answer, what);
    QFETCH(QList<int>, taken);

    engine_fixture f;
    if (is_lan_meter(type)) {
        f.start(how, type, lan_meter);
        QCOMPARE(f.udp.sent().size(), std::size_t(1));
        QByteArray reply = lan_values_reply();
        QString sender = lan_meter;
        if (what == answer::lan_short)
            reply.truncate(sim_lan_values_offset + 8);
        else if (what == answer::lan_other_sender)
            sender = QStringLiteral("127.0.5.21");
        else if (what == answer::lan_wrong_code)
            sim_lan_write_int16(reply, 2, 5);
        f.monotonic.advance(0.02);
        f.udp.inject_datagram(reply, sender, 28674);
    } else {
        f.start(how, type, bus_meter);
        QCOMPARE(f.serial.written().size(), std::size_t(1));
        const QByteArray request = f.serial.written()[0];
        QByteArray reply = value_reply(request, value_for(0));
        switch (what) {
        case answer::other_channel: reply = other_channel_reply(request, value_for(0)); break;
        case answer::bad_checksum: reply[reply.size() - 1] = static_cast<char>(reply.back() + 1); break;
        case answer::other_address: reply[0] = static_cast<char>(sim_address_byte(8)); break;
        case answer::cut_short: reply.truncate(5); break;
        case answer::late_reply: f.run_serial(0.25); break;
        default: break;
        }
        if (what == answer::late_reply)
            QCOMPARE(f.serial.written().size(), std::size_t(2));
        f.monotonic.advance(0.03);
        f.serial.feed_input(reply);
        // To the end of the meter's round: the logger hears of a round when it is over.
        f.run_serial(8.5);
    }
    QList<int> indices;
    for (const auto& [index, value] : f.taken) {
        indices << index;
        QCOMPARE(value, value_for(index));
    }
    QCOMPARE(indices, taken);
}

// What became of a datagram, the same whoever polls, except where the use
// differs: the window shows its meter's clock replies asked or not and adds
// what a discovery finds; the logger does neither.
struct datagram_outcome {
    traffic_verdict verdict;
    int values = 0;        // quantities taken
    bool clock_shown = false;
    bool meter_added = false;
};

void test_engine_contract::every_datagram_has_one_verdict_data()
{
    QTest::addColumn<way>("how");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<int>("sender_port");
    QTest::addColumn<traffic_verdict>("verdict");
    QTest::addColumn<int>("values");
    QTest::addColumn<bool>("clock_shown");
    QTest::addColumn<bool>("meter_added");

    const QByteArray values = lan_values_reply();
    const QByteArray clock = sim_lan_build_clock_packet(sim_lan_clock_reply, QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)));
    const QByteArray discovery = sim_lan_build_discovery_reply(0x7F000516); // 127.0.5.22
    const datagram_outcome taken{traffic_verdict::accepted, int(parameter_count)};
    const datagram_outcome shown{traffic_verdict::accepted, 0, true};
    const datagram_outcome added{traffic_verdict::accepted, 0, false, true};
    struct row {
        QByteArray name; // owned: some names are made on the spot
        QByteArray datagram;
        QString sender;
        int port;
        datagram_outcome window; // selected meter and site screen
        datagram_outcome logger;
    };
    const auto both = [](datagram_outcome o) { return std::pair{o, o}; };
    const auto dropped = [&](traffic_verdict v) { return both({v}); };
    std::vector<row> rows;
    const auto add = [&](const char* name, const QByteArray& d, const QString& sender, int port,
                         std::pair<datagram_outcome, datagram_outcome> outcome) {
        rows.push_back({name, d, sender, port, outcome.first, outcome.second});
    };
    add("values reply", values, lan_meter, 28674, both(taken));
    add("values from a v4-mapped address", values, "::ffff:" + lan_meter, 28674, both(taken));
    add("2049 bytes", values + QByteArray(2049 - values.size(), '\0'), lan_meter, 28674, both(taken));
    add("2050 bytes", values + QByteArray(2050 - values.size(), '\0'), lan_meter, 28674,
        dropped(traffic_verdict::not_expected));
    add("3 bytes", values.left(3), lan_meter, 28674, dropped(traffic_verdict::too_short));
    add("values from port 28673", values, lan_meter, 28673, dropped(traffic_verdict::not_expected));
    add("values from port 40000", values, lan_meter, 40000, dropped(traffic_verdict::from_another_sender));
    add("an unasked clock reply", clock, lan_meter, 28674, {shown, {traffic_verdict::not_expected}});
    add("a discovery reply", discovery, QStringLiteral("127.0.5.22"), 28673,
        {added, {traffic_verdict::not_expected}});
    // A values reply without a value is not a round: no line, no reading, not online.
    for (const int size : {4, 128, 131})
        add(qPrintable(QStringLiteral("values, %1 bytes").arg(size)), values.left(size), lan_meter, 28674,
            dropped(traffic_verdict::too_short));

    for (const row& r : rows) {
        for (const way how : {way::selected, way::site, way::every_meter}) {
            const datagram_outcome& o = how == way::every_meter ? r.logger : r.window;
            const char* name = how == way::selected ? "selected meter" : how == way::site ? "site" : "every meter";
            QTest::addRow("%s, %s", r.name.constData(), name) << how << r.datagram << r.sender << r.port << o.verdict << o.values
                                                  << o.clock_shown << o.meter_added;
        }
    }
}

void test_engine_contract::every_datagram_has_one_verdict()
{
    QFETCH(way, how);
    QFETCH(QByteArray, datagram);
    QFETCH(QString, sender);
    QFETCH(int, sender_port);
    QFETCH(traffic_verdict, verdict);
    QFETCH(int, values);
    QFETCH(bool, clock_shown);
    QFETCH(bool, meter_added);

    engine_fixture f;
    f.start(how, meter_types::n4_lan, lan_meter);
    QCOMPARE(f.udp.sent().size(), std::size_t(1));
    f.monotonic.advance(0.02);
    f.udp.inject_datagram(datagram, sender, static_cast<quint16>(sender_port));
    QCOMPARE(f.received, std::vector<traffic_verdict>{verdict});
    QCOMPARE(int(f.taken.size()), values);
    QCOMPARE(f.clocks_shown, clock_shown ? 1 : 0);
    QCOMPARE(f.found.size(), std::size_t(meter_added ? 1 : 0));
    // A list's meter is online, with a reading, only for a reply with values.
    if (how != way::selected)
        QCOMPARE(f.rounds, values > 0 ? 1 : 0);
    QCOMPARE(f.udp.pending_count(), std::size_t(0));
}

QTEST_GUILESS_MAIN(test_engine_contract)
#include "test_engine_contract.moc"
