// SPDX-License-Identifier: GPL-3.0-or-later
// The engine on a fake serial port, a fake UDP endpoint and fake clocks: the
// polling and scanning cycle, LAN values and discovery, clock exchanges, the
// link status and the traffic it reports. No window, no waiting: the tests
// play the timers by calling their ticks with the clock set by hand. The
// meters' side comes from the simulator's own encoders.
#include "comm/meter_poller.h"

#include "fakes/fake_clocks.h"
#include "fakes/fake_serial_port.h"
#include "fakes/fake_udp_endpoint.h"
#include "fakes/rounds_told.h"
#include "sim_frame_codec.h"
#include "sim_lan_packets.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <map>
#include <memory>
#include <set>

Q_DECLARE_METATYPE(traffic_verdict)
Q_DECLARE_METATYPE(clock_check_outcome)

using namespace Qt::StringLiterals;

namespace {

// Appends a closing byte that brings the sum of the whole frame to 2 modulo 256. For 00 0E 03 EA
// the sum is 251, and (2 - 251) & 0xFF gives 07.
QByteArray sealed(std::initializer_list<int> values)
{
    QByteArray frame;
    int sum = 0;
    for (const int v : values) {
        frame.append(static_cast<char>(v));
        sum += v;
    }
    frame.append(static_cast<char>((2 - sum) & 0xFF));
    return frame;
}

// Splits the code into base-128 digits and sends each one less than its value, wrapping at zero.
// Code 1 has digits 0 and 1 and goes out as 7F 00; the high part wraps at 128, the low part at
// 256.
QByteArray read_value_frame(int address, int code)
{
    const int high = code / 128;
    const int low = code - 128 * high;
    return sealed({0x00, sim_address_byte(address), 0x06, 0xFE, 0x04, (high - 1 + 128) % 128, (low - 1 + 256) % 256});
}

// The reply a meter gives to a read-value request.
QByteArray value_reply_to(const QByteArray& request, double value)
{
    // The address and both code bytes are copied from the request, so the reply matches whatever
    // was asked last. The request must be a read-value frame, since bytes 5 and 6 are read without
    // a length check.
    return sim_value_reply(static_cast<std::uint8_t>(request[1]), static_cast<std::uint8_t>(request[5]),
                           static_cast<std::uint8_t>(request[6]), sim_encode_packed_decimal(value));
}

// Every value the engine's readings bring, one by one in the order they came.
struct told_value {
    int target = 0;
    int index = 0;
    float value = 0;
    double arrived_at = 0;
};
class values_told {
public:
    explicit values_told(meter_poller& poller)
    {
        QObject::connect(&poller, &meter_poller::reading, &context_, [this](int target, const poll_reading& reading) {
            if (reading.round_ended_at)
                return;
            const parameter_catalogue& values = reading.values;
            for (std::size_t i = 0; i < values.size(); ++i) {
                if (values[i].updated_at > parameter_never_updated)
                    told_.push_back({target, static_cast<int>(i), values[i].current_value, values[i].updated_at});
            }
        });
    }
    int size() const { return static_cast<int>(told_.size()); }
    const told_value& at(int k) const { return told_.at(static_cast<std::size_t>(k)); }
    const told_value& operator[](int k) const { return at(k); }
    const told_value& back() const { return told_.back(); }

private:
    QObject context_;
    std::vector<told_value> told_;
};

const QString lan_meter = QStringLiteral("127.0.0.20");
const QDateTime meter_time(QDate(2026, 3, 14), QTime(9, 26, 53));

struct poller_fixture {
    fake_monotonic_clock monotonic;
    fake_local_clock local;
    fake_serial_port serial;
    fake_udp_endpoint udp;
    // Declared last, so it is destroyed first, while the ports and clocks it was given still
    // exist.
    std::unique_ptr<meter_poller> poller;

    poller_fixture()
    {
        // The local address is in place before the poller is built, so the poller finds it from
        // its first use of the endpoint.
        udp.set_local_address(QStringLiteral("127.0.0.1"));
        poller = std::make_unique<meter_poller>(&serial, &udp, monotonic, local, QStringLiteral("127.255.255.255"));
    }

    // A bus meter, polled as the table screen does it.
    void poll_bus_meter(meter_type type, const QString& address)
    {
        poller->select_meter(type, address);
        poller->take_selected_meter(true);
    }

    // The serial timer as it runs: the next tick comes after the interval it was given.
    void run_serial_timer(double seconds, const std::function<void()>& after_tick = {})
    {
        const double end = monotonic.seconds() + seconds;
        while (monotonic.seconds() < end && poller->serial_timer()->isActive()) {
            // The interval is read again before every tick, because the poller may change it from
            // one tick to the next.
            monotonic.advance(poller->serial_timer()->interval() / 1000.0);
            poller->serial_tick();
            if (after_tick)
                after_tick();
        }
    }
};

} // namespace

class test_meter_poller : public QObject {
    Q_OBJECT
private slots:
    void polling_asks_the_catalogue_in_order();
    void second_channel_asks_with_2000_added();
    void pacing_holds_after_days_of_running_data();
    void pacing_holds_after_days_of_running();
    void idle_and_clock_modes_only_listen();
    void value_replies_are_told_once_whole();
    void arrivals_apart_are_judged_apart_data();
    void arrivals_apart_are_judged_apart();
    void scan_counts_what_the_list_took();
    void scan_on_a_port_that_cannot_open();
    void lan_values_only_from_the_selected_meter();
    void discovery_finds_meters_from_anyone();
    void clock_read_and_sent_on_both_links();
    void clock_requests_wait_for_the_value_reply_due_data();
    void clock_requests_wait_for_the_value_reply_due();
    void link_status_counts_answers();
    void link_activity_is_what_goes_out();
    void serial_traffic_verdicts_data();
    void serial_traffic_verdicts();
    void lan_traffic_verdicts();
    void bytes_from_before_a_meter_switch_are_no_reply_data();
    void bytes_from_before_a_meter_switch_are_no_reply();
    void every_meter_round_on_a_closed_port_is_not_unanswered();
    void every_meter_round_starts_where_it_is_told();
    void every_lan_meter_asked_once_an_interval_in_batches();
    void discovery_while_every_meter_is_polled_keeps_the_binding();
    void bus_clocks_checked_between_rounds_at_the_pacing();
    void lan_clocks_checked_after_their_replies();
    void site_rounds_ask_the_shown_quantities_and_the_selected_meter_in_full();
    void site_rounds_with_the_selected_meter_on_the_lan();
    void site_rounds_keep_the_selected_meter_fresh_among_many();
    void nothing_runs_after_shut_down();
};

void test_meter_poller::polling_asks_the_catalogue_in_order()
{
    poller_fixture f;
    f.poll_bus_meter(meter_types::s1, QStringLiteral("5"));
    QCOMPARE(f.poller->com_mode(), com_mode_polling);
    QVERIFY(f.poller->serial_timer()->isActive());
    QVERIFY(!f.poller->ethernet_timer()->isActive());

    for (int k = 0; k < 41; ++k) {
        f.monotonic.advance(0.21);
        f.poller->serial_tick();
        QCOMPARE(f.serial.written().size(), static_cast<std::size_t>(k) + 1);
        QCOMPARE(f.serial.written().back(), read_value_frame(5, sim_request_codes[k % 40]));
        QCOMPARE(f.poller->polling().poll_index, (k + 1) % 40);
    }
    QCOMPARE(f.serial.written().front(), QByteArray::fromHex("002E06FE047F004D"));
    QVERIFY(f.serial.rts());
    QVERIFY(!f.serial.dtr());

    // Less than 0.2 s after the last request nothing goes out.
    f.monotonic.advance(0.1);
    f.poller->serial_tick();
    QCOMPARE(f.serial.written().size(), std::size_t{41});
    f.monotonic.advance(0.11);
    f.poller->serial_tick();
    QCOMPARE(f.serial.written().size(), std::size_t{42});
}

void test_meter_poller::second_channel_asks_with_2000_added()
{
    poller_fixture f;
    f.poll_bus_meter(meter_types::s2b, QStringLiteral("7"));
    f.monotonic.advance(0.21);
    f.poller->serial_tick();
    QCOMPARE(f.serial.written().size(), std::size_t{1});
    // Code 2001 is the first catalogue code, 1, plus the offset of the S2B channel. It splits into
    // 15 * 128 + 81, and each part less one gives the 0E 50 checked below.
    QCOMPARE(f.serial.written().back(), read_value_frame(7, 2001));
    QCOMPARE(f.serial.written().back().mid(5, 2), QByteArray::fromHex("0E50"));
}

