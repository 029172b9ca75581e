// SPDX-License-Identifier: GPL-3.0-or-later
// The real serial port and frame layer against the simulated bus on a pty.
#include "comm/port/qt_serial_port.h"
#include "comm/serial_link.h"
#include "comm/serial_requests.h"
#include "sim_serial_bus.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace {

const QString line_settings = QStringLiteral("4800,e,8,1");
constexpr qint16 port_number = 1;
const QDateTime frozen(QDate(2026, 12, 20), QTime(14, 5, 31)); // a Sunday
constexpr int s1 = 5, s2 = 7, n4 = 12;                           // the simulator's bus

// Freezing the simulator at its own start time keeps the clocks still, so the tests can compare
// them to the second.
sim_serial_options bus_options()
{
    sim_serial_options options;
    options.freeze_at = frozen;
    options.clock_start = frozen;
    return options;
}

// Maps Qt's Monday 1 to Sunday 7 onto Sunday 1 to Saturday 7: a Sunday gives 7 % 7 + 1 = 1.
int sunday_first(const QDate& date)
{
    return date.dayOfWeek() % 7 + 1;
}

} // namespace

// A test sends a request on the open port, then polls serial_receive() until a reply decodes, and
// checks it against what the simulator says it sent or holds. The com mode passed to the receive
// call goes with the kind of request: scanning for identify, polling for values, clock for the
// clock. The link state is shared by sending and receiving, so both must be given the same state_.
class test_e2e_serial : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void identify_finds_each_meter_data();
    void identify_finds_each_meter();
    void empty_address_stays_silent();
    void values_land_at_their_index();
    void both_channels_of_the_two_channel_meter();
    void clock_read();
    void clock_set();
    void reply_split_over_several_reads_is_assembled();

private:
    // Collects input as it arrives until a reply decodes; counts the reads
    // that found bytes waiting.
    std::optional<serial_reply> await_reply(int com_mode, int* reads_with_bytes = nullptr);
    // Sends with `send`, then awaits the reply.
    std::optional<serial_reply> exchange(const std::function<bool()>& send, int com_mode);

    // Declared before the port, so that without cleanup() the port would still be destroyed first,
    // while the bus end of the line exists.
    std::unique_ptr<sim_serial_bus> bus_;
    std::unique_ptr<qt_serial_port> port_;
    serial_link_state state_;
    parameter_catalogue catalogue_ = init_parameter_catalogue();
};

void test_e2e_serial::init()
{
    bus_ = std::make_unique<sim_serial_bus>(bus_options());
    QVERIFY2(bus_->start(), qPrintable(bus_->error_string()));
    const QString device = bus_->device_path();
    // The callback ignores the port number and returns the simulator's device, so port_number only
    // has to be the same in every call. The path is captured by copy because the callback outlives
    // this function.
    port_ = std::make_unique<qt_serial_port>([device](int) { return device; });
    // Drops whatever the previous test left in the link state, such as one that failed halfway
    // through a reply.
    state_ = {};
    QVERIFY(serial_open_port(*port_, port_number, line_settings));
}

void test_e2e_serial::cleanup()
{
    port_.reset();
    bus_.reset();
}

std::optional<serial_reply> test_e2e_serial::await_reply(int com_mode, int* reads_with_bytes)
{
    std::optional<serial_reply> reply;
    // qWaitFor runs the event loop between attempts, which lets bytes come in. An attempt that
    // finds no complete reply returns nothing and the next one goes on from there.
    const bool arrived = QTest::qWaitFor([&] {
        // Looked at before serial_receive(), which takes the waiting bytes.
        if (reads_with_bytes && port_->bytes_waiting() > 0)
            ++*reads_with_bytes;
        reply = serial_receive(*port_, state_, com_mode, catalogue_);
        return reply.has_value();
    }, 10000);
    return arrived ? reply : std::nullopt;
}

// An empty result means either that the send was refused or that no reply decoded within 10
// seconds.
std::optional<serial_reply> test_e2e_serial::exchange(const std::function<bool()>& send, int com_mode)
{
    if (!send())
        return std::nullopt;
    return await_reply(com_mode);
}

void test_e2e_serial::identify_finds_each_meter_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QStringList>("descs");
    QTest::addColumn<QList<int>>("sugs");
    QTest::newRow("S1") << s1 << QStringList{"5-Zarvik-S1"} << QList<int>{0};
    // One address answers with two entries, one for each channel, in this order; the test compares
    // them by position.
    QTest::newRow("two channels") << s2 << QStringList{"7-Zarvik-S2A", "7-Zarvik-S2B"} << QList<int>{1, 2};
    QTest::newRow("serial N4") << n4 << QStringList{"12-Zarvik-N4"} << QList<int>{3};
}

void test_e2e_serial::identify_finds_each_meter()
{
    QFETCH(int, address);
    QFETCH(QStringList, descs);
    QFETCH(QList<int>, sugs);
    const auto reply = exchange(
        [&] { return serial_request_identify(*port_, state_, address, port_number, line_settings); },
        com_mode_scanning);
    QVERIFY(reply);
    const auto* identify = std::get_if<serial_identify_reply>(&*reply);
    QVERIFY(identify);
    // The count is checked first because the loop indexes meters by the expected number of
    // entries.
    QCOMPARE(identify->meters.size(), std::size_t(descs.size()));
    for (qsizetype i = 0; i < descs.size(); ++i) {
        QCOMPARE(identify->meters[std::size_t(i)].idp, QString::number(address));
        QCOMPARE(identify->meters[std::size_t(i)].desc, descs[i]);
        QCOMPARE(identify->meters[std::size_t(i)].sug, sugs[i]);
    }
}

