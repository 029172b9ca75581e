// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/serial_port_contract.h"

#include "comm/port/line_settings.h"
#include "comm/serial_link.h"

#include <QSignalSpy>
#include <QTest>


namespace {

// Time for the event loop to hear of arriving bytes, were it told.
constexpr int quiet_ms = 200;

// Both frames hold zero bytes, this one as its very first, so a port that handled them as C
// strings would cut them short. They also differ from each other, so a frame from the wrong
// direction or an earlier step does not pass for the expected one.
const QByteArray request_frame = QByteArray::fromHex("002E03EAE7");
const QByteArray reply_frame = QByteArray::fromHex("2E0AFE047F00002345");

// Takes in zero, CR, LF and the XON and XOFF codes 0x11 and 0x13, the bytes a terminal-like line
// setting would swallow or change.
QByteArray every_byte_value()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    return bytes;
}

// Longer than one read of a driver buffer, and not a repeat of 256.
QByteArray long_frame()
{
    QByteArray bytes;
    // Within a block of 256 the factor 7 is odd, so each byte value comes once; i / 256 then
    // shifts the next block by one. Byte 0 is 0 and byte 256 is 1792 + 1, cut to 1. A block that
    // is lost, doubled or swapped therefore shows in the comparison.
    for (int i = 0; i < 3001; ++i)
        bytes.append(static_cast<char>((i * 7 + i / 256) & 0xFF));
    return bytes;
}

// Gives the port number 1 and the default settings along with the open. Tests that later call
// open() alone thereby check that the port has kept both.
bool open_on_line(port_on_line& line)
{
    return serial_open_port(line.port(), 1, default_line_settings_text);
}

// A frame out, a reply in: the port carries bytes on its line now.
void expect_bytes_both_ways(port_on_line& line, const QByteArray& tag, int patience_ms)
{
    const QByteArray out = request_frame + tag;
    // The line's record of received bytes grows over its whole life, so the new frame is expected
    // after what was there before.
    const QByteArray before = line.received();
    QVERIFY(line.port().write(out));
    QTRY_COMPARE_WITH_TIMEOUT(line.received(), before + out, patience_ms);

    const QByteArray in = reply_frame + tag;
    QVERIFY(line.send(in));
    QByteArray got;
    // The reply may arrive in pieces, so each poll adds what is waiting until enough has come.
    // Surplus bytes end the wait too and then fail the exact comparison below.
    QTRY_VERIFY_WITH_TIMEOUT((got += line.port().read_waiting(), got.size() >= in.size()), patience_ms);
    QCOMPARE(got, in);
}

} // namespace

// A macro, because QSKIP returns from the function it stands in; inside a helper it would leave
// only the helper and the test would run on.
#define NEEDS_LINE()                                                                                                   \
    do {                                                                                                               \
        if (!rig_.no_line_reason().isEmpty())                                                                          \
            QSKIP(qPrintable(rig_.no_line_reason()));                                                                  \
    } while (false)

// Kept apart from NEEDS_LINE because a rig may have one without the other: a line whose device
// cannot be taken away, or an absent device without a line.
#define NEEDS_ABSENT_DEVICE()                                                                                          \
    do {                                                                                                               \
        if (!rig_.no_absent_device_reason().isEmpty())                                                                 \
            QSKIP(qPrintable(rig_.no_absent_device_reason()));                                                         \
    } while (false)

// A failed check inside the helper returns only from the helper. This asks for the failure
// afterwards and leaves the test as well, so that it does not go on with a port already known to
// be broken.
#define EXPECT_BYTES_BOTH_WAYS(line, tag)                                                                              \
    do {                                                                                                               \
        expect_bytes_both_ways(line, tag, rig_.patience_ms());                                                         \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

// Each text holds baud rate, parity letter, data bits and stop bits. Blanks around a field and
// capital letters are accepted, while a missing field is refused and not filled in with a default.
void serial_port_contract::line_settings_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("as the meters leave the factory") << "4800,e,8,1" << true;
    QTest::newRow("no parity, faster") << "9600,n,8,1" << true;
    QTest::newRow("blanks and capitals") << " 19200 , O , 7 , 2 " << true;
    QTest::newRow("mark parity, five bits") << "1200,m,5,1" << true;
    QTest::newRow("space parity, six bits") << "2400,S,6,2" << true;
    QTest::newRow("no stop bits") << "4800,e,8" << false;
    QTest::newRow("unknown parity") << "4800,x,8,1" << false;
    QTest::newRow("zero baud") << "0,e,8,1" << false;
    QTest::newRow("nine data bits") << "4800,e,9,1" << false;
    QTest::newRow("empty") << "" << false;
}