void test_meter_poller::pacing_holds_after_days_of_running_data()
{
    QTest::addColumn<double>("days");
    // The long runs strain the number types that could hold the time. In milliseconds, 25 days no
    // longer fits a signed 32-bit integer and 50 days no longer fits an unsigned one. At 400 days
    // a float of seconds moves in steps of 4 s, far too coarse for a spacing of 0.2 s.
    for (const double days : {0.0, 1.0, 25.0, 50.0, 400.0})
        QTest::addRow("%g days", days) << days;
}

void test_meter_poller::pacing_holds_after_days_of_running()
{
    QFETCH(double, days);
    poller_fixture f;
    // An odd fraction, so that no reading is a round number.
    f.monotonic.set(1000.0 + days * 86400.0 + 0.3713);
    f.poll_bus_meter(meter_types::s1, QStringLiteral("5"));

    // Every request is answered 40 ms later; values keep the moment they arrived.
    parameter_catalogue catalogue = init_parameter_catalogue();
    QObject::connect(f.poller.get(), &meter_poller::reading, [&](int, const poll_reading& reading) {
        const parameter_catalogue& values = reading.values;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (values[i].updated_at > parameter_never_updated)
                catalogue[i] = values[i];
        }
    });
    std::size_t answered = 0;
    int ticks = 0;
    const auto answer = [&] {
        ++ticks;
        QCOMPARE(f.poller->serial_timer()->timerType(), Qt::PreciseTimer);
        for (; answered < f.serial.written().size(); ++answered) {
            f.monotonic.advance(0.04);
            f.serial.feed_input(value_reply_to(f.serial.written()[answered], 7.5));
            f.monotonic.advance(-0.04);
        }
    };
    const double start = f.monotonic.seconds();
    f.run_serial_timer(60.0, answer);
    const double elapsed = f.monotonic.seconds() - start;

    const double requests_per_second = static_cast<double>(f.serial.written().size()) / elapsed;
    QVERIFY2(requests_per_second > 4.95 && requests_per_second <= 5.0, qPrintable(QString::number(requests_per_second)));
    // One wake-up per request: the timer is set to just past the moment the next one is due.
    const double wakeups_per_second = ticks / elapsed;
    QVERIFY2(wakeups_per_second <= 5.01, qPrintable(QString::number(wakeups_per_second)));

    // A whole round takes about 8 s, so every value is fresh when it ends...
    const double now = f.monotonic.seconds();
    for (const auto& entry : catalogue)
        QVERIFY2(!parameter_is_stale(entry, now), qPrintable(QString::number(now - entry.updated_at)));
    // ...and a value stays fresh up to exactly 10 s.
    parameter_entry entry = catalogue[0];
    entry.updated_at = now;
    QVERIFY(!parameter_is_stale(entry, now + 10.0));
    QVERIFY(parameter_is_stale(entry, now + 10.001));
}

void test_meter_poller::idle_and_clock_modes_only_listen()
{
    poller_fixture f;
    f.poller->select_meter(meter_types::s1, QStringLiteral("5"));
    f.poller->take_selected_meter(false); // the timer runs, nothing is polled
    QCOMPARE(f.poller->com_mode(), com_mode_idle);
    // A whole second is well past the polling spacing, so the silence comes from the idle mode and
    // not from pacing.
    f.monotonic.advance(1.0);
    f.poller->serial_tick();
    QVERIFY(f.serial.written().empty());
    // With nothing to pace the timer ticks slowly and need not be precise.
    QCOMPARE(f.poller->serial_timer()->interval(), 100);
    QCOMPARE(f.poller->serial_timer()->timerType(), Qt::CoarseTimer);

    // Reading the clock writes its request at once, without a tick. The tick that follows must add
    // nothing, so the count stays at 1.
    QVERIFY(f.poller->read_meter_clock());
    QCOMPARE(f.poller->com_mode(), com_mode_clock);
    QCOMPARE(f.serial.written().size(), std::size_t{1});
    f.monotonic.advance(1.0);
    f.poller->serial_tick();
    QCOMPARE(f.serial.written().size(), std::size_t{1});
}

void test_meter_poller::value_replies_are_told_once_whole()
{
    poller_fixture f;
    values_told values(*f.poller);
    f.poll_bus_meter(meter_types::s1, QStringLiteral("5"));
    f.monotonic.advance(0.21);
    f.poller->serial_tick();
    const QByteArray reply = value_reply_to(f.serial.written().back(), 230.456);
    // While the reply is awaited each arrival is judged as it comes.
    QVERIFY(!f.serial.arrival_notice_held());
    f.serial.feed_input(reply.left(5));
    QCOMPARE(values.size(), 0);
    f.serial.feed_input(reply.mid(5));
    QCOMPARE(values.size(), 1);
    QCOMPARE(values.at(0).index, 0);
    QCOMPARE(values.at(0).value, 230.456f);
    // Taken: what comes until the next request waits for the pacing tick.
    QVERIFY(f.serial.arrival_notice_held());
    f.poller->serial_tick();
    QCOMPARE(values.size(), 1);
    QCOMPARE(f.serial.written().size(), std::size_t{1}); // no request before its time

    // A reply from another address is not taken.
    f.monotonic.advance(0.21);
    f.poller->serial_tick();
    QVERIFY(!f.serial.arrival_notice_held());
    f.serial.feed_input(sim_value_reply(sim_address_byte(6), 127, 1, sim_encode_packed_decimal(1.0)));
    f.poller->serial_tick();
    QCOMPARE(values.size(), 1);
}

void test_meter_poller::arrivals_apart_are_judged_apart_data()
{
    QTest::addColumn<bool>("noise_first"); // else a stray byte after the reply
    QTest::addColumn<double>("gap");
    QTest::newRow("4 noise bytes 40 ms before the reply") << true << 0.04;
    QTest::newRow("a stray byte 60 ms after the reply") << false << 0.06;
}

void test_meter_poller::arrivals_apart_are_judged_apart()
{
    QFETCH(bool, noise_first);
    QFETCH(double, gap);
    poller_fixture f;
    values_told values(*f.poller);
    f.poll_bus_meter(meter_types::s1, QStringLiteral("5"));
    f.monotonic.advance(0.21);
    f.poller->serial_tick();
    QCOMPARE(f.serial.written().size(), std::size_t{1});
    const QByteArray reply = value_reply_to(f.serial.written().back(), 231.5);
    const QByteArray noise = QByteArray::fromHex("00ff1355");
    const QByteArray stray(1, '\x41');

    f.monotonic.advance(0.03);
    f.serial.feed_input(noise_first ? noise : reply);
    f.monotonic.advance(gap);
    f.serial.feed_input(noise_first ? reply : stray);
    // The pacing tick that sends the next request.
    f.run_serial_timer(0.2);
    QCOMPARE(f.serial.written().size(), std::size_t{2});
    QCOMPARE(values.size(), 1);
    QCOMPARE(values.at(0).index, 0);
    QCOMPARE(values.at(0).value, 231.5f);
}