void test_e2e_serial::empty_address_stays_silent()
{
    QSignalSpy ignored(bus_.get(), &sim_serial_bus::request_ignored);
    QVERIFY(serial_request_identify(*port_, state_, 6, port_number, line_settings));
    // Waiting for the bus to report the request as ignored shows that it got there. Without this
    // the silence below could just mean that it had not been read yet.
    QVERIFY(ignored.wait(10000));
    QCoreApplication::processEvents();
    QVERIFY(!serial_receive(*port_, state_, com_mode_scanning, catalogue_));
}

void test_e2e_serial::values_land_at_their_index()
{
    for (std::size_t index = 0; index < parameter_count; ++index) {
        // The request carries the code in two parts, the remainder and the quotient of 128: code 1
        // goes out as 1 and 0, and code 300 would go out as 44 and 2.
        const int code = static_cast<int>(catalogue_[index].request_code);
        const auto reply = exchange(
            [&] {
                return serial_request_value(*port_, state_, s1, code % 128, code / 128, port_number,
                                            line_settings);
            },
            com_mode_polling);
        QVERIFY2(reply, qPrintable(QStringLiteral("no reply for code %1").arg(code)));
        const auto* value = std::get_if<serial_value_reply>(&*reply);
        QVERIFY(value);
        QCOMPARE(value->parameter_index, int(index));
        // Asked for after the reply, so it is the value that went into it. The cast brings it to
        // the float precision of the decoded value.
        const auto sent = bus_->sent_value(s1, code);
        QVERIFY(sent);
        QCOMPARE(value->value, static_cast<float>(*sent));
    }
}

void test_e2e_serial::both_channels_of_the_two_channel_meter()
{
    // Currents (indices 6 to 8) differ clearly between the two channels.
    for (const std::size_t index : {std::size_t(0), std::size_t(6), std::size_t(28), std::size_t(39)}) {
        const int code = static_cast<int>(catalogue_[index].request_code);
        // The second channel uses the same codes raised by 2000, yet its replies decode to the
        // same parameter index. Code 2001 would go out as 81 and 15, since 15 * 128 + 81 = 2001.
        for (const int channel_code : {code, code + 2000}) {
            const auto reply = exchange(
                [&] {
                    return serial_request_value(*port_, state_, s2, channel_code % 128, channel_code / 128,
                                                port_number, line_settings);
                },
                com_mode_polling);
            QVERIFY(reply);
            const auto* value = std::get_if<serial_value_reply>(&*reply);
            QVERIFY(value);
            QCOMPARE(value->parameter_index, int(index));
            QCOMPARE(value->value, static_cast<float>(*bus_->sent_value(s2, channel_code)));
        }
        // If the two channels had equal currents, a mix-up between them would pass the checks
        // above.
        if (index == 6)
            QVERIFY(*bus_->sent_value(s2, code) != *bus_->sent_value(s2, code + 2000));
    }
}

void test_e2e_serial::clock_read()
{
    const auto reply = exchange(
        [&] { return serial_request_clock(*port_, state_, s1, port_number, line_settings); }, com_mode_clock);
    QVERIFY(reply);
    const auto* clock = std::get_if<serial_clock_reply>(&*reply);
    QVERIFY(clock);
    const QDateTime meter = *bus_->meter_clock(s1);
    QCOMPARE(clock->clock, (meter_clock{meter.time().hour(), meter.time().minute(), meter.time().second(),
                                        meter.date().day(), meter.date().month(), meter.date().year() % 100,
                                        sunday_first(meter.date())}));
}

void test_e2e_serial::clock_set()
{
    const QDateTime wanted(QDate(2027, 3, 4), QTime(8, 9, 10));
    const serial_clock_values values{0, 9, 8, 4, 3, 10, 27}; // 0, minute, hour, day, month, second, year
    // This call returns an enum, not the bool that exchange() expects, so the reply is awaited
    // separately.
    QCOMPARE(serial_send_clock(*port_, state_, n4, values, port_number, line_settings),
             serial_clock_send_result::sent);
    const auto reply = await_reply(com_mode_clock);
    QVERIFY(reply);
    const auto* clock = std::get_if<serial_clock_reply>(&*reply);
    QVERIFY(clock);
    // The values sent hold no weekday, but the reply does: 4 March 2027 is a Thursday, so 4 % 7 +
    // 1 = 5.
    QCOMPARE(clock->clock, (meter_clock{8, 9, 10, 4, 3, 27, sunday_first(wanted.date())}));
    QCOMPARE(*bus_->meter_clock(n4), wanted);
    QCOMPARE(*bus_->meter_clock(s1), frozen); // the others keep their time
}

void test_e2e_serial::reply_split_over_several_reads_is_assembled()
{
    sim_serial_faults faults;
    faults.split_parts = 4;
    faults.split_gap_ms = 30;
    // Set before the request so that its reply is already split. The bus is rebuilt for each test,
    // so the fault ends with this one.
    bus_->set_faults(faults);
    int reads_with_bytes = 0;
    QVERIFY(serial_request_value(*port_, state_, s1, 1, 0, port_number, line_settings));
    const auto reply = await_reply(com_mode_polling, &reads_with_bytes);
    QVERIFY(reply);
    // Two is enough, not four, because one read may pick up several parts; a single read would
    // leave the assembly untested.
    QVERIFY2(reads_with_bytes >= 2, "the reply came in one piece");
    const auto* value = std::get_if<serial_value_reply>(&*reply);
    QVERIFY(value);
    QCOMPARE(value->parameter_index, 0);
    QCOMPARE(value->value, static_cast<float>(*bus_->sent_value(s1, 1)));
}

QTEST_GUILESS_MAIN(test_e2e_serial)
#include "test_e2e_serial.moc"
