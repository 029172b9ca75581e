// SPDX-License-Identifier: GPL-3.0-or-later
// Everything the window puts on the serial line and on UDP during one scripted
// session, byte for byte and with its moment on the clock, compared with a
// recorded trace: reworking the engine must not change one frame, one line
// control call or the pacing. The meters' side is played from the
// simulator's own encoders, so a shared codec fault cannot hide.
#include "app/window_fixture.h"

#include "display/meter_clock_screen.h"
#include "display/values_table_screen.h"
#include "sim_frame_codec.h"
#include "sim_lan_packets.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <map>

namespace {

// The build supplies the macro as a string literal. The same path is read for the comparison and
// overwritten when a new trace is recorded.
const QString trace_file = QStringLiteral(ZARVIK_WIRE_TRACE);
// Has to match the LAN record in the settings of the test below, because datagrams to another host
// get no reply except for discovery.
const QString lan_meter = QStringLiteral("127.0.0.20");
const QDateTime meter_time(QDate(2026, 3, 14), QTime(9, 26, 53));

// Plays the outside world for one window: it moves the clock, calls the timer handlers, logs what
// the window did and queues the meters' replies. Time passes only in run(), so the trace does not
// depend on the speed of the machine. The fixture is held by reference and must outlive the
// session.
class wire_session {
public:
    explicit wire_session(window_fixture& f) : f_(f) {}

    QStringList trace;

    void run(int milliseconds)
    {
        // Time moves in steps of 10 ms, and a duration that is no multiple of 10 is rounded up.
        // Within a step the order is fixed: clock, due replies, serial timer, LAN timer, log.
        // Changing it would shift moments in the recorded trace.
        for (int i = 0; i < milliseconds; i += 10) {
            now_ms_ += 10;
            // The clock counts in seconds from 1000, the value the test sets before it starts the
            // window, so it does not jump at the first step.
            f_.monotonic.set(1000.0 + now_ms_ / 1000.0);
            deliver_due_replies();
            auto& w = *f_.window;
            // The window switches its own timers on and off. Asking for isActive() keeps a handler
            // from running in a state where the window has stopped it.
            if (ui(w).Timer_serial->isActive())
                w.Timer_serial_Timer();
            // The LAN timer runs on every 50th step, when the moment is a multiple of 500 ms.
            if (ui(w).Timer_ethernet->isActive() && now_ms_ % 500 == 0)
                w.Timer_ethernet_Timer();
            record();
        }
    }

    // Records what an action outside the timers sent.
    void action(const QString& name)
    {
        // The heading goes in before record(), so whatever the action sent stands below it with
        // the same moment.
        trace << QStringLiteral("%1 action %2").arg(now_ms_).arg(name);
        record();
    }

    // Each list in the fixture only has its new entries read, from the matching counter onwards.
    // The channels are logged one after the other, so the order between serial and UDP lines of
    // one call is not the order in which they happened.
    void record()
    {
        const QStringList& serial = f_.serial.calls();
        for (; serial_seen_ < serial.size(); ++serial_seen_)
            trace << QStringLiteral("%1 serial %2").arg(now_ms_).arg(serial[serial_seen_]);
        // Frames are only answered here. The answer is queued for a later moment, never fed in at
        // once, so the window cannot receive a reply before its sending code has returned.
        for (; frames_seen_ < f_.serial.written().size(); ++frames_seen_)
            answer_frame(f_.serial.written()[frames_seen_]);
        const QStringList& udp = f_.udp.calls();
        for (; udp_seen_ < udp.size(); ++udp_seen_)
            trace << QStringLiteral("%1 udp %2").arg(now_ms_).arg(udp[udp_seen_]);
        for (; datagrams_seen_ < f_.udp.sent().size(); ++datagrams_seen_) {
            const auto& d = f_.udp.sent()[datagrams_seen_];
            // Size and hash stand in for the contents, which keeps each datagram on one line and
            // still reveals a change in any byte.
            trace << QStringLiteral("%1 datagram %2:%3 from '%4' %5 bytes sha1 %6")
                         .arg(now_ms_)
                         .arg(d.host)
                         .arg(d.port)
                         .arg(d.bound_address)
                         .arg(d.data.size())
                         .arg(QString::fromLatin1(QCryptographicHash::hash(d.data, QCryptographicHash::Sha1).toHex()));
            answer_datagram(d);
        }
        for (; messages_seen_ < f_.messages.texts.size(); ++messages_seen_)
            trace << QStringLiteral("%1 message %2").arg(now_ms_).arg(f_.messages.texts[messages_seen_]);
    }

private:
    struct pending_reply {
        bool serial = true;
        QByteArray bytes;
        QString sender; // LAN only
        quint16 port = 0;
    };
    static pending_reply serial_reply(const QByteArray& bytes) { return {true, bytes, QString(), 0}; }

    // Equal moments keep their order.
    void later(int delay_ms, pending_reply reply) { due_.emplace(now_ms_ + delay_ms, reply); }

