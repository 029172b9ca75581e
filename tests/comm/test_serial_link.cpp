// SPDX-License-Identifier: GPL-3.0-or-later
// The frame layer and the request procedures on a fake port.
#include "comm/serial_frame.h"
#include "comm/serial_link.h"
#include "comm/serial_requests.h"
#include "comm/reply_frames.h"
#include "fakes/fake_serial_port.h"

#include <QTest>

#include <memory>

namespace {

// Shared by the tests so that the call lists, which spell these settings out, match what was
// passed.
const QString line_settings = QStringLiteral("4800,e,8,1");

// A value reply from address 5 for code 1 (index 0): 23.45.
const QByteArray value_reply_5 = reply(5, hex("FE047F000023457E"));

} // namespace

// Drives the link functions against a fake port that records its calls and takes input from the
// test. A request opens the port if needed, sets the control lines, drops old input, writes the
// frame and notes the address; serial_receive then gathers bytes in state_ and parses them by the
// current mode. Most tests therefore send a request first, since a reply is judged against the
// noted address.
class test_serial_link : public QObject {
    Q_OBJECT
private slots:
    void init();

    void open_port_call_order();
    void open_port_refusals_data();
    void open_port_refusals();

    void send_frame_sets_lines_resets_input_and_writes();
    void send_frame_reopens_a_closed_port();
    void send_frame_on_unopenable_port_writes_nothing();
    void port_zero_stays_closed_and_nothing_is_written();
    void failed_write_is_reported();

    void reply_one_byte_at_a_time();
    void three_bytes_are_not_parsed_four_are();
    void receive_outcomes_data();
    void receive_outcomes();
    void buffer_kept_after_parse_and_emptied_by_next_request();
    void identify_while_scanning_value_while_polling();
    void line_noise_cannot_grow_the_buffer_for_ever();

    void requests_set_last_address_data();
    void requests_set_last_address();
    void refused_request_sends_nothing();
    void set_clock_value_out_of_range_is_refused_before_writing();
    void set_clock_results();

private:
    // Held by pointer so that init() can replace it with a port that has no recorded calls.
    std::unique_ptr<fake_serial_port> port_;
    // Carries the receive buffer and the last address from one link call to the next.
    serial_link_state state_;
    parameter_catalogue catalogue_ = init_parameter_catalogue();
};

// QTest calls this before each test and each data row, so port and state start fresh: port closed,
// no calls recorded, last address 0. The catalogue is built once and kept.
void test_serial_link::init()
{
    port_ = std::make_unique<fake_serial_port>();
    state_ = {};
}

// Settings and number are set before the open. A port that is already open is closed first, which
// is why only the second list begins with close.
void test_serial_link::open_port_call_order()
{
    QVERIFY(serial_open_port(*port_, 3, line_settings));
    QCOMPARE(port_->calls(), (QStringList{"set_line_settings 4800,e,8,1", "set_port_number 3", "open"}));
    port_->clear_calls();
    QVERIFY(serial_open_port(*port_, 4, line_settings));
    QCOMPARE(port_->calls(),
             (QStringList{"close", "set_line_settings 4800,e,8,1", "set_port_number 4", "open"}));
}

// The call lists show how far each attempt gets. A number of 0 or less stops right after the
// close, malformed settings stop before the number is set, and only a refusing device sees the
// open itself.
void test_serial_link::open_port_refusals_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("open_fails");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("port 0") << 0 << line_settings << false << QStringList{"close"};
    QTest::newRow("negative port") << -2 << line_settings << false << QStringList{"close"};
    QTest::newRow("malformed settings")
        << 1 << QStringLiteral("4800,x,8,1") << false << QStringList{"close", "set_line_settings 4800,x,8,1"};
    QTest::newRow("device refuses") << 1 << line_settings << true
                                    << QStringList{"close", "set_line_settings 4800,e,8,1", "set_port_number 1", "open"};
}

void test_serial_link::open_port_refusals()
{
    QFETCH(int, number);
    QFETCH(QString, settings);
    QFETCH(bool, open_fails);
    QFETCH(QStringList, calls);
    // The port is opened first so that each refusal must also leave the earlier connection closed.
    QVERIFY(serial_open_port(*port_, 1, line_settings));
    port_->clear_calls();
    // Set only now, or the successful open above would fail as well.
    port_->set_open_fails(open_fails);
    QVERIFY(!serial_open_port(*port_, static_cast<qint16>(number), settings));
    QVERIFY(!port_->is_open());
    QCOMPARE(port_->calls(), calls);
}