void test_meter_poller::scan_counts_what_the_list_took()
{
    poller_fixture f;
    QStringList list{QStringLiteral("3|0")}; // already known: an S1 at 3
    int found = 0;
    f.poller->set_found_meter_sink([&](const found_meter& meter) {
        ++found;
        const QString row = meter.idp + u'|' + QString::number(meter.sug);
        if (list.contains(row))
            return false;
        list << row;
        return true;
    });
    QSignalSpy progress(f.poller.get(), &meter_poller::scan_progress);
    QSignalSpy finished(f.poller.get(), &meter_poller::scan_finished);

    f.poller->start_serial_scan(default_line_settings_text);
    QCOMPARE(f.poller->com_mode(), com_mode_scanning);
    QVERIFY(f.poller->serial_timer()->isActive());
    QCOMPARE(f.serial.calls().mid(0, 3),
             (QStringList{u"set_line_settings 4800,e,8,1"_s, u"set_port_number 1"_s, u"open"_s}));

    int ticks = 0;
    f.run_serial_timer(200.0, [&] {
        ++ticks;
        const QByteArray& request = f.serial.written().empty() ? QByteArray() : f.serial.written().back();
        const int address = f.poller->polling().scan_address;
        if (request.size() != 5 || static_cast<int>(f.serial.written().size()) != address)
            return;
        if (address == 1)
            f.serial.feed_input(sim_identify_reply(sim_address_byte(1), 11, 1));
        if (address == 3)
            f.serial.feed_input(sim_identify_reply(sim_address_byte(3), 10, 1));
        if (address == 12)
            f.serial.feed_input(sim_identify_reply(sim_address_byte(12), 1, 102));
    });
    QCOMPARE(f.serial.written().size(), std::size_t{93});
    QCOMPARE(f.serial.written().front(), QByteArray::fromHex("000E03EA07"));
    QCOMPARE(f.poller->com_mode(), com_mode_idle);
    QVERIFY(!f.poller->serial_timer()->isActive());
    QCOMPARE(progress.size(), 94);
    QCOMPARE(progress.at(0).at(0).toInt(), 2);
    QCOMPARE(progress.last().at(0).toInt(), 95);
    QCOMPARE(found, 4);
    QCOMPARE(list, (QStringList{u"3|0"_s, u"1|1"_s, u"1|2"_s, u"12|3"_s}));
    // Three addresses answered; the one at 3 was known, the two halves at 1 count as one new meter.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 3);
    QCOMPARE(finished.at(0).at(1).toInt(), 2);
    // One step a second, one wake-up a step.
    QVERIFY2(ticks <= 95, qPrintable(QString::number(ticks)));
}

void test_meter_poller::scan_on_a_port_that_cannot_open()
{
    poller_fixture f;
    QSignalSpy failed(f.poller.get(), &meter_poller::scan_failed);
    QSignalSpy finished(f.poller.get(), &meter_poller::scan_finished);
    f.serial.set_open_fails(true);
    f.poller->start_serial_scan(default_line_settings_text);
    // The failure shows in the status straight after the start, before any tick has run.
    QCOMPARE(f.poller->status().failure, port_failure::other);
    f.monotonic.advance(1.01);
    f.poller->serial_tick();
    // A scan that could not open its port ends with scan_failed alone. A scan_finished as well
    // would report a result for a scan that asked nobody.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(finished.size(), 0);
    QCOMPARE(f.poller->com_mode(), com_mode_idle);
    QVERIFY(!f.poller->serial_timer()->isActive());
    QVERIFY(f.serial.written().empty());
}

void test_meter_poller::lan_values_only_from_the_selected_meter()
{
    poller_fixture f;
    values_told values(*f.poller);
    f.poller->set_local_ip_text(QStringLiteral("127.0.0.1"));
    f.poller->select_meter(meter_types::n4_lan, lan_meter);
    f.poller->take_selected_meter(true);
    QVERIFY(f.poller->ethernet_timer()->isActive());
    QCOMPARE(f.poller->ethernet_timer()->interval(), 500);
    QVERIFY(!f.poller->serial_timer()->isActive());

    f.poller->lan_tick();
    QCOMPARE(f.udp.sent().size(), std::size_t{1});
    QCOMPARE(f.udp.sent().back().host, lan_meter);
    QCOMPARE(f.udp.sent().back().port, quint16{28674});
    QCOMPARE(f.udp.sent().back().bound_address, QStringLiteral("127.0.0.1"));
    QCOMPARE(sim_lan_message_code(f.udp.sent().back().data), std::optional<int>(sim_lan_values_request));
    const auto codes = sim_lan_requested_codes(f.udp.sent().back().data);
    for (std::size_t i = 0; i < codes.size(); ++i)
        QCOMPARE(codes[i], sim_request_codes[i]);

    std::array<float, sim_quantity_count> raw{};
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<float>(i) + 0.5f;
    const QByteArray reply = sim_lan_build_values_reply(raw, meter_time);
    f.udp.inject_datagram(reply, QStringLiteral("127.0.0.21"), 28674);
    QCOMPARE(values.size(), 0);
    f.udp.inject_datagram(reply, lan_meter, 28674);
    QCOMPARE(values.size(), 40);
    QCOMPARE(values.at(39).index, 39);
    QCOMPARE(values.at(39).value, 39.5f);
    QCOMPARE(f.udp.pending_count(), std::size_t{0});

    // Held while the communication settings are open.
    f.poller->hold_lan_requests(true);
    f.poller->lan_tick();
    QCOMPARE(f.udp.sent().size(), std::size_t{1});
    f.poller->hold_lan_requests(false);
    f.poller->lan_tick();
    QCOMPARE(f.udp.sent().size(), std::size_t{2});

    // A bus meter stops the LAN timer and is asked over the serial line.
    f.poll_bus_meter(meter_types::s1, QStringLiteral("5"));
    QVERIFY(!f.poller->ethernet_timer()->isActive());
    f.poller->lan_tick();
    QCOMPARE(f.udp.sent().size(), std::size_t{2});
    // A bus address read as a host address is 0.0.0.5: nothing from there
    // counts as the bus meter's values.
    f.udp.inject_datagram(reply, QStringLiteral("0.0.0.5"), 28674);
    QCOMPARE(values.size(), 40);
    QCOMPARE(f.udp.pending_count(), std::size_t{0});
}

void test_meter_poller::discovery_finds_meters_from_anyone()
{
    poller_fixture f;
    QStringList list;
    f.poller->set_found_meter_sink([&](const found_meter& meter) {
        const QString row = meter.idp + u'|' + meter.desc + u'|' + QString::number(meter.sug);
        if (list.contains(row))
            return false;
        list << row;
        return true;
    });
    f.poller->select_meter(meter_types::s1, QStringLiteral("5"));
    f.poller->discover(QStringLiteral("127.0.0.1"));
    QCOMPARE(f.udp.sent().size(), std::size_t{1});
    QCOMPARE(f.udp.sent().back().host, QStringLiteral("127.255.255.255"));
    QCOMPARE(f.udp.sent().back().port, quint16{28673});
    QVERIFY(sim_lan_is_discovery_request(f.udp.sent().back().data));
    QSignalSpy finished(f.poller.get(), &meter_poller::discovery_finished);
    f.udp.inject_datagram(sim_lan_build_discovery_reply(0x7F00001E), QStringLiteral("127.0.0.30"), 28673);
    QCOMPARE(list, QStringList{u"127.0.0.30|127.0.0.30-Zarvik-N4|4"_s});
    f.udp.inject_datagram(sim_lan_build_discovery_reply(0x7F00001F), QStringLiteral("127.0.0.31"), 28673);
    // A meter that answers twice is one reply more, but nothing new.
    f.udp.inject_datagram(sim_lan_build_discovery_reply(0x7F00001F), QStringLiteral("127.0.0.31"), 28673);

    // The replies of the listening time are told once it is over; later ones
    // still join the list but are not counted.
    QVERIFY(finished.isEmpty());
    f.poller->finish_discovery();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 3);
    QCOMPARE(finished.at(0).at(1).toInt(), 2);
    f.udp.inject_datagram(sim_lan_build_discovery_reply(0x7F000020), QStringLiteral("127.0.0.32"), 28673);
    QCOMPARE(list.size(), 3);
    QCOMPARE(finished.size(), 1);
}

