// SPDX-License-Identifier: GPL-3.0-or-later
// The serial bus as a client sees it: request frames written to the pty
// slave, replies read back from it.

#include "sim_bus_line.h"
#include "sim_frame_codec.h"
#include "sim_serial_bus.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Used both as the frozen model time and as the meters' clock start, so clock replies can be
// written out as fixed bytes.
const QDateTime frozen(QDate(2026, 12, 20), QTime(14, 5, 31)); // a Sunday

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// The checksum covers the whole frame given, including the leading zero of a request. Replies have
// no such zero.
QByteArray with_checksum(QByteArray frame)
{
    frame.append(char(sim_frame_checksum(frame)));
    return frame;
}

QByteArray identify_request(int address)
{
    // The byte after the address counts itself and what follows up to and including the checksum:
    // 03, EA and the checksum make 3. The zero needs an explicit length, as a plain string would
    // end there.
    return with_checksum(QByteArray{"\x00", 1} + char(sim_address_byte(address)) + hex("03EA"));
}

QByteArray read_value_request(int address, int code)
{
    const int high = code / 128, low = code % 128;
    QByteArray f = QByteArray{"\x00", 1} + char(sim_address_byte(address)) + hex("06FE04");
    // Both parts go out one lower and wrap around. Code 1 is 0 and 1, sent as 7F 00; code 2001 is
    // 15 and 81, sent as 0E 50.
    f.append(char((high + 127) % 128)).append(char((low + 255) % 256));
    return with_checksum(f);
}

QByteArray read_clock_request(int address)
{
    return with_checksum(QByteArray{"\x00", 1} + char(sim_address_byte(address)) + hex("04FE0D"));
}

QByteArray set_clock_request(int address, const QByteArray& fields) // minute, hour, day, month, second, year
{
    // The length byte 0B is fixed, so fields must hold exactly six bytes: 0B, FF, 0C, 00, the six
    // and the checksum make 11. No weekday is sent, though the reply contains one.
    return with_checksum(QByteArray{"\x00", 1} + char(sim_address_byte(address)) + hex("0BFF0C00") + fields);
}

double decoded_value(const QByteArray& reply)
{
    // The value follows the address, the length, the two command bytes and the two echoed code
    // bytes. The reply must have at least 10 bytes.
    return sim_packed_decimal_value({std::uint8_t(reply[6]), std::uint8_t(reply[7]), std::uint8_t(reply[8]),
                                     std::uint8_t(reply[9])});
}

// The client end: the slave path opened like a serial port.
class client
{
public:
    explicit client(const QString& path)
        : fd_(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
    }
    ~client()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    client(const client&) = delete;
    client& operator=(const client&) = delete;

    bool is_open() const { return fd_ >= 0; }
    bool write(const QByteArray& bytes) const
    {
        // True if the whole request was taken at once. After a failed open the descriptor is -1,
        // so this returns false.
        return ::write(fd_, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    // What has arrived so far, without waiting.
    QByteArray read_now()
    {
        char chunk[256];
        ssize_t got;
        while ((got = ::read(fd_, chunk, sizeof chunk)) > 0)
            received_.append(chunk, got);
        // The bytes stay in received_ until read() takes them, so two calls in a row can return
        // the same data.
        return received_;
    }
    // Runs the event loop (the bus lives in this thread) until `size` bytes
    // are in, or gives up after a generous time.
    QByteArray read(qsizetype size)
    {
        const QDeadlineTimer deadline(10000);
        while (read_now().size() < size && !deadline.hasExpired())
            QTest::qWait(5);
        // After a timeout fewer bytes than asked for are returned. Surplus bytes stay for the next
        // call, so a test can read one frame and then check that nothing follows it.
        const QByteArray result = received_.first(std::min(size, received_.size()));
        received_.remove(0, result.size());
        return result;
    }

private:
    int fd_;
    QByteArray received_;
};

} // namespace

// Each test talks to a new bus through the client class: it writes a request, lets the event loop
// run while it waits, and compares the raw reply. What the bus itself reports, such as
// sent_value() and meter_clock(), is the second source to check against. Most tests freeze the
// model time to make both agree.
class test_sim_serial_bus : public QObject
{
    Q_OBJECT
    std::unique_ptr<sim_serial_bus> bus;

    static sim_serial_options frozen_options()
    {
        sim_serial_options o;
        o.freeze_at = frozen;
        o.clock_start = frozen;
        return o;
    }

private slots:
    void init()
    {
        // A new bus for each test, so faults and clock settings made by one do not reach the next.
        // The addresses 5, 7 and 12 used below are the defaults of the options.
        bus = std::make_unique<sim_serial_bus>(frozen_options());
        QVERIFY2(bus->start(), qPrintable(bus->error_string()));
        QVERIFY(bus->device_path().startsWith(QLatin1String("/dev/")));
    }
    void cleanup() { bus.reset(); }