// Address 40 gives 8 * 40 + 6 = 326, less 256 is 70 (46), and lies in the DTR-only range. The
// lines must be set before the write so that the frame goes out on the right segment. Both the
// port's waiting input and the gathered buffer are dropped, or leftovers would stand in front of
// the answer.
void test_serial_link::send_frame_sets_lines_resets_input_and_writes()
{
    QVERIFY(serial_open_port(*port_, 1, line_settings));
    port_->feed_input(hex("0102030405"));
    state_.serial_rx_buffer = hex("AABB");
    port_->clear_calls();
    const QByteArray frame = *serial_build_identify(40);
    QVERIFY(serial_send_frame(*port_, state_, frame, 40, 1, line_settings));
    QCOMPARE(port_->calls(), (QStringList{"set_rts 0", "set_dtr 1", "write 00 46 03 EA CF"}));
    QCOMPARE(port_->bytes_waiting(), 0);
    QVERIFY(state_.serial_rx_buffer.isEmpty());
    QCOMPARE(port_->written().back(), frame);
}

// Sending opens a closed port by itself with the number and settings passed in. No close is
// recorded because the port was never open. Address 70 is in the range that sets both lines.
void test_serial_link::send_frame_reopens_a_closed_port()
{
    QVERIFY(serial_send_frame(*port_, state_, *serial_build_identify(70), 70, 2, line_settings));
    QCOMPARE(port_->calls(), (QStringList{"set_line_settings 4800,e,8,1", "set_port_number 2", "open",
                                         "set_rts 1", "set_dtr 1", "write 00 36 03 EA DF"}));
}

void test_serial_link::send_frame_on_unopenable_port_writes_nothing()
{
    port_->set_open_fails(true);
    state_.serial_rx_buffer = hex("2E");
    QVERIFY(!serial_send_frame(*port_, state_, *serial_build_identify(5), 5, 1, line_settings));
    QVERIFY(port_->written().empty());
    // Recorded calls include their value, as in "set_rts 0", so the joined list is searched for
    // the name alone.
    QVERIFY(!port_->calls().join(u'|').contains(QStringLiteral("set_rts")));
    QCOMPARE(state_.serial_rx_buffer, hex("2E")); // input left as it was
}

// Requests on port 0 try to open it, fail in the same way as the direct call, and report false
// without writing.
void test_serial_link::port_zero_stays_closed_and_nothing_is_written()
{
    QVERIFY(!serial_open_port(*port_, 0, line_settings));
    QVERIFY(!serial_request_identify(*port_, state_, 5, 0, line_settings));
    QVERIFY(!serial_request_value(*port_, state_, 5, 1, 0, 0, line_settings));
    QVERIFY(!port_->is_open());
    QVERIFY(port_->written().empty());
}

// The port opens normally here, so the false can only come from the write.
void test_serial_link::failed_write_is_reported()
{
    port_->set_write_fails(true);
    QVERIFY(!serial_request_identify(*port_, state_, 5, 1, line_settings));
}

// Partial replies stay in state_ between calls, so the bytes may arrive in any portions. Until the
// last one the envelope is incomplete and nothing is returned.
void test_serial_link::reply_one_byte_at_a_time()
{
    QVERIFY(serial_request_value(*port_, state_, 5, 1, 0, 1, line_settings));
    for (qsizetype i = 0; i + 1 < value_reply_5.size(); ++i) {
        port_->feed_input(value_reply_5.mid(i, 1));
        QVERIFY(!serial_receive(*port_, state_, com_mode_polling, catalogue_));
    }
    port_->feed_input(value_reply_5.right(1));
    const auto received = serial_receive(*port_, state_, com_mode_polling, catalogue_);
    QVERIFY(received);
    const auto* value = std::get_if<serial_value_reply>(&*received);
    QVERIFY(value);
    QCOMPARE(value->parameter_index, 0);
    QCOMPARE(value->value, 23.45f);
}