void serial_port_contract::line_settings()
{
    NEEDS_LINE();
    QFETCH(QString, settings);
    QFETCH(bool, accepted);
    // Each row gets a fresh line and port, so settings refused in one row cannot affect the next.
    auto line = rig_.make_line();
    serial_port& port = line->port();

    // Given while closed: the settings alone open nothing.
    QCOMPARE(port.set_line_settings(settings), accepted);
    QVERIFY(!port.is_open());
    port.set_port_number(1);
    // Settings refused while closed also keep the port from opening: it does not fall back on some
    // default.
    QCOMPARE(port.open(), accepted);
    QCOMPARE(port.is_open(), accepted);
    if (accepted)
        EXPECT_BYTES_BOTH_WAYS(*line, "closed");

    // Given while open: taken at once, or the port closes and stays closed.
    QVERIFY(open_on_line(*line));
    // The port is open with good settings at this point, so a refusal has to close a working port.
    QCOMPARE(port.set_line_settings(settings), accepted);
    QCOMPARE(port.is_open(), accepted);
    if (accepted) {
        EXPECT_BYTES_BOTH_WAYS(*line, "open");
        return;
    }
    // The defaults worked a moment ago, but the port must not return to them by itself after a
    // refusal.
    QVERIFY(!port.open());
    QVERIFY(!port.is_open());
    QVERIFY(!port.write(request_frame));
    // Valid settings again, and it opens.
    QVERIFY(port.set_line_settings(default_line_settings_text));
    // Only the settings were given again; the port number is still the one from open_on_line.
    QVERIFY(port.open());
    EXPECT_BYTES_BOTH_WAYS(*line, "again");
}

void serial_port_contract::opens_closes_and_opens_again()
{
    NEEDS_LINE();
    auto line = rig_.make_line();
    serial_port& port = line->port();
    QVERIFY(!port.is_open());
    // Each round must give back what the one before took.
    for (int round = 0; round < 3; ++round) {
        // Marks the frames of this round, so that bytes left over from an earlier round cannot
        // pass for new ones.
        const QByteArray tag = QByteArray::number(round);
        QVERIFY(open_on_line(*line));
        QVERIFY(port.is_open());
        QCOMPARE(port.open_failure(), port_failure::none);
        QVERIFY(port.error_text().isEmpty());
        QCOMPARE(port.device_name(), line->device_for(1));
        // Opening an open port changes nothing: the same line, still open.
        QVERIFY(port.open());
        QVERIFY(port.is_open());
        EXPECT_BYTES_BOTH_WAYS(*line, tag);

        port.close();
        QVERIFY(!port.is_open());
        // Closing a closed port is allowed and changes nothing.
        port.close();
        QVERIFY(!port.is_open());
        // Opened again by open() alone: number and settings are kept.
        QVERIFY(port.open());
        EXPECT_BYTES_BOTH_WAYS(*line, tag + "reopened");
        port.close();
    }
}

void serial_port_contract::absent_device_does_not_open()
{
    NEEDS_ABSENT_DEVICE();
    auto line = rig_.make_line();
    serial_port& port = line->port();
    line->set_device_absent(true);
    // The second attempt shows that a failed open leaves nothing behind that would alter the next
    // result.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QVERIFY(!serial_open_port(port, 1, default_line_settings_text));
        QVERIFY(!port.is_open());
        QCOMPARE(port.open_failure(), port_failure::not_found);
        QVERIFY(!port.error_text().isEmpty());
        QVERIFY(!port.write(request_frame));
        // Reading from a port that is not open gives nothing, and is no error.
        QCOMPARE(port.bytes_waiting(), 0);
        QVERIFY(port.read_waiting().isEmpty());
    }

    // Plugged in again: it opens, and the failure is forgotten.
    NEEDS_LINE();
    // A rig without a line has run the checks above by now and skips only from here. The open()
    // below gets no number or settings, so the failed attempts must have kept them.
    line->set_device_absent(false);
    QVERIFY(port.open());
    QCOMPARE(port.open_failure(), port_failure::none);
    QVERIFY(port.error_text().isEmpty());
    EXPECT_BYTES_BOTH_WAYS(*line, "present");
}