void test_meter_poller::clock_read_and_sent_on_both_links()
{
    poller_fixture f;
    QSignalSpy clocks(f.poller.get(), &meter_poller::clock_read);
    f.poll_bus_meter(meter_types::s1, QStringLiteral("5"));
    QVERIFY(f.poller->read_meter_clock());
    QCOMPARE(f.poller->com_mode(), com_mode_clock);
    QCOMPARE(f.serial.written().back(), sealed({0x00, sim_address_byte(5), 0x04, 0xFE, 0x0D}));
    f.serial.feed_input(sim_clock_reply(sim_address_byte(5), meter_time));
    QCOMPARE(clocks.size(), 1);
    const auto read = clocks.at(0).at(0).value<meter_clock>();
    QCOMPARE(read.hour, 9);
    QCOMPARE(read.min, 26);
    QCOMPARE(read.sec, 53);
    QCOMPARE(read.day_of_month, 14);
    QCOMPARE(read.month, 3);
    // The record holds the year in two digits, so 2026 is read as 26.
    QCOMPARE(read.year, 26);

    // The same record goes out on either link.
    meter_clock setting;
    setting.day_of_month = 4;
    setting.month = 3;
    setting.year = 27;
    setting.hour = 8;
    setting.min = 9;
    setting.sec = 10;
    setting.day_of_week = 5;
    QVERIFY(f.poller->send_meter_clock(meter_types::s1, QStringLiteral("5"), setting));
    const auto sent = sim_clock_from_set_request(f.serial.written().back());
    QVERIFY(sent);
    QCOMPARE(*sent, QDateTime(QDate(2027, 3, 4), QTime(8, 9, 10)));
    // The destination comes from the arguments, not from the selection: the S1 at address 5 is
    // still selected while this goes to the LAN meter.
    QVERIFY(f.poller->send_meter_clock(meter_types::n4_lan, lan_meter, setting));
    QCOMPARE(f.udp.sent().back().host, lan_meter);
    QCOMPARE(sim_lan_clock_from_write(f.udp.sent().back().data),
             std::optional<QDateTime>(QDateTime(QDate(2027, 3, 4), QTime(8, 9, 10))));

    // A value a bus meter's clock cannot hold is refused, nothing sent.
    const std::size_t frames = f.serial.written().size();
    // A four-digit year does not fit the two-digit field. It stays set for the next call too, so
    // that call has both a bad year and an address that is no bus address.
    setting.year = 2027;
    QVERIFY(!f.poller->send_meter_clock(meter_types::s1, QStringLiteral("5"), setting));
    QVERIFY(!f.poller->send_meter_clock(meter_types::s1, QStringLiteral("(none)"), setting));
    QCOMPARE(f.serial.written().size(), frames);

    // A LAN meter's clock reply comes only from that meter.
    f.poller->select_meter(meter_types::n4_lan, lan_meter);
    QVERIFY(f.poller->read_meter_clock());
    QCOMPARE(sim_lan_message_code(f.udp.sent().back().data), std::optional<int>(sim_lan_clock_read));
    const QByteArray lan_reply = sim_lan_build_clock_packet(sim_lan_clock_reply, meter_time);
    // The selection has changed, so the reply is judged against the LAN meter's address. The count
    // stays at 1 for the stranger and reaches 2 only with the right sender.
    f.udp.inject_datagram(lan_reply, QStringLiteral("127.0.0.21"), 28674);
    QCOMPARE(clocks.size(), 1);
    f.udp.inject_datagram(lan_reply, lan_meter, 28674);
    QCOMPARE(clocks.size(), 2);
    QCOMPARE(clocks.at(1).at(0).value<meter_clock>().min, 26);

    // A bus meter without a bus address cannot be read.
    f.poller->select_meter(meter_types::s1, QStringLiteral("abc"));
    QVERIFY(!f.poller->read_meter_clock());
}

void test_meter_poller::clock_requests_wait_for_the_value_reply_due_data()
{
    QTest::addColumn<bool>("value_reply_comes");
    QTest::newRow("the value reply comes") << true;
    QTest::newRow("it never comes") << false;
}

void test_meter_poller::clock_requests_wait_for_the_value_reply_due()
{
    QFETCH(bool, value_reply_comes);
    poller_fixture f;
    values_told values(*f.poller);
    QSignalSpy clocks(f.poller.get(), &meter_poller::clock_read);
    f.poll_bus_meter(meter_types::s1, QStringLiteral("5"));
    f.monotonic.advance(0.21);
    f.poller->serial_tick();
    QCOMPARE(f.serial.written().size(), std::size_t{1});
    const double asked_at = f.monotonic.seconds();
    const QByteArray value_request = f.serial.written().back();

    // Read, then set (as "send to all" does), 50 ms after a value request.
    f.monotonic.advance(0.05);
    QVERIFY(f.poller->read_meter_clock());
    meter_clock setting;
    setting.day_of_month = 4;
    setting.month = 3;
    setting.year = 27;
    QVERIFY(f.poller->send_meter_clock(meter_types::s1, QStringLiteral("6"), setting));
    QCOMPARE(f.serial.written().size(), std::size_t{1});
    if (value_reply_comes) {
        f.monotonic.advance(0.03);
        f.serial.feed_input(value_reply_to(value_request, 12.5));
        QCOMPARE(values.size(), 1);
    } else {
        f.monotonic.advance(0.1);
        f.poller->serial_tick();
        QCOMPARE(f.serial.written().size(), std::size_t{1});
        // At the latest when the value request's time is over: the timer wakes for it.
        f.monotonic.advance(f.poller->serial_timer()->interval() / 1000.0);
        f.poller->serial_tick();
        QVERIFY(f.monotonic.seconds() >= asked_at + 0.2);
        QVERIFY(f.monotonic.seconds() < asked_at + 0.21);
    }
    // The same frames as ever, in the order asked.
    QCOMPARE(f.serial.written().size(), std::size_t{3});
    QCOMPARE(f.serial.written()[1], sealed({0x00, sim_address_byte(5), 0x04, 0xFE, 0x0D}));
    QCOMPARE(static_cast<std::uint8_t>(f.serial.written()[2][1]), sim_address_byte(6));
    // The clock reply behind them is taken whole.
    f.serial.feed_input(sim_clock_reply(sim_address_byte(6), meter_time));
    QCOMPARE(clocks.size(), 1);
    QCOMPARE(clocks.at(0).at(0).value<meter_clock>().min, 26);
}

void test_meter_poller::link_status_counts_answers()
{
    poller_fixture f;
    QSignalSpy changes(f.poller.get(), &meter_poller::link_status_changed);
    f.poll_bus_meter(meter_types::s1, QStringLiteral("5"));
    QCOMPARE(f.poller->status().target, QStringLiteral("fake0"));
    QCOMPARE(f.poller->status().activity, link_activity::polling);
    QCOMPARE(f.poller->status().last_reply_at, -1.0);

    for (int k = 0; k < 3; ++k) {
        f.monotonic.advance(0.21);
        f.poller->serial_tick();
    }
    // The first two went unanswered when the next one went out.
    QCOMPARE(f.poller->status().unanswered, 2);
    f.serial.feed_input(value_reply_to(f.serial.written().back(), 1.0));
    f.poller->serial_tick();
    QCOMPARE(f.poller->status().answered, 1);
    QCOMPARE(f.poller->status().last_reply_at, f.monotonic.seconds());
    QVERIFY(!changes.isEmpty());
    QCOMPARE(changes.last().at(0).value<link_status>().answered, 1);

    // Selecting another meter starts the counts afresh.
    f.poller->select_meter(meter_types::n4_lan, lan_meter);
    QCOMPARE(f.poller->status().target, lan_meter);
    QCOMPARE(f.poller->status().answered, 0);
    QCOMPARE(f.poller->status().unanswered, 0);
    QCOMPARE(f.poller->status().last_reply_at, -1.0);
}

void test_meter_poller::link_activity_is_what_goes_out()
{
    poller_fixture f;
    const auto activity = [&] { return f.poller->status().activity; };
    // The placeholder has no bus address: nothing is sent, nothing is polled.
    f.poll_bus_meter(meter_types::s1, QStringLiteral("(none)"));
    QCOMPARE(activity(), link_activity::idle);
    f.run_serial_timer(1.0);
    QVERIFY(f.serial.written().empty());

    f.poll_bus_meter(meter_types::s1, QStringLiteral("5"));
    QCOMPARE(activity(), link_activity::polling);
    f.run_serial_timer(0.5);
    f.serial.feed_input(value_reply_to(f.serial.written().back(), 1.0));
    // While polling, a reply is taken at the next pacing tick.
    f.poller->serial_tick();
    QCOMPARE(f.poller->status().answered, 1);

    // A clock exchange is told while it waits for its reply; after it the
    // bus is quiet until polling is started again.
    QVERIFY(f.poller->read_meter_clock());
    QCOMPARE(activity(), link_activity::reading_clock);
    f.serial.feed_input(sim_clock_reply(sim_address_byte(5), meter_time));
    QCOMPARE(activity(), link_activity::idle);
    meter_clock setting;
    setting.day_of_month = 4;
    setting.month = 3;
    setting.year = 27;
    QVERIFY(f.poller->send_meter_clock(meter_types::s1, QStringLiteral("5"), setting));
    QCOMPARE(activity(), link_activity::setting_clock);
    f.serial.feed_input(sim_clock_reply(sim_address_byte(5), meter_time));
    QCOMPARE(activity(), link_activity::idle);
    f.poller->take_selected_meter(true);
    QCOMPARE(activity(), link_activity::polling);

    // A scan counts its own progress and answers, polling's counts stay aside.
    const int answered = f.poller->status().answered;
    QCOMPARE(answered, 3); // the value and both clock replies
    f.poller->start_serial_scan(default_line_settings_text);
    QCOMPARE(activity(), link_activity::scanning);
    QCOMPARE(f.poller->status().scan_address, 0);
    f.run_serial_timer(0.5);
    QCOMPARE(f.poller->status().scan_address, 1);
    f.serial.feed_input(sim_identify_reply(sim_address_byte(1), 10, 1));
    QCOMPARE(f.poller->status().scan_answered, 1);
    QCOMPARE(f.poller->status().answered, answered);
    f.run_serial_timer(2.0);
    QCOMPARE(f.poller->status().scan_address, 3);
    QVERIFY(f.poller->stop_scan());
    QCOMPARE(activity(), link_activity::idle);

    // A LAN meter held while the communication settings are open is not asked.
    f.poller->select_meter(meter_types::n4_lan, lan_meter);
    f.poller->take_selected_meter(true);
    QCOMPARE(activity(), link_activity::polling);
    f.poller->hold_lan_requests(true);
    QCOMPARE(activity(), link_activity::idle);
    f.poller->hold_lan_requests(false);
    QCOMPARE(activity(), link_activity::polling);
    // A scan beside it names the port it runs on, not the LAN meter.
    f.poller->start_serial_scan(default_line_settings_text);
    QCOMPARE(activity(), link_activity::scanning);
    QCOMPARE(f.poller->status().target, f.serial.device_name());
    QVERIFY(f.poller->stop_scan());
    QCOMPARE(activity(), link_activity::polling);
    QCOMPARE(f.poller->status().target, lan_meter);
}