    void deliver_due_replies()
    {
        while (!due_.empty() && due_.begin()->first <= now_ms_) {
            // Copied and removed before it is delivered, because record() may add new replies to
            // the queue. Those are due at least 20 ms later, so the loop ends.
            const pending_reply reply = due_.begin()->second;
            due_.erase(due_.begin());
            if (reply.serial)
                f_.serial.feed_input(reply.bytes);
            else
                f_.udp.inject_datagram(reply.bytes, reply.sender, reply.port);
            // Logged after each reply, so the reactions to two replies due at the same moment stay
            // apart.
            record();
        }
    }

    // Meters 5 (S1), 7 (S2) and 12 (N4, which never answers a value request);
    // every 17th value reply of meter 7 arrives damaged.
    void answer_frame(const QByteArray& frame)
    {
        // The checks below read up to index 4, so a shorter frame gets no answer.
        if (frame.size() < 5)
            return;
        const auto a = static_cast<std::uint8_t>(frame[1]);
        // Bytes are compared as unsigned. Where char is signed, 0xEA would be negative and never
        // match.
        const auto byte = [&](int i) { return static_cast<std::uint8_t>(frame[i]); };
        // Other addresses stay silent, so a serial scan can find these three meters and no more.
        const bool s1 = a == sim_address_byte(5), s2 = a == sim_address_byte(7), n4 = a == sim_address_byte(12);
        if (!s1 && !s2 && !n4)
            return;
        if (byte(3) == 0xEA) {
            later(40, serial_reply(s1   ? sim_identify_reply(a, 10, 1)
                                   : s2 ? sim_identify_reply(a, 11, 1)
                                        : sim_identify_reply(a, 1, 101)));
        } else if (byte(3) == 0xFE && byte(4) == 0x04 && frame.size() >= 8 && !n4) {
            // The value is derived from the requested code, so a reading in the wrong cell shows
            // in the trace: code 4 gives 5 from meter 5 and 6 from meter 7.
            const int code = sim_request_code_from_echo(byte(5), byte(6));
            QByteArray reply = sim_value_reply(a, byte(5), byte(6), sim_encode_packed_decimal(code * 1.25 + (s2 ? 1 : 0)));
            // The counter moves only for meter 7, because && stops at s2 otherwise. Its 17th, 34th
            // and following replies have their last byte raised by one.
            if (s2 && ++value_replies_ % 17 == 0)
                reply[reply.size() - 1] = static_cast<char>(reply.back() + 1);
            later(30, serial_reply(reply));
        } else if (byte(3) == 0xFE && byte(4) == 0x0D) {
            later(30, serial_reply(sim_clock_reply(a, meter_time)));
        }
    }

    void answer_datagram(const fake_udp_endpoint::sent_datagram& d)
    {
        // Tested before the host, since discovery is answered whatever address it was sent to. The
        // number in the reply ends in 0x1E, which is 30 and agrees with the sender given beside
        // it.
        if (d.port == 28673) {
            later(20, {false, sim_lan_build_discovery_reply(0x7F00001E), QStringLiteral("127.0.0.30"), 28673});
            return;
        }
        if (d.host != lan_meter)
            return;
        const auto code = sim_lan_message_code(d.data);
        if (code == sim_lan_values_request) {
            std::array<float, sim_quantity_count> values{};
            // The counter goes up with each value, not with each reply, so readings change between
            // replies. The first reply starts 0 + 1 = 1, 2.5 + 2 = 4.5, 5 + 0 = 5.
            for (std::size_t i = 0; i < values.size(); ++i)
                values[i] = static_cast<float>(i) * 2.5f + static_cast<float>(++lan_replies_ % 3);
            later(20, {false, sim_lan_build_values_reply(values, meter_time), lan_meter, 28674});
        } else if (code == sim_lan_clock_read) {
            later(20, {false, sim_lan_build_clock_packet(sim_lan_clock_reply, meter_time), lan_meter, 28674});
        } else if (code == sim_lan_clock_write) {
            later(20, {false, sim_lan_build_clock_packet(sim_lan_clock_written, meter_time), lan_meter, 28674});
        }
    }

    window_fixture& f_;
    int now_ms_ = 0;
    qsizetype serial_seen_ = 0, udp_seen_ = 0, messages_seen_ = 0;
    std::size_t frames_seen_ = 0, datagrams_seen_ = 0;
    int value_replies_ = 0, lan_replies_ = 0;
    // Keyed by the moment a reply is due, so the next one is always at the front.
    std::multimap<int, pending_reply> due_;
};

QString table_cells(const Form_main_window& w)
{
    QStringList cells;
    for (const auto* cell : ui(w).table->lblData)
        cells << cell->text();
    return cells.join(u'|');
}

QString meter_clock_boxes(const Form_main_window& w)
{
    QStringList boxes;
    // The trace takes the six boxes from index 6 on and leaves out boxes 0 to 5.
    for (std::size_t i = 6; i < 12; ++i)
        boxes << ui(w).clock_screen->Text_time_locale[i]->text();
    return boxes.join(u'|');
}

} // namespace

class test_window_wire_trace : public QObject {
    Q_OBJECT
private slots:
    void a_scripted_session_sends_what_it_always_sent();
};