namespace {
enum class closed_by { never_opened, close, malformed_settings, absent_device };
}
// Lets the test table carry the enum as a column type. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(closed_by)

void serial_port_contract::write_while_closed_fails_data()
{
    QTest::addColumn<closed_by>("closed");
    QTest::newRow("never opened") << closed_by::never_opened;
    QTest::newRow("closed") << closed_by::close;
    QTest::newRow("closed by malformed settings") << closed_by::malformed_settings;
    QTest::newRow("device absent") << closed_by::absent_device;
}

void serial_port_contract::write_while_closed_fails()
{
    NEEDS_LINE();
    QFETCH(closed_by, closed);
    auto line = rig_.make_line();
    serial_port& port = line->port();
    switch (closed) {
    case closed_by::never_opened:
        break;
    case closed_by::close:
        QVERIFY(open_on_line(*line));
        port.close();
        break;
    case closed_by::malformed_settings:
        QVERIFY(open_on_line(*line));
        QVERIFY(!port.set_line_settings(QStringLiteral("4800,e,8")));
        // The settings are valid again, so the port could open but is still closed. A write must
        // fail and not open it on the way.
        QVERIFY(port.set_line_settings(default_line_settings_text));
        break;
    case closed_by::absent_device:
        NEEDS_ABSENT_DEVICE();
        line->set_device_absent(true);
        QVERIFY(!open_on_line(*line));
        // The device is back before the writes below, so they fail because the port is closed and
        // not because its device is missing.
        line->set_device_absent(false);
        break;
    }
    QVERIFY(!port.is_open());
    QVERIFY(!port.write(request_frame));
    // Had the port kept the two refused writes, 5 + 256 stray bytes would come out at the next
    // open.
    QVERIFY(!port.write(every_byte_value()));

    // Nothing of it was kept for later: the next open sends only what is
    // written then.
    QVERIFY(open_on_line(*line));
    // That nothing is sent can only be shown by waiting a while. The frame written afterwards is
    // another one, so a late stray would spoil the exact comparison.
    QTest::qWait(quiet_ms);
    QVERIFY(line->received().isEmpty());
    QVERIFY(port.write(reply_frame));
    QTRY_COMPARE_WITH_TIMEOUT(line->received(), reply_frame, rig_.patience_ms());
}

void serial_port_contract::bytes_both_ways_whole_and_in_order()
{
    NEEDS_LINE();
    auto line = rig_.make_line();
    serial_port& port = line->port();
    QVERIFY(open_on_line(*line));

    // Every byte value passes unaltered (no line-ending or control
    // translation), and what comes in pieces is read as one, in order.
    const QByteArray pieces[] = {every_byte_value(), QByteArray::fromHex("2E03EA"), long_frame(), reply_frame};
    QByteArray sent;
    for (const QByteArray& piece : pieces) {
        QVERIFY(line->send(piece));
        sent += piece;
    }
    // Waits on the count without reading, so all 256 + 3 + 3001 + 9 = 3269 bytes must gather in
    // the port and then come out in a single read.
    QTRY_COMPARE_WITH_TIMEOUT(port.bytes_waiting(), sent.size(), rig_.patience_ms());
    QCOMPARE(port.read_waiting(), sent);
    QCOMPARE(port.bytes_waiting(), 0);
    QVERIFY(port.read_waiting().isEmpty());

    // Frames written back to back leave whole and in order.
    QByteArray written;
    for (const QByteArray& frame : pieces) {
        // The writes follow each other without waiting for the line, so a frame must be accepted
        // while earlier ones may still be on their way out.
        QVERIFY(port.write(frame));
        written += frame;
    }
    QTRY_COMPARE_WITH_TIMEOUT(line->received(), written, rig_.patience_ms());
}