// No request is sent here, so the expected address is set by hand. A wrong address empties the
// buffer, which makes the buffer's size show whether the bytes were examined: AA is not address
// 5's 2E, yet three bytes stay, and the fourth gets them all dropped.
void test_serial_link::three_bytes_are_not_parsed_four_are()
{
    // A complete 3-byte frame from address 5 would even pass the checksum; it
    // is not looked at until a fourth byte is there.
    state_.serial_last_address = 5;
    QVERIFY(serial_open_port(*port_, 1, line_settings));
    port_->feed_input(hex("AA0102"));
    QVERIFY(!serial_receive(*port_, state_, com_mode_polling, catalogue_));
    QCOMPARE(state_.serial_rx_buffer.size(), 3); // wrong address, but not yet looked at
    port_->feed_input(hex("03"));
    QVERIFY(!serial_receive(*port_, state_, com_mode_polling, catalogue_));
    QVERIFY(state_.serial_rx_buffer.isEmpty()); // looked at: not ours, emptied
}

// Only a wrong address empties the buffer. An incomplete reply has to stay because its remaining
// bytes may still come; a valid one and one with a bad checksum stay until the next request clears
// them.
void test_serial_link::receive_outcomes_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<int>("buffer_left");
    QTest::newRow("valid") << value_reply_5 << true << int(value_reply_5.size());
    QTest::newRow("wrong address empties the buffer") << reply(6, hex("FE047F000023457E")) << false << 0;
    QByteArray corrupted = value_reply_5;
    // Changes a byte inside the body without sealing the frame again, so address and length still
    // match.
    corrupted[6] = '\x01';
    QTest::newRow("bad checksum is ignored and kept") << corrupted << false << int(corrupted.size());
    QTest::newRow("trailing bytes fail the checksum") << value_reply_5 + hex("17") << false
                                                      << int(value_reply_5.size() + 1);
    QTest::newRow("length says more than arrived") << value_reply_5.left(8) << false << 8;
}

void test_serial_link::receive_outcomes()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, parsed);
    QFETCH(int, buffer_left);
    QVERIFY(serial_request_value(*port_, state_, 5, 1, 0, 1, line_settings));
    port_->feed_input(input);
    QCOMPARE(serial_receive(*port_, state_, com_mode_polling, catalogue_).has_value(), parsed);
    QCOMPARE(state_.serial_rx_buffer.size(), buffer_left);
}

// The buffer outlives a successful parse, so serial_receive must act only when new bytes are
// waiting; otherwise each further call would return the same reading again.
void test_serial_link::buffer_kept_after_parse_and_emptied_by_next_request()
{
    QVERIFY(serial_request_value(*port_, state_, 5, 1, 0, 1, line_settings));
    port_->feed_input(value_reply_5);
    QVERIFY(serial_receive(*port_, state_, com_mode_polling, catalogue_));
    QCOMPARE(state_.serial_rx_buffer, value_reply_5);
    // Nothing new waiting: nothing happens, and the old reply is not handed out again.
    QVERIFY(!serial_receive(*port_, state_, com_mode_polling, catalogue_));
    QVERIFY(serial_request_value(*port_, state_, 5, 2, 0, 1, line_settings));
    QVERIFY(state_.serial_rx_buffer.isEmpty());
}

void test_serial_link::identify_while_scanning_value_while_polling()
{
    const QByteArray identify = reply(5, hex("EA0A01"));
    struct mode_case {
        int com_mode;
        QByteArray input;
        bool parsed;
    };
    // Scanning takes only identify replies, polling and clock mode take value replies, and idle
    // takes nothing, even when the frame is valid.
    const mode_case cases[] = {
        {com_mode_scanning, identify, true},
        {com_mode_polling, identify, false},
        {com_mode_scanning, value_reply_5, false},
        {com_mode_clock, value_reply_5, true},
        {com_mode_idle, value_reply_5, false},
    };
    for (const mode_case& c : cases) {
        // Each case needs its own request: it empties the buffer, which would otherwise still hold
        // the previous case's reply in front of the new one.
        QVERIFY(serial_request_identify(*port_, state_, 5, 1, line_settings));
        port_->feed_input(c.input);
        QCOMPARE(serial_receive(*port_, state_, c.com_mode, catalogue_).has_value(), c.parsed);
    }
}