// One long session on purpose of order: the steps share one window and one clock, so changing a
// step or a duration alters the trace from there on and calls for a new recording.
void test_window_wire_trace::a_scripted_session_sends_what_it_always_sent()
{
    window_fixture f;
    settings_file_text text = f.file();
    text.records = {QStringLiteral("5,  0, 5-Zarvik-S1"), QStringLiteral("7,  1, 7-Zarvik-S2A"),
                    QStringLiteral("7,  2, 7-Zarvik-S2B"), QStringLiteral("127.0.0.20,  4, 127.0.0.20-Zarvik-N4")};
    text.active = 2;
    f.write_settings_file(text.bytes());
    // Both clocks are fixed before the window starts. The local time can end up in the
    // clock-setting messages, so a real clock would make the trace differ on each run.
    f.monotonic.set(1000.0);
    f.local.set(QDateTime(QDate(2026, 12, 20), QTime(14, 5, 31, 250)));
    wire_session s(f);
    auto& w = f.start();
    s.action(QStringLiteral("start"));
    s.run(9000);
    s.trace << QStringLiteral("cells %1").arg(table_cells(w));

    // The rows of the script count the records from 1: row 4 is the LAN meter and row 1 is meter
    // 5.
    const auto select = [&](int row) {
        ui(w).List_zarviks->setCurrentRow(row);
        s.action(QStringLiteral("select %1").arg(row));
    };
    select(3);
    s.run(9000);
    s.trace << QStringLiteral("cells %1").arg(table_cells(w));
    select(4);
    s.run(3000);
    s.trace << QStringLiteral("cells %1").arg(table_cells(w));

    w.show_set_time();
    s.action(QStringLiteral("time screen"));
    w.Command_read_meter_time_Click();
    s.action(QStringLiteral("read LAN clock"));
    s.run(1000);
    s.trace << QStringLiteral("clock %1").arg(meter_clock_boxes(w));
    w.Command_send_meter_time_Click();
    s.action(QStringLiteral("send LAN clock"));
    s.run(1000);
    select(1);
    w.Command_read_meter_time_Click();
    s.action(QStringLiteral("read serial clock"));
    s.run(1000);
    s.trace << QStringLiteral("clock %1").arg(meter_clock_boxes(w));
    w.Command_send_meter_time_Click();
    s.action(QStringLiteral("send serial clock"));
    s.run(1000);
    w.Command_send_time_to_all_Click();
    s.action(QStringLiteral("send clock to all"));
    s.run(1000);

    w.show_set_com();
    s.action(QStringLiteral("settings screen"));
    s.run(1000);
    w.Command_autoscan_serial_Click();
    s.action(QStringLiteral("serial scan"));
    s.run(15000);
    w.Command_autoscan_stop_Click();
    s.action(QStringLiteral("stop scan"));
    w.Command_autoscan_lan_Click();
    s.action(QStringLiteral("discovery"));
    s.run(1000);
    s.trace << QStringLiteral("list %1").arg(f.list_rows().join(u'|'));

    w.show_table();
    s.action(QStringLiteral("table"));
    s.run(5000);
    s.trace << QStringLiteral("cells %1").arg(table_cells(w));
    // Found by name, because the scan and the discovery may have changed the list. A missing row
    // gives -1, which appears in the trace as a difference. Meter 12 leaves value requests
    // unanswered, so this part covers the window's waiting.
    select(f.list_rows().indexOf(QStringLiteral("12-Zarvik-N4")));
    s.run(3000);
    w.show_trend();
    s.action(QStringLiteral("trend"));
    // This meter replied to the discovery but answers nothing else, which gives the silent case on
    // the LAN side.
    select(f.list_rows().indexOf(QStringLiteral("127.0.0.30-Zarvik-N4")));
    s.run(2000);
    w.Command_autoscan_serial_Click();
    s.action(QStringLiteral("scan from the trend screen"));
    s.run(3000);
    w.show_table();
    s.action(QStringLiteral("table"));
    s.run(1000);

    // Recording replaces the file and returns without comparing, so such a run says nothing about
    // the behaviour. Run again without the variable to check.
    if (qEnvironmentVariableIsSet("ZARVIK_RECORD_WIRE_TRACE")) {
        QFile out(trace_file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(s.trace.join(u'\n').toUtf8() + '\n');
        return;
    }
    QFile in(trace_file);
    QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(trace_file));
    // Dropping empty parts removes the one after the final newline, which would otherwise make the
    // counts differ by one.
    const QStringList expected = QString::fromUtf8(in.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Going line by line makes the failure name the first difference, with its line in the file.
    // The size check after the loop catches a trace that only stops early or runs on.
    for (qsizetype i = 0; i < std::min(expected.size(), s.trace.size()); ++i)
        QVERIFY2(expected[i] == s.trace[i], qPrintable(QStringLiteral("line %1\nexpected %2\nactual   %3")
                                                          .arg(i + 1)
                                                          .arg(expected[i], s.trace[i])));
    QCOMPARE(s.trace.size(), expected.size());
}

QTEST_MAIN(test_window_wire_trace)
#include "test_window_wire_trace.moc"