void serial_port_contract::bytes_arrived_tells_of_new_bytes()
{
    NEEDS_LINE();
    auto line = rig_.make_line();
    serial_port& port = line->port();
    QVERIFY(open_on_line(*line));

    // Read only where the engine reads: on the notice.
    QByteArray heard;
    int notices = 0;
    // Counts notices that came with nothing to read; the test wants none.
    int notices_with_nothing = 0;
    connect(&port, &serial_port::bytes_arrived, &port, [&] {
        ++notices;
        const QByteArray bytes = port.read_waiting();
        if (bytes.isEmpty())
            ++notices_with_nothing;
        heard += bytes;
    });

    QByteArray sent;
    for (const QByteArray& batch : {reply_frame, QByteArray::fromHex("2E03EA"), QByteArray("\x01", 1)}) {
        QVERIFY(line->send(batch));
        sent += batch;
        // The next batch is sent only once this one has been heard, so each needs a notice of its
        // own, even the last with its single byte. The number of notices is left open, since a
        // batch may arrive in pieces.
        QTRY_COMPARE_WITH_TIMEOUT(heard, sent, rig_.patience_ms());
    }
    QCOMPARE(notices_with_nothing, 0);
    // No new bytes, no notice.
    const int told = notices;
    // A port that repeats its notice although everything has been read would be caught in this
    // pause.
    QTest::qWait(quiet_ms);
    QCOMPARE(notices, told);
}

namespace {
enum class held_when { before_open, while_open, across_reopen };
}
Q_DECLARE_METATYPE(held_when)

void serial_port_contract::held_arrival_notice_data()
{
    QTest::addColumn<held_when>("when");
    QTest::newRow("held before the port opens") << held_when::before_open;
    QTest::newRow("held while open") << held_when::while_open;
    QTest::newRow("held, closed and opened again") << held_when::across_reopen;
}

void serial_port_contract::held_arrival_notice()
{
    NEEDS_LINE();
    QFETCH(held_when, when);
    auto line = rig_.make_line();
    serial_port& port = line->port();
    // Set before the open in this row, the hold must outlast opening; in the reopening row it must
    // outlast a close as well.
    if (when == held_when::before_open)
        port.hold_arrival_notice(true);
    QVERIFY(open_on_line(*line));
    if (when != held_when::before_open)
        port.hold_arrival_notice(true);
    if (when == held_when::across_reopen) {
        port.close();
        QVERIFY(port.open());
    }
    QSignalSpy arrived(&port, &serial_port::bytes_arrived);

    // Each reply waits, unannounced, until it is asked for: whole.
    for (const QByteArray& reply : {reply_frame, QByteArray::fromHex("2E03EA")}) {
        QVERIFY(line->send(reply));
        // Gives a wrongly sent notice time to reach the spy before the count is checked.
        QTest::qWait(quiet_ms);
        QCOMPARE(arrived.count(), 0);
        // Asking for the count must find the bytes although no notice was given; this is how a
        // caller that holds the notice learns of a reply.
        QTRY_COMPARE_WITH_TIMEOUT(port.bytes_waiting(), reply.size(), rig_.patience_ms());
        QCOMPARE(arrived.count(), 0);
        QCOMPARE(port.read_waiting(), reply);
        QCOMPARE(port.bytes_waiting(), 0);
    }

    // Let go, the port tells again.
    port.hold_arrival_notice(false);
    QVERIFY(line->send(QByteArray("\x01", 1)));
    // At least one, because how many notices a port gives for its input is not fixed.
    QTRY_VERIFY_WITH_TIMEOUT(arrived.count() >= 1, rig_.patience_ms());
    QCOMPARE(port.read_waiting(), QByteArray("\x01", 1));
}

void serial_port_contract::closing_drops_unread_input_data()
{
    QTest::addColumn<bool>("by_malformed_settings");
    QTest::newRow("closed") << false;
    QTest::newRow("closed by malformed settings") << true;
}