void test_meter_poller::serial_traffic_verdicts_data()
{
    QTest::addColumn<QByteArray>("arriving");
    QTest::addColumn<traffic_verdict>("verdict");
    const auto address = sim_address_byte(5);
    // A correct reply to code 1, the first quantity asked. Most other rows change one thing about
    // it, so that each verdict has a single cause.
    const QByteArray good = sim_value_reply(address, 127, 0, sim_encode_packed_decimal(2.5));
    QByteArray damaged = good;
    // Raising only the last byte by one breaks the checksum and leaves address, code and value as
    // they were.
    damaged[damaged.size() - 1] = static_cast<char>(damaged.back() + 1);
    QTest::newRow("accepted") << good << traffic_verdict::accepted;
    QTest::newRow("bad checksum") << damaged << traffic_verdict::bad_checksum;
    QTest::newRow("another meter")
        << sim_value_reply(sim_address_byte(6), 127, 0, sim_encode_packed_decimal(2.5)) << traffic_verdict::not_for_this_meter;
    QTest::newRow("an identify reply while polling") << sim_identify_reply(address, 10, 1) << traffic_verdict::not_expected;
    QTest::newRow("cut short") << good.left(3) << traffic_verdict::too_short;
}

void test_meter_poller::serial_traffic_verdicts()
{
    QFETCH(QByteArray, arriving);
    QFETCH(traffic_verdict, verdict);
    poller_fixture f;
    std::vector<traffic_event> events;
    QObject::connect(f.poller.get(), &meter_poller::traffic, [&](const traffic_event& e) { events.push_back(e); });
    f.poll_bus_meter(meter_types::s1, QStringLiteral("5"));
    f.monotonic.advance(0.21);
    f.poller->serial_tick();
    QCOMPARE(events.size(), std::size_t{1});
    QCOMPARE(events[0].direction, traffic_direction::sent);
    QCOMPARE(events[0].link, traffic_link::serial);
    QCOMPARE(events[0].bytes, f.serial.written().back());
    QCOMPARE(events[0].peer, QStringLiteral("fake1"));
    QCOMPARE(events[0].when_ms, f.local.now().toMSecsSinceEpoch());
    // The fake port sets its segment lines: the frame was for 5 alone.
    QCOMPARE(events[0].bus_address, 5);

    // A frame in two pieces is told once, when it can be judged.
    f.serial.feed_input(arriving.left(2));
    f.serial.feed_input(arriving.mid(2));
    // Bytes that never made a frame are told when the next request drops them.
    f.monotonic.advance(0.21);
    f.poller->serial_tick();
    QCOMPARE(events.size(), std::size_t{3});
    const traffic_event& received = events[1];
    QCOMPARE(received.direction, traffic_direction::received);
    QCOMPARE(received.verdict, verdict);
    QVERIFY(received.bytes.startsWith(arriving));
    QCOMPARE(events[2].direction, traffic_direction::sent);
}

void test_meter_poller::lan_traffic_verdicts()
{
    poller_fixture f;
    std::vector<traffic_event> events;
    QObject::connect(f.poller.get(), &meter_poller::traffic, [&](const traffic_event& e) { events.push_back(e); });
    f.poller->select_meter(meter_types::n4_lan, lan_meter);
    f.poller->take_selected_meter(true);
    f.poller->lan_tick();
    QCOMPARE(events.size(), std::size_t{1});
    QCOMPARE(events[0].peer, QStringLiteral("127.0.0.20:28674"));
    QCOMPARE(events[0].bytes, f.udp.sent().back().data);

    std::array<float, sim_quantity_count> raw{};
    const QByteArray values = sim_lan_build_values_reply(raw, meter_time);
    f.udp.inject_datagram(values, QStringLiteral("127.0.0.21"), 28674);
    // The right address with the wrong port, 28675 instead of 28674, also counts as another
    // sender. Both parts must match.
    f.udp.inject_datagram(values, lan_meter, 28675);
    // Here the sender is right and the packet well formed, but a discovery reply has no place
    // among the values. It is therefore not_expected and not from_another_sender.
    f.udp.inject_datagram(sim_lan_build_discovery_reply(0x7F000014), lan_meter, 28674);
    f.udp.inject_datagram(values, lan_meter, 28674);
    QCOMPARE(events.size(), std::size_t{5});
    QCOMPARE(events[1].verdict, traffic_verdict::from_another_sender);
    QCOMPARE(events[1].peer, QStringLiteral("127.0.0.21:28674"));
    QCOMPARE(events[2].verdict, traffic_verdict::from_another_sender);
    QCOMPARE(events[3].verdict, traffic_verdict::not_expected);
    QCOMPARE(events[4].verdict, traffic_verdict::accepted);
    QCOMPARE(events[4].bytes, values);
    // All four datagrams have been taken from the endpoint, whatever their verdict.
    QCOMPARE(f.udp.pending_count(), std::size_t{0});
}

void test_meter_poller::bytes_from_before_a_meter_switch_are_no_reply_data()
{
    QTest::addColumn<bool>("whole_reply");
    QTest::newRow("a reply taken before the switch") << true;
    QTest::newRow("the start of a reply") << false;
}

void test_meter_poller::bytes_from_before_a_meter_switch_are_no_reply()
{
    QFETCH(bool, whole_reply);
    poller_fixture f;
    std::vector<traffic_event> events;
    QObject::connect(f.poller.get(), &meter_poller::traffic, [&](const traffic_event& e) { events.push_back(e); });
    f.poll_bus_meter(meter_types::s1, QStringLiteral("5"));
    f.monotonic.advance(0.21);
    f.poller->serial_tick();
    const QByteArray reply = value_reply_to(f.serial.written().back(), 2.5);
    f.serial.feed_input(whole_reply ? reply : reply.left(3));
    f.poller->serial_tick();
    const std::size_t before_switch = events.size();

    // To the LAN meter, its request, and back to the bus meter a while later.
    f.poller->select_meter(meter_types::n4_lan, lan_meter);
    f.poller->take_selected_meter(true);
    f.poller->lan_tick();
    const std::size_t told_at_switch = events.size() - before_switch - 1; // less the LAN request
    f.monotonic.advance(23);
    f.local.set(f.local.now().addSecs(23));
    f.poll_bus_meter(meter_types::s1, QStringLiteral("5"));
    f.monotonic.advance(0.21);
    f.poller->serial_tick();

    // Half a reply is told once, as what it is, when the switch drops it; a
    // reply already judged is not told again. Neither is judged afresh later.
    QCOMPARE(told_at_switch, whole_reply ? std::size_t{0} : std::size_t{1});
    if (!whole_reply) {
        const traffic_event& leftover = events[before_switch];
        QCOMPARE(leftover.verdict, traffic_verdict::too_short);
        QCOMPARE(leftover.bytes, reply.left(3));
    }
    QCOMPARE(events.back().direction, traffic_direction::sent);
    QCOMPARE(events.back().link, traffic_link::serial);
    for (std::size_t i = before_switch + 1 + told_at_switch; i < events.size(); ++i)
        QCOMPARE(events[i].direction, traffic_direction::sent);
}