// 2E is the byte of the address just asked and FF claims a long frame, so the start looks like a
// genuine reply still on its way and is not dropped as foreign. Then 10 * 200 = 2000 bytes of
// noise follow, and the limit must hold after each portion, not just at the end.
void test_serial_link::line_noise_cannot_grow_the_buffer_for_ever()
{
    QVERIFY(serial_request_value(*port_, state_, 5, 1, 0, 1, line_settings));
    port_->feed_input(hex("2EFF"));
    QVERIFY(!serial_receive(*port_, state_, com_mode_clock, catalogue_));
    for (int i = 0; i < 10; ++i) {
        port_->feed_input(QByteArray(200, '\x55'));
        serial_receive(*port_, state_, com_mode_clock, catalogue_);
        QVERIFY(state_.serial_rx_buffer.size() <= serial_rx_buffer_limit);
    }
}

void test_serial_link::requests_set_last_address_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("identify") << 0 << hex("002E03EAE7");
    QTest::newRow("value") << 1 << hex("002E06FE047F004D");
    QTest::newRow("clock") << 2 << hex("002E04FE0DC5");
}

// Each request must note its address, since serial_receive compares replies with it. The frames
// are the same bytes the codec tests expect from the builders.
void test_serial_link::requests_set_last_address()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, frame);
    bool sent = false;
    switch (kind) {
    case 0: sent = serial_request_identify(*port_, state_, 5, 1, line_settings); break;
    case 1: sent = serial_request_value(*port_, state_, 5, 1, 0, 1, line_settings); break;
    default: sent = serial_request_clock(*port_, state_, 5, 1, line_settings); break;
    }
    QVERIFY(sent);
    QCOMPARE(state_.serial_last_address, 5);
    QCOMPARE(port_->written().back(), frame);
}

void test_serial_link::refused_request_sends_nothing()
{
    // 7 is used by none of the calls below, so any change to the noted address would show.
    state_.serial_last_address = 7;
    QVERIFY(!serial_request_identify(*port_, state_, 94, 1, line_settings));
    QVERIFY(!serial_request_clock(*port_, state_, 0, 1, line_settings));
    QVERIFY(!serial_request_value(*port_, state_, 5, 0, 0, 1, line_settings));
    QVERIFY(!serial_request_value(*port_, state_, 5, 1, -1, 1, line_settings));
    QCOMPARE(state_.serial_last_address, 7);
    // Not even an open is recorded: the arguments are refused before the port is touched.
    QVERIFY(port_->calls().isEmpty());
}

// The port is opened and its calls cleared first, so an empty list proves that neither the lines
// nor the data were touched. 256 is one more than a byte holds. The noted address stays at the 0
// that init() gave it.
void test_serial_link::set_clock_value_out_of_range_is_refused_before_writing()
{
    QVERIFY(serial_open_port(*port_, 1, line_settings));
    port_->clear_calls();
    QCOMPARE(serial_send_clock(*port_, state_, 5, {0, 30, 10, 7, 12, 15, 256}, 1, line_settings),
             serial_clock_send_result::value_out_of_range);
    QVERIFY(port_->calls().isEmpty());
    QCOMPARE(state_.serial_last_address, 0);
}

// Covers the three other results: a bad address is refused, a good one is sent, and a port that
// cannot be opened gives not_written.
void test_serial_link::set_clock_results()
{
    const serial_clock_values values{0, 30, 10, 7, 12, 15, 26};
    QCOMPARE(serial_send_clock(*port_, state_, 94, values, 1, line_settings), serial_clock_send_result::refused);
    QCOMPARE(serial_send_clock(*port_, state_, 5, values, 1, line_settings), serial_clock_send_result::sent);
    QCOMPARE(state_.serial_last_address, 5);
    // 13 bytes are 00, address, length, the two bytes FF 0C, seven values and the checksum.
    QCOMPARE(port_->written().back().size(), 13);
    // Sending reopens only a closed port, so without this close the failing open would never be
    // tried.
    port_->close();
    port_->set_open_fails(true);
    QCOMPARE(serial_send_clock(*port_, state_, 6, values, 1, line_settings),
             serial_clock_send_result::not_written);
}

QTEST_GUILESS_MAIN(test_serial_link)
#include "test_serial_link.moc"
