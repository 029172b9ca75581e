// SPDX-License-Identifier: GPL-3.0-or-later
// The engine as a whole, on the fake serial port and UDP endpoint under a
// fake clock: meters selected, scans, discoveries and clock exchanges
// started, bytes arriving on the bus, datagrams from anyone, ticks moving the
// clock on, in any order. Nothing crashes, com_mode stays one of its four
// values, values come only for indices 0 to 39, every traffic verdict fits its
// link, and values and clock replies come over UDP only from the selected
// meter's host and its port 28674. Shut down, it sends and takes nothing.
//
// Input: the first meter selected, then operations: a byte naming one, and
// what it needs (see the switch below).

#include "comm/lan_packets.h"
#include "comm/meter_poller.h"
#include "fakes/fake_clocks.h"
#include "fakes/fake_serial_port.h"
#include "fakes/fake_udp_endpoint.h"
#include "fuzz/fuzz_support.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <deque>

namespace {

// Hosts by number, so that the same host written two ways is one host.
constexpr int no_host = -1;

struct selectable_meter {
    meter_type type;
    const char* address;
    int host;
};
constexpr std::array<selectable_meter, 10> selectable{{{meter_types::s1, "5", no_host},
                                                       {meter_types::s2a, "7", no_host},
                                                       {meter_types::s2b, "7", no_host},
                                                       {meter_types::n4_serial, "63", no_host},
                                                       {meter_types::s1, "0", no_host},
                                                       {meter_types::s1, "abc", no_host},
                                                       {meter_types::n4_lan, "10.0.0.7", 0},
                                                       {meter_types::n4_lan, "192.168.1.20", 1},
                                                       {meter_types::n4_lan, "::ffff:10.0.0.7", 0},
                                                       {meter_types::n4_lan, "", no_host}}};

struct sender {
    const char* address;
    int host;
};
constexpr std::array<sender, 7> senders{{{"10.0.0.7", 0},
                                         {"::ffff:10.0.0.7", 0},
                                         {"10.0.0.8", no_host},
                                         {"192.168.1.20", 1},
                                         {"0.0.0.5", no_host},
                                         {"", no_host},
                                         {"not an address", no_host}}};
constexpr std::array<quint16, 3> sender_ports{lan_discovery_port, lan_request_port, 5353};

struct queued_datagram {
    int host;
    quint16 port;
};

QCoreApplication& application()
{
    // The engine's timers want an event dispatcher; no event ever runs.
    static int argc = 1;
    static char name[] = "fuzz_meter_poller";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

class engine_run {
public:
    engine_run()
        : poller_(&serial_, &udp_, monotonic_, local_, QStringLiteral("127.255.255.255"))
    {
        udp_.set_local_address(QStringLiteral("127.0.0.1"));
        QObject::connect(&poller_, &meter_poller::reading, [this](int target, const poll_reading& reading) {
            FUZZ_CHECK(target == 0);
            FUZZ_CHECK(!reading.round_ended_at);
            const parameter_catalogue& values = reading.values;
            FUZZ_CHECK(std::any_of(values.begin(), values.end(), [](const parameter_entry& e) {
                return e.updated_at > parameter_never_updated;
            }));
            ++replies_;
        });
        QObject::connect(&poller_, &meter_poller::clock_read, [this](const meter_clock&) { ++replies_; });
        QObject::connect(&poller_, &meter_poller::traffic, [](const traffic_event& event) {
            if (event.direction == traffic_direction::sent) {
                FUZZ_CHECK(event.verdict == traffic_verdict::none);
                return;
            }
            FUZZ_CHECK(event.verdict != traffic_verdict::none);
            if (event.link == traffic_link::serial)
                FUZZ_CHECK(event.verdict != traffic_verdict::from_another_sender);
        });
    }

    void select(std::uint8_t choice)
    {
        selected_ = selectable[choice % selectable.size()];
        poller_.select_meter(selected_.type, QLatin1String(selected_.address));
        poller_.take_selected_meter(choice & 0x80);
    }

    void operate(fuzz_input& input)
    {
        const std::uint8_t op = input.byte();
        const std::uint8_t arg = input.byte();
        switch (op % 8) {
        case 0: select(arg); break;
        case 1: serial_.feed_input(input.bytes(arg % 64 + 1u)); break;
        case 2: datagram(input, arg); break;
        case 3:
            monotonic_.advance(arg * 0.01);
            poller_.serial_tick();
            if (arg & 1)
                poller_.lan_tick();
            break;
        case 4:
            if (arg & 1)
                poller_.start_serial_scan(default_line_settings_text);
            else
                poller_.stop_scan();
            break;
        case 5:
            if (arg & 1)
                poller_.discover(QStringLiteral("127.0.0.1"));
            else
                poller_.finish_discovery();
            break;
        case 6: clock_exchange(input, arg); break;
        default: other(input, arg); break;
        }
        after_operation();
    }

    // Once shut down, the engine neither sends nor takes anything, whatever
    // still arrives or ticks.
    void shut_down()
    {
        poller_.shut_down();
        const std::size_t written = serial_.written().size();
        const std::size_t sent = udp_.sent().size();
        const int replies = replies_;
        udp_.queue_datagram(QByteArray(1328, '\0'), QLatin1String(senders[0].address), lan_request_port);
        poller_.udp_data_arrival(1328);
        serial_.feed_input(QByteArray(16, '\x2e'));
        monotonic_.advance(10);
        poller_.serial_tick();
        poller_.lan_tick();
        poller_.discover(QStringLiteral("127.0.0.1"));
        FUZZ_CHECK(serial_.written().size() == written && udp_.sent().size() == sent && replies_ == replies);
    }

private:
    void datagram(fuzz_input& input, std::uint8_t arg)
    {
        const sender& from = senders[arg % senders.size()];
        const quint16 port = sender_ports[(arg / senders.size()) % sender_ports.size()];
        const QByteArray data = input.bytes(input.uint16() % 2100);
        udp_.queue_datagram(data, QLatin1String(from.address), port);
        mirror_.push_back({from.host, port});
        if (arg & 0x80)
            return; // read by a later arrival
        // What the endpoint's arrival signal does.
        arrival([&] { poller_.udp_data_arrival(data.size()); });
    }

    void clock_exchange(fuzz_input& input, std::uint8_t arg)
    {
        if (arg & 1) {
            poller_.read_meter_clock();
            return;
        }
        meter_clock clock;
        for (int* field : {&clock.hour, &clock.min, &clock.sec, &clock.day_of_month, &clock.month, &clock.year,
                           &clock.day_of_week})
            *field = static_cast<int>(input.uint16()) - 100;
        poller_.send_meter_clock(selected_.type, QLatin1String(selected_.address), clock);
    }

    void other(fuzz_input& input, std::uint8_t arg)
    {
        switch (arg % 5) {
        case 0: poller_.hold_lan_requests(arg & 0x80); break;
        case 1: serial_.unplug(); break;
        case 2: serial_.set_write_fails(arg & 0x80); break;
        case 3: {
            // An arrival whose announced size is stale or belongs to another datagram.
            const qint64 announced = static_cast<qint64>(input.uint16()) - 1;
            arrival([&] { poller_.udp_data_arrival(announced); });
            break;
        }
        default: poller_.set_comm_number_text(arg & 0x80 ? QStringLiteral("0") : QStringLiteral("1")); break;
        }
    }

    // Runs an arrival and checks that a value or clock it hands on came in
    // the one datagram it read, from the selected meter's host and port.
    template <typename arrive>
    void arrival(const arrive& arrive_now)
    {
        const std::size_t before = udp_.pending_count();
        FUZZ_CHECK(before == mirror_.size());
        const int replies_before = replies_;
        arrive_now();
        const std::size_t read = before - udp_.pending_count();
        std::deque<queued_datagram> taken(mirror_.begin(), mirror_.begin() + static_cast<std::ptrdiff_t>(read));
        mirror_.erase(mirror_.begin(), mirror_.begin() + static_cast<std::ptrdiff_t>(read));
        if (before > 0)
            FUZZ_CHECK(read > 0); // the queue always moves on
        if (replies_ == replies_before)
            return;
        FUZZ_CHECK(read == 1);
        FUZZ_CHECK(selected_.host != no_host && taken.front().host == selected_.host);
        FUZZ_CHECK(taken.front().port == lan_request_port);
    }

    void after_operation()
    {
        // A request closes the endpoint, which keeps no arrivals.
        if (udp_.pending_count() == 0)
            mirror_.clear();
        FUZZ_CHECK(udp_.pending_count() == mirror_.size());
        const int mode = poller_.com_mode();
        FUZZ_CHECK(mode == com_mode_idle || mode == com_mode_scanning || mode == com_mode_polling
                   || mode == com_mode_clock);
        FUZZ_CHECK(poller_.polling().poll_index >= 0 && poller_.polling().poll_index < static_cast<int>(parameter_count));
    }

    fake_monotonic_clock monotonic_;
    fake_local_clock local_;
    fake_serial_port serial_;
    fake_udp_endpoint udp_;
    meter_poller poller_;
    selectable_meter selected_{selectable[0]};
    std::deque<queued_datagram> mirror_; // what the endpoint holds, oldest first
    int replies_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    application();
    fuzz_input input(data, size);
    engine_run run;
    run.select(input.byte());
    while (!input.empty())
        run.operate(input);
    run.shut_down();
    return 0;
}
