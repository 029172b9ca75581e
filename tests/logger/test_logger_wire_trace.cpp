// SPDX-License-Identifier: GPL-3.0-or-later
// Everything the logger puts on the serial line and on UDP during a minute of
// rounds, byte for byte and with its moment on the clock, and what each round
// delivered, compared with a recorded trace: reworking the engine must not
// change a frame, the pacing, the skipping of a silent meter or what a round
// is made of. The meters' side is played from the simulator's own encoders.
#include "fakes/fake_clocks.h"
#include "fakes/fake_serial_port.h"
#include "fakes/fake_udp_endpoint.h"
#include "logger_trace_rounds.h"
#include "sim_frame_codec.h"
#include "sim_lan_packets.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTest>

#include <map>

namespace {

// The recorded trace's path, fixed when the test is built. The comparison reads this file, and a
// recording run overwrites it.
const QString trace_file = QStringLiteral(ZARVIK_LOGGER_WIRE_TRACE);
// A fixed moment, so the LAN replies carry the same date and time on every run.
const QDateTime meter_time(QDate(2026, 3, 14), QTime(9, 26, 53));
constexpr int lan_interval_ms = 2000;

// The meters of the list, in its order: the bus ones, then the LAN ones.
const std::vector<trace_meter> site = {
    {0, QStringLiteral("5")},           {1, QStringLiteral("7")},          {2, QStringLiteral("7")},
    {3, QStringLiteral("12")},          {4, QStringLiteral("127.0.4.21")}, {4, QStringLiteral("127.0.4.22")},
    {4, QStringLiteral("127.0.4.23")},
};

// Plays the bus, the LAN and the clock around the rounds under test. run() steps the time,
// record() turns each new call on the fakes into a trace line and queues the meters' answers, and
// deliver_due_replies() hands those over in a later step. All times come from now_ms_, so two runs
// give the same trace.
class logger_session {
public:
    logger_session()
        : rounds_(serial_, udp_, monotonic_, local_, site, lan_interval_ms / 1000.0,
                  [this](const QString& line) { trace << QStringLiteral("%1 %2").arg(now_ms_).arg(line); })
    {
    }

    QStringList trace;

    void run(int milliseconds)
    {
        if (now_ms_ == 0) {
            // The monotonic clock counts seconds from an arbitrary 1000.0, so a now_ms_ of 2000
            // reads as 1002.0.
            monotonic_.set(1000.0);
            rounds_.start();
            record();
        }
        for (int i = 0; i < milliseconds; i += 10) {
            now_ms_ += 10;
            monotonic_.set(1000.0 + now_ms_ / 1000.0);
            // Replies go in before the ticks of the same step, so a tick finds whatever has
            // arrived by its moment.
            deliver_due_replies();
            rounds_.serial_tick();
            // The 10 ms steps divide the interval evenly, so the remainder reaches zero exactly:
            // run(60000) makes 6000 serial ticks and 30 LAN ticks, the first of these at 2000.
            if (now_ms_ % lan_interval_ms == 0)
                rounds_.lan_tick();
            record();
        }
    }

private:
    struct pending_reply {
        bool serial = true;
        QByteArray bytes;
        QString sender; // LAN only
    };

    // The seen counters mark how far each fake's list has been read, so a call is traced once
    // however often this runs. Within one moment the serial lines come before the UDP ones.
    void record()
    {
        const QStringList& serial = serial_.calls();
        for (; serial_seen_ < serial.size(); ++serial_seen_)
            trace << QStringLiteral("%1 serial %2").arg(now_ms_).arg(serial[serial_seen_]);
        for (; frames_seen_ < serial_.written().size(); ++frames_seen_)
            answer_frame(serial_.written()[frames_seen_]);
        const QStringList& udp = udp_.calls();
        for (; udp_seen_ < udp.size(); ++udp_seen_)
            trace << QStringLiteral("%1 udp %2").arg(now_ms_).arg(udp[udp_seen_]);
        for (; datagrams_seen_ < udp_.sent().size(); ++datagrams_seen_) {
            const auto& d = udp_.sent()[datagrams_seen_];
            // The hash keeps the line short while a changed byte in the datagram still shows.
            trace << QStringLiteral("%1 datagram %2:%3 from '%4' %5 bytes sha1 %6")
                         .arg(now_ms_)
                         .arg(d.host)
                         .arg(d.port)
                         .arg(d.bound_address)
                         .arg(d.data.size())
                         .arg(QString::fromLatin1(QCryptographicHash::hash(d.data, QCryptographicHash::Sha1).toHex()));
            answer_datagram(d);
        }
    }

    void later(int delay_ms, pending_reply reply) { due_.emplace(now_ms_ + delay_ms, std::move(reply)); }