void test_meter_poller::every_meter_round_on_a_closed_port_is_not_unanswered()
{
    poller_fixture f;
    QSignalSpy unanswered(f.poller.get(), &meter_poller::round_unanswered);
    rounds_told completed(*f.poller);
    f.serial.set_open_failure(port_failure::permission, QStringLiteral("Permission denied"));
    f.poller->poll_every_meter({{meter_types::s1, QStringLiteral("5")}}, every_meter_policy{});
    f.run_serial_timer(20);
    QVERIFY(f.serial.written().empty());
    QCOMPARE(f.poller->status().failure, port_failure::permission);
    QCOMPARE(unanswered.size(), 0); // the meter was never asked
    QCOMPARE(completed.size(), 0);

    // The port back: requests go out, and a silent meter's round is unanswered.
    f.serial.set_open_failure(port_failure::none);
    f.run_serial_timer(1);
    QCOMPARE(f.poller->status().failure, port_failure::none);
    QCOMPARE(unanswered.size(), 1);
    QVERIFY(!f.serial.written().empty());
}

void test_meter_poller::every_meter_round_starts_where_it_is_told()
{
    poller_fixture f;
    every_meter_policy policy;
    policy.first_serial_target = 4; // past the end: wraps to the second bus meter
    f.poller->poll_every_meter({{meter_types::s1, QStringLiteral("5")},
                                {meter_types::n4_lan, lan_meter},
                                {meter_types::s1, QStringLiteral("6")},
                                {meter_types::s1, QStringLiteral("7")}},
                               policy);
    QCOMPARE(f.serial.written().size(), std::size_t{1});
    QCOMPARE(static_cast<quint8>(f.serial.written()[0][1]), sim_address_byte(6));
}

void test_meter_poller::every_lan_meter_asked_once_an_interval_in_batches()
{
    poller_fixture f;
    constexpr int meters = 250;
    std::vector<poll_target> targets;
    for (int i = 0; i < meters; ++i)
        targets.push_back({meter_types::n4_lan, QHostAddress(QHostAddress(u"127.0.9.1"_s).toIPv4Address() + i).toString()});
    every_meter_policy policy;
    policy.lan_interval_seconds = 2;
    f.monotonic.set(300.0);
    QCOMPARE(f.poller->poll_every_meter(targets, policy), lan_binding::bound);
    // Room in the receive buffer for a reply of every meter.
    QCOMPARE(f.udp.receive_buffer_asked(), lan_receive_buffer_bytes(meters));

    // The ethernet timer as it runs, for ten intervals: each wake-up sends a
    // batch, and every meter is asked at the same place of every interval.
    std::map<QString, std::vector<double>> asked;
    std::size_t seen = 0, largest_batch = 0;
    const auto take_sent = [&] {
        largest_batch = std::max(largest_batch, f.udp.sent().size() - seen);
        for (; seen < f.udp.sent().size(); ++seen)
            asked[f.udp.sent()[seen].host].push_back(f.monotonic.seconds());
    };
    take_sent();
    QVERIFY(f.poller->ethernet_timer()->isActive());
    while (f.monotonic.seconds() + f.poller->ethernet_timer()->interval() / 1000.0 < 320.0 - 1e-9) {
        f.monotonic.advance(f.poller->ethernet_timer()->interval() / 1000.0);
        f.poller->lan_tick();
        take_sent();
    }
    QCOMPARE(asked.size(), std::size_t(meters));
    QVERIFY2(largest_batch <= lan_batch_size, qPrintable(QString::number(largest_batch)));
    std::set<long> places;
    for (const auto& [host, times] : asked) {
        QCOMPARE(times.size(), std::size_t(10));
        for (std::size_t k = 1; k < times.size(); ++k)
            QVERIFY2(std::fabs(times[k] - times[0] - 2.0 * static_cast<double>(k)) < 0.0015, qPrintable(host));
        places.insert(std::lround((times[0] - 300.0) * 1000));
    }
    // Spread over the whole interval, not bunched at its start.
    QCOMPARE(places.size(), plan_lan_batches(meters, 2.0).batches);
    QVERIFY(*places.rbegin() >= 1800);
}

void test_meter_poller::discovery_while_every_meter_is_polled_keeps_the_binding()
{
    poller_fixture f;
    int added = 0;
    f.poller->set_found_meter_sink([&](const found_meter&) { return ++added > 0; });
    every_meter_policy policy;
    policy.lan_interval_seconds = 2;
    policy.local_address = QStringLiteral("127.0.0.1");
    policy.for_the_window = true;
    QCOMPARE(f.poller->poll_every_meter({{meter_types::n4_lan, lan_meter}}, policy), lan_binding::bound);
    QCOMPARE(f.udp.sent().size(), std::size_t{1});
    f.udp.clear_calls();

    f.poller->discover(QStringLiteral("127.0.0.9"));
    QCOMPARE(f.udp.sent().size(), std::size_t{2});
    QCOMPARE(f.udp.sent().back().host, QStringLiteral("127.255.255.255"));
    QCOMPARE(f.udp.sent().back().port, quint16{28673});
    // Neither closed nor bound anew: the list's replies keep their way in.
    QVERIFY(!f.udp.calls().contains(QStringLiteral("close")));
    QVERIFY(f.udp.calls().filter(QStringLiteral("bind")).isEmpty());
    QSignalSpy finished(f.poller.get(), &meter_poller::discovery_finished);
    f.udp.inject_datagram(sim_lan_build_discovery_reply(0x7F00001E), QStringLiteral("127.0.0.30"), 28673);
    QCOMPARE(added, 1);

    // The next values request goes to the meter's request port as before.
    f.monotonic.advance(2.0);
    f.poller->lan_tick();
    QCOMPARE(f.udp.sent().size(), std::size_t{3});
    QCOMPARE(f.udp.sent().back().host, lan_meter);
    QCOMPARE(f.udp.sent().back().port, quint16{28674});
    f.poller->finish_discovery();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 1);
}

namespace {

// Meter clocks that run with the PC's and are set the way a meter takes a setting.
struct meter_clocks {
    std::map<QString, qint64> ahead_ms; // by address
    std::set<QString> refusing;         // answer a setting without taking it
    std::set<QString> silent;           // never answer a clock request

    QDateTime at(const QString& address, const QDateTime& pc) const { return pc.addMSecs(ahead_ms.at(address)); }
    void take(const QString& address, const std::optional<QDateTime>& moment, const QDateTime& pc)
    {
        if (moment && !refusing.count(address))
            ahead_ms[address] = pc.msecsTo(*moment);
    }
};

} // namespace