void serial_port_contract::closing_drops_unread_input()
{
    NEEDS_LINE();
    QFETCH(bool, by_malformed_settings);
    auto line = rig_.make_line();
    serial_port& port = line->port();
    QVERIFY(open_on_line(*line));
    QVERIFY(line->send(reply_frame));
    // All nine bytes must be in the port before it closes. Any still on their way could arrive
    // after the reopening and be taken for fresh input.
    QTRY_COMPARE_WITH_TIMEOUT(port.bytes_waiting(), reply_frame.size(), rig_.patience_ms());

    if (by_malformed_settings) {
        QVERIFY(!port.set_line_settings(QStringLiteral("4800,e,8")));
        // Both rows now reach the same state, closed but able to open. The checks below thus show
        // that the input is gone, not merely hidden behind bad settings.
        QVERIFY(port.set_line_settings(default_line_settings_text));
    } else {
        port.close();
    }
    QVERIFY(!port.is_open());
    QCOMPARE(port.bytes_waiting(), 0);
    QVERIFY(port.read_waiting().isEmpty());

    // Opened again, only what comes after is read.
    QVERIFY(port.open());
    const QByteArray fresh = QByteArray::fromHex("2E03EA");
    QVERIFY(line->send(fresh));
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT((got += port.read_waiting(), got.size() >= fresh.size()), rig_.patience_ms());
    QCOMPARE(got, fresh);
}

// The body shared by the two tests below. lines_take is the answer selects_segments() must give
// after the first frame and after each change of DTR and RTS; in both cases the frames must get
// through and the port must stay open.
void serial_port_contract::segment_lines_case(bool lines_take)
{
    auto line = rig_.make_line();
    serial_port& port = line->port();
    serial_link_state state;
    // serial_send_frame opens the port and sets RTS and DTR for the address.
    QVERIFY(serial_send_frame(port, state, request_frame, 40, 1, default_line_settings_text));
    QVERIFY(port.is_open());
    QCOMPARE(port.selects_segments(), lines_take);
    QByteArray expected = request_frame;
    for (const bool dtr : {false, true}) {
        for (const bool rts : {false, true}) {
            port.set_dtr(dtr);
            port.set_rts(rts);
            QCOMPARE(port.selects_segments(), lines_take);
            // The two added bytes name the DTR and RTS state the frame was sent under: 00 00, 00
            // 01, 01 00, 01 01. With the first frame the line must receive 5 + 4 * 7 = 33 bytes,
            // in this order.
            const QByteArray frame = request_frame + static_cast<char>(dtr) + static_cast<char>(rts);
            QVERIFY(port.write(frame));
            expected += frame;
            QVERIFY(port.is_open());
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(line->received(), expected, rig_.patience_ms());
    QVERIFY(port.is_open());
}

void serial_port_contract::refused_segment_lines_do_not_stop_writing()
{
    NEEDS_LINE();
    // Runs only where the rig is sure that there is no line control; the next test takes the
    // opposite case, and an unknown line skips both.
    if (rig_.lines() == line_control::present)
        QSKIP("this rig's line has line control: nothing refuses DTR and RTS");
    if (rig_.lines() == line_control::unknown)
        QSKIP("whether this line has line control is not known here");
    // The frame reaches every segment: the traffic view cannot say which
    // address it was for.
    segment_lines_case(false);
}

void serial_port_contract::segment_lines_that_take_select_segments()
{
    NEEDS_LINE();
    if (rig_.lines() == line_control::absent)
        QSKIP("this rig's line has no line control: DTR and RTS are refused");
    if (rig_.lines() == line_control::unknown)
        QSKIP("whether this line has line control is not known here");
    // The same frames and checks as for refused lines, but here the port must report that it
    // selects segments.
    segment_lines_case(true);
}

void serial_port_contract::port_number_is_taken_only_while_closed()
{
    auto line = rig_.make_line();
    serial_port& port = line->port();
    // A closed port names the device of its number (the logger shows it
    // before the first open).
    port.set_port_number(2);
    // Naming the device needs no open port, so this part runs before NEEDS_LINE, on rigs without a
    // line too.
    QCOMPARE(port.device_name(), line->device_for(2));
    port.set_port_number(1);
    QCOMPARE(port.device_name(), line->device_for(1));

    NEEDS_LINE();
    QVERIFY(open_on_line(*line));
    // While open, a new number is not taken: the port stays on its line and
    // names the device its bytes go to.
    port.set_port_number(2);
    QVERIFY(port.is_open());
    QCOMPARE(port.device_name(), line->device_for(1));
    EXPECT_BYTES_BOTH_WAYS(*line, "kept");
    port.close();
    QVERIFY(port.open());
    // Number 2 was dropped and not saved for later: after closing and opening again the port is
    // still on device 1. To change it, the number must be given while the port is closed.
    QCOMPARE(port.device_name(), line->device_for(1));
    EXPECT_BYTES_BOTH_WAYS(*line, "reopened");
}