    void deliver_due_replies()
    {
        // A reply queued at 2000 with a delay of 25 falls due at 2025 and is delivered in the step
        // of 2030. Replies due at the same moment keep the order in which they were queued.
        while (!due_.empty() && due_.begin()->first <= now_ms_) {
            // Copied and erased before it is fed in, because record() may queue further replies
            // and change what begin() points to.
            const pending_reply reply = due_.begin()->second;
            due_.erase(due_.begin());
            if (reply.serial)
                serial_.feed_input(reply.bytes);
            else
                udp_.inject_datagram(reply.bytes, reply.sender, 28674);
            // Recording after each single delivery puts what that reply set off into the trace
            // ahead of the next reply's effects.
            record();
        }
    }

    // Meters 5 (S1) and 7 (S2) answer, 12 never does; every 17th value
    // reply of meter 7 arrives damaged.
    void answer_frame(const QByteArray& frame)
    {
        // The fixed positions read below need these bytes; a shorter frame stays in the trace but
        // gets no answer.
        if (frame.size() < 8)
            return;
        const auto a = static_cast<std::uint8_t>(frame[1]);
        const auto byte = [&](int i) { return static_cast<std::uint8_t>(frame[i]); };
        const bool s1 = a == sim_address_byte(5), s2 = a == sim_address_byte(7);
        if ((!s1 && !s2) || byte(3) != 0xFE || byte(4) != 0x04)
            return;
        const int code = sim_request_code_from_echo(byte(5), byte(6));
        // The value follows from the request code and the meter: code 4 gives 5 for meter 5 and 6
        // for meter 7.
        QByteArray reply = sim_value_reply(a, byte(5), byte(6), sim_encode_packed_decimal(code * 1.25 + (s2 ? 1 : 0)));
        // The counter moves for meter 7 alone, as s2 is tested first; replies 17, 34 and so on get
        // their last byte raised by one.
        if (s2 && ++value_replies_ % 17 == 0)
            reply[reply.size() - 1] = static_cast<char>(reply.back() + 1);
        later(30, {true, reply, QString()});
    }

    // .21 answers in full, .22 never, .23 with a reply cut after 2 values; a
    // stranger answers every request of .21 too.
    void answer_datagram(const fake_udp_endpoint::sent_datagram& d)
    {
        if (d.port != 28674 || sim_lan_message_code(d.data) != sim_lan_values_request)
            return;
        std::array<float, sim_quantity_count> values{};
        // The counter advances with each value, so the first request yields 1, 4.5, 5 and so on,
        // and the next one carries on from there.
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<float>(i) * 2.5f + static_cast<float>(++lan_replies_ % 3);
        const QByteArray reply = sim_lan_build_values_reply(values, meter_time);
        if (d.host == QLatin1String("127.0.4.21")) {
            later(20, {false, reply, d.host});
            later(25, {false, reply, QStringLiteral("127.0.4.29")});
        } else if (d.host == QLatin1String("127.0.4.23")) {
            later(30, {false, reply.left(sim_lan_values_offset + 8), d.host});
        }
    }

    // The fakes stand above rounds_ because members are built in the order of their declaration
    // and rounds_ is given them.
    fake_serial_port serial_;
    fake_udp_endpoint udp_;
    fake_monotonic_clock monotonic_;
    fake_local_clock local_;
    logger_trace_rounds rounds_;
    int now_ms_ = 0;
    qsizetype serial_seen_ = 0, udp_seen_ = 0;
    std::size_t frames_seen_ = 0, datagrams_seen_ = 0;
    int value_replies_ = 0, lan_replies_ = 0;
    std::multimap<int, pending_reply> due_;
};

} // namespace

class test_logger_wire_trace : public QObject {
    Q_OBJECT
private slots:
    void a_minute_of_rounds_sends_and_delivers_what_it_always_did();
};

void test_logger_wire_trace::a_minute_of_rounds_sends_and_delivers_what_it_always_did()
{
    logger_session s;
    s.run(60000);

    // With this variable set the run writes a new trace and returns without comparing anything.
    if (qEnvironmentVariableIsSet("ZARVIK_RECORD_WIRE_TRACE")) {
        QFile out(trace_file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(s.trace.join(u'\n').toUtf8() + '\n');
        return;
    }
    QFile in(trace_file);
    QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(trace_file));
    const QStringList expected = QString::fromUtf8(in.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // The common part is compared first, so that a failure names the first line that differs; the
    // size check afterwards catches a trace that merely stops early or runs on.
    for (qsizetype i = 0; i < std::min(expected.size(), s.trace.size()); ++i)
        QVERIFY2(expected[i] == s.trace[i], qPrintable(QStringLiteral("line %1\nexpected %2\nactual   %3")
                                                          .arg(i + 1)
                                                          .arg(expected[i], s.trace[i])));
    QCOMPARE(s.trace.size(), expected.size());
}

QTEST_GUILESS_MAIN(test_logger_wire_trace)
#include "test_logger_wire_trace.moc"