    void identify_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("S1 at 5") << 5 << with_checksum(hex("2E05EA0A01"));
        QTest::newRow("two-channel at 7") << 7 << with_checksum(hex("3E05EA0B01"));
        QTest::newRow("N4 at 12") << 12 << with_checksum(hex("6605EA0165"));
        // Both addresses give the byte 2E, so the meter cannot tell them apart and answers for
        // either.
        QTest::newRow("37 shares 5's address byte") << 37 << with_checksum(hex("2E05EA0A01"));
    }
    void identify()
    {
        QFETCH(int, address);
        QFETCH(QByteArray, reply);
        client c(bus->device_path());
        QVERIFY(c.write(identify_request(address)));
        QCOMPARE(c.read(reply.size()).toHex(' '), reply.toHex(' '));
    }

    void read_value_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("echo");
        QTest::newRow("S1 voltage L1") << 5 << 1 << hex("7F00");
        QTest::newRow("S1 real energy L1") << 5 << 60 << hex("7F3B");
        QTest::newRow("S2 channel A current L1") << 7 << 7 << hex("7F06");
        QTest::newRow("S2 channel B voltage L1") << 7 << 2001 << hex("0E50");
        QTest::newRow("S2 channel B current L1") << 7 << 2007 << hex("0E56");
        // 2042 is 15 * 128 + 122; one less in both parts gives 0E 79. Channel B codes lie 2000
        // above those of channel A.
        QTest::newRow("S2 channel B apparent energy total") << 7 << 2042 << hex("0E79");
        QTest::newRow("N4 frequency L1") << 12 << 26 << hex("7F19");
    }
    void read_value()
    {
        QFETCH(int, address);
        QFETCH(int, code);
        QFETCH(QByteArray, echo);
        client c(bus->device_path());
        QVERIFY(c.write(read_value_request(address, code)));
        // Length byte 0A counts ten bytes after the address, eleven in total.
        const QByteArray reply = c.read(11);
        QCOMPARE(reply.first(6).toHex(' '), (QByteArray(1, char(sim_address_byte(address))) + hex("0AFE04") + echo).toHex(' '));
        QVERIFY(sim_frame_sum_ok(reply));
        // The frozen model time keeps the value from changing between the reply and this call.
        // Without a value, -1 is compared instead of an exception being thrown.
        QCOMPARE(decoded_value(reply), bus->sent_value(address, code).value_or(-1));
    }

    void channels_and_meters_read_differently()
    {
        // read_value() would not notice an answer from the wrong channel or meter if their values
        // were equal.
        QVERIFY(bus->sent_value(7, 7) != bus->sent_value(7, 2007));
        QVERIFY(bus->sent_value(5, 1) != bus->sent_value(12, 1));
        QVERIFY(!bus->sent_value(5, 2001)); // one channel only
        QVERIFY(!bus->sent_value(6, 1));    // nobody at 6
    }

    void no_reply_data()
    {
        QTest::addColumn<QByteArray>("request");
        // The valid checksum of this frame is E7, so only the last bit pattern of an otherwise
        // good request is off.
        QTest::newRow("bad checksum") << hex("002E03EAE8");
        QTest::newRow("nobody at 6") << identify_request(6);
        QTest::newRow("nobody at 31") << read_clock_request(31);
        QTest::newRow("unknown code 29") << read_value_request(5, 29);
        QTest::newRow("channel B of a one-channel meter") << read_value_request(12, 2001);
        QTest::newRow("unknown command") << with_checksum(hex("002E04FE05"));
        // Length 04 matches the extra byte and the checksum is right, so the frame is well formed
        // and just too long for an identify.
        QTest::newRow("identify with a stray byte") << with_checksum(hex("002E04EA00"));
    }
    void no_reply()
    {
        // The request goes first; the identify behind it proves the bus has
        // read both, so anything before its reply would be an answer.
        QFETCH(QByteArray, request);
        client c(bus->device_path());
        QVERIFY(c.write(request + identify_request(5)));
        const QByteArray expected = with_checksum(hex("2E05EA0A01"));
        QCOMPARE(c.read(expected.size()).toHex(' '), expected.toHex(' '));
        QCOMPARE(c.read_now().toHex(' '), QByteArray());
    }

    void resynchronises_on_garbage()
    {
        client c(bus->device_path());
        // The garbage ends in 00 2E, which looks like the start of a request to the meter at 5.
        // The real request right behind it must still be found.
        QVERIFY(c.write(hex("FF00FE12002E")));
        QVERIFY(c.write(identify_request(12)));
        QCOMPARE(c.read(6).toHex(' '), with_checksum(hex("6605EA0165")).toHex(' '));
        // A start that never completes is given up, and a later request still works.
        QVERIFY(c.write(hex("002E20")));
        // The length 20 hex announces 32 bytes, far more than this request supplies. The bus must
        // drop the false start for the request to be answered.
        QVERIFY(c.write(identify_request(5)));
        QCOMPARE(c.read(6).toHex(' '), with_checksum(hex("2E05EA0A01")).toHex(' '));
    }

    void clock_read_and_set_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply_body");
        QTest::addColumn<QDateTime>("clock_after");
        QTest::addColumn<bool>("refuses_setting");
        // After 0D come weekday 1, minute 5, hour 14, day 20, month 12, second 31 and year 26, in
        // hexadecimal.
        QTest::newRow("read") << read_clock_request(5) << hex("2E0BFE0D01050E140C1F1A") << frozen << false;
        QTest::newRow("set 7 Dec 2026 10:30:15")
            << set_clock_request(5, hex("1E0A070C0F1A")) << hex("2E0BFE0D021E0A070C0F1A")
            << QDateTime(QDate(2026, 12, 7), QTime(10, 30, 15)) << false;
        // 1E 02 in the day and month places is 30 February. The meter still replies, with its
        // unchanged time.
        QTest::newRow("impossible date keeps the clock")
            << set_clock_request(5, hex("1E0A1E020F1A")) << hex("2E0BFE0D01050E140C1F1A") << frozen << false;
        QTest::newRow("a setting not taken: answered, the clock as it was")
            << set_clock_request(5, hex("1E0A070C0F1A")) << hex("2E0BFE0D01050E140C1F1A") << frozen << true;
    }
    void clock_read_and_set()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply_body);
        QFETCH(QDateTime, clock_after);
        QFETCH(bool, refuses_setting);
        QVERIFY(bus->set_clock_faults(5, 0, refuses_setting));
        client c(bus->device_path());
        QVERIFY(c.write(request));
        QCOMPARE(c.read(12).toHex(' '), with_checksum(reply_body).toHex(' '));
        // A missing meter would give a null date, which matches none of the expected times.
        QCOMPARE(bus->meter_clock(5).value_or(QDateTime()), clock_after);
        QCOMPARE(bus->meter_clock(7).value_or(QDateTime()), frozen); // others untouched
    }

    void clock_runs_when_not_frozen()
    {
        sim_serial_options o;
        o.clock_start = frozen;
        sim_serial_bus running(o);
        QVERIFY(running.start());
        const QDateTime start = running.meter_clock(5).value_or(QDateTime());
        // Time passes between start() and this reading, hence the tolerance of a second.
        QVERIFY(std::abs(start.secsTo(frozen)) <= 1);
        QTRY_VERIFY_WITH_TIMEOUT(running.meter_clock(5).value_or(QDateTime()) > start.addMSecs(50), 10000);
    }

    void slave_can_be_opened_again_and_again()
    {
        for (int round = 0; round < 20; ++round) {
            {
                // The inner block closes the slave before the wait below, so the bus runs for a
                // moment with no client of this test attached.
                client c(bus->device_path());
                QVERIFY(c.is_open());
                QVERIFY(c.write(identify_request(7)));
                QCOMPARE(c.read(6).toHex(' '), with_checksum(hex("3E05EA0B01")).toHex(' '));
            }
            QTest::qWait(1); // let the bus see the closed slave, if it can
        }
        QVERIFY(bus->is_running());
        QCOMPARE(bus->line_errors(), 0); // the master never saw the slave close
    }

    void dropped_and_corrupted_replies()
    {
        client c(bus->device_path());
        // In order: delay in milliseconds, share dropped, share corrupted, number of pieces, pause
        // between pieces. A share of 1.0 hits every reply, so chance plays no part.
        bus->set_faults({0, 1.0, 0.0, 1, 0});
        QSignalSpy answered(bus.get(), &sim_serial_bus::request_answered);
        QVERIFY(c.write(identify_request(5)));
        // The signal comes for a dropped reply too. Without waiting for it, an empty read could
        // just mean that the request had not been handled yet.
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 10000);
        QCOMPARE(c.read_now(), QByteArray()); // dropped

        bus->set_faults({0, 0.0, 1.0, 1, 0});
        QVERIFY(c.write(read_value_request(5, 1)));
        const QByteArray corrupted = c.read(11);
        QVERIFY(!sim_frame_sum_ok(corrupted));

        bus->set_faults({});
        QVERIFY(c.write(read_value_request(5, 1)));
        QVERIFY(sim_frame_sum_ok(c.read(11)));
    }

    void delayed_and_split_replies()
    {
        // The bus runs in this thread: until the event loop runs again after
        // the request was answered, only what went out at once can be read.
        client c(bus->device_path());
        QSignalSpy answered(bus.get(), &sim_serial_bus::request_answered);
        const QByteArray expected = with_checksum(hex("2E05EA0A01"));

        bus->set_faults({500, 0, 0, 1, 0});
        QVERIFY(c.write(identify_request(5)));
        QVERIFY(answered.wait(10000));
        // read_now() does not run the event loop, so the delayed reply cannot slip in here. The
        // read() below does run it.
        QCOMPARE(c.read_now(), QByteArray());
        QCOMPARE(c.read(6).toHex(' '), expected.toHex(' '));

        bus->set_faults({0, 0, 0, 3, 500});
        QVERIFY(c.write(identify_request(5)));
        QVERIFY(answered.wait(10000));
        // Six bytes in three pieces make two apiece, and the first piece goes out without a pause.
        // It stays in the client's buffer, so the next read still returns the whole frame.
        QCOMPARE(c.read_now().toHex(' '), expected.first(2).toHex(' '));
        QCOMPARE(c.read(6).toHex(' '), expected.toHex(' '));
    }

    void noise_on_the_line_until_it_is_turned_off()
    {
        client c(bus->device_path());
        sim_serial_faults noisy;
        noisy.noise_bytes = 100;
        noisy.noise_interval_ms = 5;
        bus->set_faults(noisy);
        // Unasked, and more than one chunk of it.
        const QByteArray noise = c.read(250);
        QCOMPARE(noise.size(), 250);
        bus->set_faults({});
        // Gives bytes already on their way time to arrive. Part of the last burst may still be in
        // the buffer, so the check is that its size stops growing, not that it is empty.
        QTest::qWait(50);
        const qsizetype quiet = c.read_now().size();
        QTest::qWait(50);
        QCOMPARE(c.read_now().size(), quiet);
    }

    void refuses_bad_addresses_data()
    {
        QTest::addColumn<int>("s1");
        QTest::addColumn<int>("s2");
        QTest::newRow("94") << 94 << 7;
        QTest::newRow("negative") << -1 << 7;
        // The two would share one address byte and both answer the same request.
        QTest::newRow("5 and 37 alias") << 5 << 37;
    }
    void refuses_bad_addresses()
    {
        QFETCH(int, s1);
        QFETCH(int, s2);
        sim_serial_options o;
        o.s1_address = s1;
        o.s2_address = s2;
        sim_serial_bus other(o);
        QVERIFY(!other.start());
        QVERIFY(!other.error_string().isEmpty());
    }

    void addresses_can_be_chosen()
    {
        sim_serial_options o = frozen_options();
        o.s1_address = 40;
        // Address 0 leaves the meter out, as the list of addresses below shows.
        o.s2_address = 0;
        o.n4_address = 93;
        sim_serial_bus other(o);
        QVERIFY(other.start());
        QCOMPARE(other.addresses(), (QList<int>{40, 93}));
        client c(other.device_path());
        // The request to 7, the default address of the meter left out, must stay unanswered, so
        // the first reply read is the one from 93.
        QVERIFY(c.write(identify_request(7) + identify_request(93)));
        QCOMPARE(c.read(6).toHex(' '), with_checksum(hex("EE05EA0165")).toHex(' '));
    }

    // The line of a client in the same process (the demo where there are no
    // pseudo-terminals): the same meters, and the reply comes from the event
    // loop, never inside the client's write.
    void in_process_client_gets_replies_later()
    {
        auto line = std::make_unique<sim_in_process_line>();
        // The bus takes ownership of the line, so the plain pointer is kept for the client's side.
        // It is valid as long as the bus keeps the line.
        sim_in_process_line* wire = line.get();
        sim_serial_bus in_process(frozen_options(), std::move(line));
        QVERIFY2(in_process.start(), qPrintable(in_process.error_string()));
        QVERIFY(in_process.device_path().isEmpty());
        QByteArray received;
        connect(wire, &sim_in_process_line::to_client, this, [&](const QByteArray& bytes) { received += bytes; });

        in_process.note_segment_lines(true, false); // 1-31: the S1 at 5 answers
        wire->from_client(identify_request(5));
        // Checked before the event loop runs again: a reply sent from inside from_client() would
        // already be here.
        QVERIFY(received.isEmpty());
        QTRY_COMPARE(received, with_checksum(hex("2E05EA0A01")));

        received.clear();
        in_process.note_segment_lines(false, true); // 32-62: the S1 keeps quiet
        wire->from_client(identify_request(5));
        // Runs the event loop for a while, so that a wrong reply would have time to arrive before
        // the check.
        QTest::qWait(50);
        QVERIFY(received.isEmpty());

        // The client can still write after stop(), but gets no reply.
        in_process.stop();
        wire->from_client(identify_request(5));
        QTest::qWait(50);
        QVERIFY(received.isEmpty());
    }
};

QTEST_GUILESS_MAIN(test_sim_serial_bus)
#include "test_sim_serial_bus.moc"