void test_meter_poller::bus_clocks_checked_between_rounds_at_the_pacing()
{
    poller_fixture f;
    const QDateTime start(QDate(2026, 12, 20), QTime(1, 59, 50));
    f.local.set(start);
    const double t0 = f.monotonic.seconds();
    meter_clocks clocks;
    clocks.ahead_ms = {{u"5"_s, 30000}, {u"7"_s, 1000}, {u"9"_s, -45000}};
    clocks.refusing = {u"9"_s};
    QSignalSpy checked(f.poller.get(), &meter_poller::clock_checked);
    // The two channels of the meter at 7 have one clock.
    f.poller->poll_every_meter({{meter_types::s1, u"5"_s}, {meter_types::s2a, u"7"_s}, {meter_types::s2b, u"7"_s},
                                {meter_types::s1, u"9"_s}},
                               every_meter_policy{});
    f.poller->check_clocks({0, 1, 2, 3}, 2.0);

    struct frame_at {
        double at;
        QByteArray frame;
    };
    std::vector<frame_at> frames;
    const auto address_of = [](const QByteArray& frame) {
        for (const int a : {5, 7, 9})
            if (static_cast<quint8>(frame[1]) == sim_address_byte(a))
                return QString::number(a);
        return QString();
    };
    const auto answer = [&] {
        f.local.set(start.addMSecs(std::llround((f.monotonic.seconds() - t0) * 1000)));
        for (std::size_t i = frames.size(); i < f.serial.written().size(); ++i) {
            const QByteArray& frame = f.serial.written()[i];
            frames.push_back({f.monotonic.seconds(), frame});
            const QString address = address_of(frame);
            const auto byte = [&](int k) { return static_cast<quint8>(frame[k]); };
            if (frame.size() == 8) {
                f.serial.feed_input(value_reply_to(frame, 230.0));
            } else if (frame.size() == 6 && byte(4) == 0x0D) {
                f.serial.feed_input(sim_clock_reply(byte(1), clocks.at(address, f.local.now())));
            } else if (frame.size() == 13 && byte(4) == 0x0C) {
                clocks.take(address, sim_clock_from_set_request(frame), f.local.now());
                f.serial.feed_input(sim_clock_reply(byte(1), clocks.at(address, f.local.now())));
            }
        }
    };
    answer();
    f.run_serial_timer(45, answer);

    QCOMPARE(checked.size(), 4);
    std::map<int, clock_check_outcome> outcomes;
    for (const auto& signal : checked)
        outcomes[signal.at(0).toInt()] = signal.at(1).value<clock_check_outcome>();
    QCOMPARE(outcomes[0].result, clock_check_result::set);
    QVERIFY(std::fabs(*outcomes[0].drift_seconds - 30) <= 0.5);
    QVERIFY(std::fabs(*outcomes[0].drift_after_seconds) <= 0.5);
    QCOMPARE(outcomes[1].result, clock_check_result::within_tolerance);
    QCOMPARE(outcomes[2].result, clock_check_result::within_tolerance);
    QCOMPARE(outcomes[2].checked_at, outcomes[1].checked_at); // one exchange for both channels
    QCOMPARE(outcomes[3].result, clock_check_result::set_not_taken);
    QVERIFY(std::fabs(*outcomes[3].drift_after_seconds + 45) <= 1);

    // What went to each clock, each right after a round of that meter, and
    // the bus paced throughout.
    std::map<QString, QStringList> clock_frames;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const QByteArray& frame = frames[i].frame;
        if (i > 0)
            QVERIFY2(frames[i].at - frames[i - 1].at >= poll_step_seconds, qPrintable(QString::number(i)));
        if (frame.size() == 8)
            continue;
        const QString address = address_of(frame);
        if (clock_frames[address].isEmpty()) {
            QCOMPARE(frames[i - 1].frame.size(), qsizetype(8));
            QCOMPARE(address_of(frames[i - 1].frame), address);
        }
        clock_frames[address] << (frame.size() == 13 ? u"set"_s : u"read"_s);
    }
    QCOMPARE(clock_frames[u"5"_s], QStringList({u"read"_s, u"set"_s, u"read"_s}));
    QCOMPARE(clock_frames[u"7"_s], QStringList({u"read"_s}));
    QCOMPARE(clock_frames[u"9"_s], QStringList({u"read"_s, u"set"_s, u"read"_s}));
    // The rounds go on after the checks.
    QCOMPARE(frames.back().frame.size(), qsizetype(8));
    QVERIFY(frames.back().at > frames.front().at + 40);
}

void test_meter_poller::lan_clocks_checked_after_their_replies()
{
    poller_fixture f;
    const QDateTime start(QDate(2026, 12, 20), QTime(2, 0, 0));
    f.local.set(start);
    const double t0 = f.monotonic.seconds();
    meter_clocks clocks;
    const QString ahead = u"127.0.9.20"_s, silent = u"127.0.9.21"_s;
    clocks.ahead_ms = {{ahead, 30000}, {silent, 0}};
    clocks.silent = {silent};
    QSignalSpy checked(f.poller.get(), &meter_poller::clock_checked);
    every_meter_policy policy;
    policy.lan_interval_seconds = 2;
    // The meter listed twice has one clock.
    f.poller->poll_every_meter({{meter_types::n4_lan, ahead}, {meter_types::n4_lan, silent}, {meter_types::n4_lan, ahead}},
                               policy);
    f.poller->check_clocks({0, 1, 2}, 2.0);

    std::map<QString, QList<int>> clock_requests;
    std::size_t seen = 0;
    const auto answer = [&] {
        f.local.set(start.addMSecs(std::llround((f.monotonic.seconds() - t0) * 1000)));
        // A reply may make the next request at once.
        while (seen < f.udp.sent().size()) {
            const auto d = f.udp.sent()[seen++];
            const auto code = sim_lan_message_code(d.data);
            if (code == sim_lan_values_request) {
                f.udp.inject_datagram(sim_lan_build_values_reply({}, meter_time), d.host, 28674);
                continue;
            }
            clock_requests[d.host] << *code;
            if (clocks.silent.count(d.host))
                continue;
            if (code == sim_lan_clock_write)
                clocks.take(d.host, sim_lan_clock_from_write(d.data), f.local.now());
            f.udp.inject_datagram(sim_lan_build_clock_packet(code == sim_lan_clock_write ? sim_lan_clock_written
                                                                                          : sim_lan_clock_reply,
                                                             clocks.at(d.host, f.local.now())),
                                  d.host, 28674);
        }
    };
    answer();
    for (int step = 0; step < 60; ++step) {
        f.monotonic.advance(0.1);
        f.poller->lan_tick();
        f.poller->lan_clock_tick();
        answer();
    }
    QCOMPARE(checked.size(), 3);
    std::map<int, clock_check_outcome> outcomes;
    for (const auto& signal : checked)
        outcomes[signal.at(0).toInt()] = signal.at(1).value<clock_check_outcome>();
    QCOMPARE(outcomes[0].result, clock_check_result::set);
    QCOMPARE(outcomes[2].result, clock_check_result::set);
    QVERIFY(std::fabs(*outcomes[0].drift_seconds - 30) <= 0.5);
    QCOMPARE(outcomes[1].result, clock_check_result::unanswered);
    QCOMPARE(clock_requests[ahead], QList<int>({sim_lan_clock_read, sim_lan_clock_write, sim_lan_clock_read}));
    QCOMPARE(clock_requests[silent], QList<int>({sim_lan_clock_read, sim_lan_clock_read, sim_lan_clock_read}));
    QVERIFY(std::llabs(clocks.ahead_ms[ahead]) <= 500);
    QVERIFY(!f.poller->lan_clock_timer()->isActive());
}

void test_meter_poller::site_rounds_ask_the_shown_quantities_and_the_selected_meter_in_full()
{
    poller_fixture f;
    values_told values(*f.poller);
    rounds_told completed(*f.poller);
    every_meter_policy policy;
    policy.quantities = {0, 6, 31, 99}; // 99 is no quantity: left out
    policy.full_target = 1;
    policy.lan_interval_seconds = 2;
    f.poller->poll_every_meter({{meter_types::s1, QStringLiteral("5")},
                                {meter_types::s2b, QStringLiteral("7")},
                                {meter_types::n4_lan, lan_meter}},
                               policy);

    // The LAN meter is asked at once and then every 2 s, through one bound endpoint.
    QCOMPARE(f.udp.sent().size(), std::size_t{1});
    QCOMPARE(f.udp.sent()[0].host, lan_meter);
    QVERIFY(f.poller->ethernet_timer()->isActive());
    QCOMPARE(f.poller->ethernet_timer()->interval(), 2000);
    f.udp.inject_datagram(sim_lan_build_values_reply({}, meter_time), lan_meter, 28674);
    QCOMPARE(completed.size(), 1);
    QCOMPARE(completed[0].target, 2);
    QCOMPARE(values.size(), 0); // not the selected meter
    f.monotonic.advance(2.0); // the interval
    f.poller->lan_tick();
    QCOMPARE(f.udp.sent().size(), std::size_t{2});
    QCOMPARE(f.udp.calls().count(QStringLiteral("bind 127.0.0.1")) + f.udp.calls().count(QStringLiteral("bind")), 1);

    // Every bus request is answered.
    const std::size_t wanted = 9 + 40 + 1;
    std::size_t answered = 0;
    for (int guard = 0; f.serial.written().size() < wanted && guard < 1000; ++guard) {
        if (f.serial.written().size() > answered) {
            answered = f.serial.written().size();
            f.serial.feed_input(value_reply_to(f.serial.written().back(), 1.5));
        }
        f.monotonic.advance(f.poller->serial_timer()->interval() / 1000.0);
        f.poller->serial_tick();
    }
    const auto& frames = f.serial.written();
    QCOMPARE(frames.size(), wanted);
    // The other bus meter: the shown quantities only, a round of 0.6 s, as
    // many rounds as fit before the selected meter's turn.
    for (std::size_t k = 0; k < 9; ++k)
        QCOMPARE(frames[k], read_value_frame(5, sim_request_codes[std::array{0, 6, 31}[k % 3]]));
    // The selected meter: all 40 in catalogue order, its channel's codes.
    for (std::size_t k = 0; k < 40; ++k)
        QCOMPARE(frames[9 + k], read_value_frame(7, sim_request_codes[k] + 2000));
    QCOMPARE(frames.back(), read_value_frame(5, sim_request_codes[0]));

    // Only the selected meter's values go out one by one, as when it is polled alone.
    QCOMPARE(values.size(), 40);
    for (int k = 0; k < 40; ++k) {
        QCOMPARE(values[k].index, k);
        QCOMPARE(values[k].target, 1);
    }
    // A round each, with what it answered.
    QCOMPARE(completed.size(), 5);
    QCOMPARE(completed[1].target, 0);
    const parameter_catalogue& bus_round = completed[1].values;
    const double finished = completed[1].ended_at;
    for (std::size_t i = 0; i < parameter_count; ++i)
        QCOMPARE(parameter_is_stale(bus_round[i], finished), !(i == 0 || i == 6 || i == 31));
    QCOMPARE(bus_round[31].current_value, 1.5f);
    QCOMPARE(completed[4].target, 1);
    for (const parameter_entry& entry : completed[4].values)
        QVERIFY(!parameter_is_stale(entry, completed[4].ended_at));
    // The link status counts the selected meter's requests alone.
    QCOMPARE(f.poller->status().answered, 40);
    QCOMPARE(f.poller->status().unanswered, 0);
}

void test_meter_poller::site_rounds_with_the_selected_meter_on_the_lan()
{
    poller_fixture f;
    values_told values(*f.poller);
    f.poll_bus_meter(meter_types::s1, QStringLiteral("5"));
    every_meter_policy policy;
    policy.quantities = {0};
    policy.full_target = 0;
    policy.lan_interval_seconds = 2;
    f.poller->select_meter(meter_types::n4_lan, lan_meter);
    f.poller->poll_every_meter({{meter_types::n4_lan, lan_meter}, {meter_types::s1, QStringLiteral("5")}}, policy);
    QVERIFY(f.poller->polls_every_meter());
    QCOMPARE(f.udp.sent().size(), std::size_t{1});

    // A short reply: the quantities past its end are no readings.
    const QByteArray reply = sim_lan_build_values_reply({}, meter_time);
    f.udp.inject_datagram(reply.left(136), lan_meter, 28674);
    QCOMPARE(values.size(), 2);
    f.monotonic.advance(2.0); // the interval
    f.poller->lan_tick();
    f.udp.inject_datagram(reply, lan_meter, 28674);
    QCOMPARE(values.size(), 42);
    QCOMPARE(values.back().index, 39);
    QCOMPARE(f.poller->status().answered, 2);
    // The bus meter gets its one quantity.
    f.run_serial_timer(0.3);
    QCOMPARE(f.serial.written().back(), read_value_frame(5, sim_request_codes[0]));

    // Back to the selected meter alone: nothing runs until it is taken again.
    f.poller->stop_every_meter();
    QVERIFY(!f.poller->polls_every_meter());
    QVERIFY(!f.poller->serial_timer()->isActive());
    QVERIFY(!f.poller->ethernet_timer()->isActive());
    QCOMPARE(f.poller->com_mode(), com_mode_idle);
    f.udp.clear_calls();
    f.poller->take_selected_meter(true);
    QCOMPARE(f.poller->ethernet_timer()->interval(), 500);
    f.poller->lan_tick();
    // Bound anew for the request, as the selected meter is asked.
    QVERIFY(f.udp.calls().contains(QStringLiteral("close")));
    QCOMPARE(f.udp.sent().back().host, lan_meter);
    f.udp.inject_datagram(reply, lan_meter, 28674);
    QCOMPARE(values.size(), 82);
}

void test_meter_poller::site_rounds_keep_the_selected_meter_fresh_among_many()
{
    poller_fixture f;
    // A value is as old as the time since it last arrived: its age is
    // greatest just before the next one comes.
    std::array<double, parameter_count> arrived{};
    arrived.fill(-1);
    std::array<double, parameter_count> oldest{};
    QObject::connect(f.poller.get(), &meter_poller::reading, f.poller.get(), [&](int, const poll_reading& reading) {
        if (reading.round_ended_at)
            return;
        const parameter_catalogue& values = reading.values;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (values[i].updated_at <= parameter_never_updated)
                continue;
            if (arrived[i] >= 0)
                oldest[i] = std::max(oldest[i], values[i].updated_at - arrived[i]);
            arrived[i] = values[i].updated_at;
        }
    });
    // A round of another meter that had to wait for the selected one's
    // still brings all it asked for.
    std::map<int, int> rounds;
    int rounds_missing_a_reply = 0;
    QObject::connect(f.poller.get(), &meter_poller::reading, f.poller.get(),
                     [&](int target, const poll_reading& reading) {
                         if (!reading.round_ended_at)
                             return;
                         const parameter_catalogue& values = reading.values;
                         ++rounds[target];
                         for (std::size_t i = 0; i < (target == 2 ? parameter_count : 10); ++i) {
                             if (values[i].updated_at <= parameter_never_updated)
                                 ++rounds_missing_a_reply;
                         }
                     });
    every_meter_policy policy;
    policy.quantities = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    policy.full_target = 2;
    const std::vector<poll_target> targets{{meter_types::s1, QStringLiteral("5")},
                                           {meter_types::s2a, QStringLiteral("7")},
                                           {meter_types::s2b, QStringLiteral("7")},
                                           {meter_types::n4_serial, QStringLiteral("9")}};
    f.poller->poll_every_meter(targets, policy);

    // Two minutes, every request answered; from the selected meter's first
    // full round on, none of its values is ever stale.
    std::size_t answered = 0;
    std::size_t others_in_a_row = 0;
    std::size_t most_others_in_a_row = 0;
    const double start = f.monotonic.seconds();
    while (f.monotonic.seconds() < start + 120) {
        if (f.serial.written().size() > answered) {
            answered = f.serial.written().size();
            const QByteArray& request = f.serial.written().back();
            const bool to_selected = sim_request_code_from_echo(static_cast<quint8>(request[5]),
                                                                static_cast<quint8>(request[6])) > 2000;
            others_in_a_row = to_selected ? 0 : others_in_a_row + 1;
            most_others_in_a_row = std::max(most_others_in_a_row, others_in_a_row);
            f.serial.feed_input(value_reply_to(request, 1.0));
        }
        f.monotonic.advance(f.poller->serial_timer()->interval() / 1000.0);
        f.poller->serial_tick();
    }
    for (std::size_t i = 0; i < parameter_count; ++i) {
        QVERIFY2(oldest[i] > 9 && oldest[i] <= parameter_fresh_seconds, qPrintable(QString::number(oldest[i])));
        QVERIFY(arrived[i] > start + 110);
    }
    QCOMPARE(most_others_in_a_row, std::size_t{9});
    // The other three meters get their rounds all the same, one after another.
    QCOMPARE(rounds[2], 12);
    for (const int other : {0, 1, 3})
        QVERIFY2(rounds[other] >= 3, qPrintable(QString::number(other)));
    QCOMPARE(rounds_missing_a_reply, 0);
}

void test_meter_poller::nothing_runs_after_shut_down()
{
    poller_fixture f;
    values_told values(*f.poller);
    f.poll_bus_meter(meter_types::s1, QStringLiteral("5"));
    f.monotonic.advance(0.21);
    f.poller->serial_tick();
    const QByteArray request = f.serial.written().back();
    f.poller->shut_down();
    QVERIFY(!f.poller->serial_timer()->isActive());
    f.serial.feed_input(value_reply_to(request, 1.0));
    f.monotonic.advance(0.21);
    f.poller->serial_tick();
    f.poller->select_meter(meter_types::n4_lan, lan_meter);
    f.poller->lan_tick();
    f.udp.inject_datagram(sim_lan_build_values_reply({}, meter_time), lan_meter, 28674);
    QCOMPARE(f.serial.written().size(), std::size_t{1});
    QVERIFY(f.udp.sent().empty());
    QCOMPARE(values.size(), 0);
}

// Qt timers need an event dispatcher to become active, and the QCoreApplication made by this macro
// supplies it. Without an application object the isActive() checks could not hold.
QTEST_GUILESS_MAIN(test_meter_poller)
#include "test_meter_poller.moc"
