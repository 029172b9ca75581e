// SPDX-License-Identifier: GPL-3.0-or-later
// The meter side's own encoding, against the byte vectors of the protocol.

#include "sim_frame_codec.h"

#include <QTest>

namespace {

// Checks the simulated meter's encoding and decoding against fixed bytes, from single fields up to
// whole replies and a scanner that cuts requests out of a byte stream. The vectors are hex text
// turned into bytes here. Requests start with 00, the address byte and a length; replies start at
// the address byte. The length counts itself and all that follows, checksum included, so 00 2E 03
// EA E7 carries 3. A complete frame sums to 2 modulo 256. Each slot ending in _data supplies the
// rows for the slot named without it.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

QByteArray packed_bytes(double value)
{
    const sim_packed_decimal p = sim_encode_packed_decimal(value);
    // The size is given because the bytes may be zero: 00 23 45 7E read as a C string would end at
    // once.
    return QByteArray(reinterpret_cast<const char*>(p.data()), 4);
}

sim_packed_decimal to_packed(const QByteArray& four)
{
    // The caller must pass at least four bytes. The casts are needed because char may be signed,
    // and FE must arrive as 254.
    return {static_cast<std::uint8_t>(four[0]), static_cast<std::uint8_t>(four[1]),
            static_cast<std::uint8_t>(four[2]), static_cast<std::uint8_t>(four[3])};
}

} // namespace

class test_sim_codec : public QObject
{
    Q_OBJECT
private slots:
    void address_byte_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("byte");
        QTest::newRow("5") << 5 << 0x2E;
        // The rows fit address * 8 + 6 kept to one byte, so addresses 32 apart coincide: 37 * 8 +
        // 6 = 302, and 302 - 256 = 46 = 0x2E.
        QTest::newRow("37 aliases 5") << 37 << 0x2E;
        QTest::newRow("69 aliases 5") << 69 << 0x2E;
        QTest::newRow("31") << 31 << 0xFE;
        QTest::newRow("63 aliases 31") << 63 << 0xFE;
        QTest::newRow("1") << 1 << 0x0E;
        QTest::newRow("93") << 93 << 0xEE;
    }
    void address_byte()
    {
        QFETCH(int, address);
        QFETCH(int, byte);
        QCOMPARE(int(sim_address_byte(address)), byte);
    }

    void checksum_data()
    {
        QTest::addColumn<QByteArray>("frame"); // complete, checksum last
        // 2E + 03 + EA + E7 is 514 in decimal, which leaves 2 modulo 256.
        QTest::newRow("identify 5") << hex("002E03EAE7");
        QTest::newRow("read code 1 at 5") << hex("002E06FE047F004D");
        QTest::newRow("read code 2001 at 5") << hex("002E06FE040E506E");
    }
    void checksum()
    {
        QFETCH(QByteArray, frame);
        QCOMPARE(sim_frame_checksum(frame.first(frame.size() - 1)), std::uint8_t(frame.back()));
        QVERIFY(sim_frame_sum_ok(frame));
        QByteArray damaged = frame;
        // Byte 2 is the length. Raising any byte by one moves the sum from 2 to 3, so the check
        // must fail.
        damaged[2] = char(damaged[2] + 1);
        QVERIFY(!sim_frame_sum_ok(damaged));
    }

    void packed_decimal_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<double>("represents");
        // Three bytes hold six decimal digits, the fourth a power of ten in its low seven bits, as
        // two's complement: 7E is -2, so 002345 gives 23.45.
        QTest::newRow("23.45") << 23.45 << hex("0023457E") << 23.45;
        // The top bit of the last byte is the sign of the number, so 7E becomes FE and the digits
        // stay the same.
        QTest::newRow("-23.45") << -23.45 << hex("002345FE") << -23.45;
        QTest::newRow("1.23456e7") << 1.23456e7 << hex("12345602") << 1.23456e7;
        QTest::newRow("1") << 1.0 << hex("00000100") << 1.0;
        QTest::newRow("1e-30") << 1e-30 << hex("00000162") << 1e-30;
        QTest::newRow("0") << 0.0 << hex("00000000") << 0.0;
        QTest::newRow("six digits kept, rounded") << 230.07849 << hex("2300787D") << 230.078;
        // Rounding to six digits gives 1000000, one digit too many. Trailing zeros move into the
        // exponent, leaving 1 with 06.
        QTest::newRow("rounding carries into a new digit") << 999999.6 << hex("00000106") << 1e6;
        QTest::newRow("small") << 0.000123456 << hex("12345677") << 0.000123456;
        QTest::newRow("energy in Wh") << 123456789.0 << hex("12345703") << 123457000.0;
        // The result is the largest digits with exponent 0x14 = 20, not a wrapped exponent.
        QTest::newRow("too large saturates") << 1e30 << hex("99999914") << 999999e20;
        QTest::newRow("too small is 0") << 4e-32 << hex("00000000") << 0.0;
    }
    void packed_decimal()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, bytes);
        QFETCH(double, represents);
        QCOMPARE(packed_bytes(value).toHex(' '), bytes.toHex(' '));
        // Decoding starts from the expected bytes, not from the encoder's output, so an error made
        // alike in both directions cannot cancel out.
        QCOMPARE(sim_packed_decimal_value(to_packed(bytes)), represents);
    }

    void replies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("body"); // without the checksum
        QTest::newRow("identify S1 at 5") << sim_identify_reply(0x2E, 10, 1) << hex("2E05EA0A01");
        // The 7F 00 of the request comes back ahead of the four value bytes. Length 0A is 10:
        // itself, eight bytes up to the value's end, and the checksum.
        QTest::newRow("value code 1 at 5")
            << sim_value_reply(0x2E, 0x7F, 0x00, to_packed(hex("0023457E"))) << hex("2E0AFE047F000023457E");
        // After 0D come weekday, minute, hour, day, month, second and two-digit year. Sunday is 1
        // and Saturday 7, unlike Qt, where Monday is 1 and Sunday 7.
        QTest::newRow("clock, Sunday 20 Dec 2026 14:05:31")
            << sim_clock_reply(0x2E, QDateTime(QDate(2026, 12, 20), QTime(14, 5, 31)))
            << hex("2E0BFE0D01050E140C1F1A");
        QTest::newRow("clock, Saturday 19 Dec 2026")
            << sim_clock_reply(0x2E, QDateTime(QDate(2026, 12, 19), QTime(0, 0, 0))) << hex("2E0BFE0D070000130C001A");
    }
    void replies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, body);
        QCOMPARE(reply.first(reply.size() - 1).toHex(' '), body.toHex(' '));
        QVERIFY(sim_frame_sum_ok(reply)); // the whole reply sums to 2
    }

    void request_code_from_echo_data()
    {
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("code");
        QTest::newRow("code 1") << 0x7F << 0x00 << 1;
        QTest::newRow("code 60") << 127 << 59 << 60;
        // The rows fit high * 128 + low + 129, wrapped at 16384: 14 * 128 + 80 + 129 = 2001, while
        // 127 and 0 give 16385, hence 1.
        QTest::newRow("code 2001") << 14 << 80 << 2001;
        QTest::newRow("code 2068") << 15 << 19 << 2068;
    }
    void request_code_from_echo()
    {
        QFETCH(int, high);
        QFETCH(int, low);
        QFETCH(int, code);
        QCOMPARE(sim_request_code_from_echo(std::uint8_t(high), std::uint8_t(low)), code);
    }

    void set_clock_fields_data()
    {
        QTest::addColumn<QByteArray>("fields"); // minute, hour, day, month, second, year
        QTest::addColumn<QDateTime>("clock");
        QTest::newRow("valid") << hex("1E0A070C0F1A") << QDateTime(QDate(2026, 12, 7), QTime(10, 30, 15));
        // From here on one field per row is out of range, and the whole request must be turned
        // down, not adjusted to a nearby time.
        QTest::newRow("month 13") << hex("1E0A070D0F1A") << QDateTime();
        QTest::newRow("30 February") << hex("1E0A1E020F1A") << QDateTime();
        QTest::newRow("hour 24") << hex("1E18070C0F1A") << QDateTime();
        QTest::newRow("second 60") << hex("1E0A070C3C1A") << QDateTime();
    }
    void set_clock_fields()
    {
        QFETCH(QByteArray, fields);
        QFETCH(QDateTime, clock);
        QByteArray frame = hex("002E0BFF0C00") + fields;
        // The checksum is computed over everything before it, so it must be appended last. With a
        // valid sum, a rejected row can only be due to its fields.
        frame.append(char(sim_frame_checksum(frame)));
        const std::optional<QDateTime> got = sim_clock_from_set_request(frame);
        // An empty result becomes an invalid QDateTime, which is what the rejected rows expect.
        QCOMPARE(got.value_or(QDateTime()), clock);
    }

    void scanner_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("frames");
        QTest::addColumn<bool>("partial_left");
        const QByteArray identify = hex("002E03EAE7");
        const QByteArray read = hex("002E06FE047F004D");
        QTest::newRow("one frame") << QList{identify} << QList{identify} << false;
        QTest::newRow("two frames in one chunk") << QList{identify + read} << QList{identify, read} << false;
        QTest::newRow("byte by byte") << QList{hex("00"), hex("2E"), hex("06FE"), hex("047F00"), hex("4D")}
                                      << QList{read} << false;
        QTest::newRow("garbage before") << QList{hex("FF1234") + identify} << QList{identify} << false;
        // Any 00 may be a start, so the scanner has to give up the first two and settle on the one
        // right before 2E.
        QTest::newRow("zeros before") << QList{hex("0000") + identify} << QList{identify} << false;
        QTest::newRow("bad checksum skipped") << QList{hex("002E03EAE8") + read} << QList{read} << false;
        // The damaged start claims 8 bytes and so reaches into the good request. After the bad sum
        // the search must resume just behind that start, since skipping all 8 would lose the
        // request.
        QTest::newRow("frame inside a damaged one") << QList{hex("002E06FE04") + identify} << QList{identify} << false;
        // Five of eight bytes are no error yet, so they are kept for a later chunk.
        QTest::newRow("incomplete") << QList{read.first(5)} << QList<QByteArray>{} << true;
        QTest::newRow("length byte too small") << QList{hex("002E02") + identify} << QList{identify} << false;
    }
    void scanner()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, frames);
        QFETCH(bool, partial_left);
        sim_request_scanner scanner;
        QList<QByteArray> got;
        for (const QByteArray& chunk : chunks) {
            scanner.append(chunk);
            // One chunk may complete several frames, so the scanner is emptied before the next
            // chunk goes in.
            while (const auto frame = scanner.next_frame())
                got.append(*frame);
        }
        QCOMPARE(got, frames);
        QCOMPARE(scanner.has_partial(), partial_left);
    }

    void scanner_recovers_from_a_start_that_never_completes()
    {
        // A stray "00 2E 20" claims 32 more bytes; the real request behind it
        // is found once the stray start is given up.
        sim_request_scanner scanner;
        scanner.append(hex("002E20") + hex("002E03EAE7"));
        QVERIFY(!scanner.next_frame());
        QVERIFY(scanner.has_partial());
        std::optional<QByteArray> frame;
        // Checking has_partial() ends the loop when the bytes run out, so a scanner that finds
        // nothing fails the comparison below instead of hanging.
        while (!frame && scanner.has_partial()) {
            scanner.drop_first_byte();
            frame = scanner.next_frame();
        }
        QCOMPARE(frame.value_or(QByteArray()).toHex(), QByteArray("002e03eae7"));
    }
};

QTEST_APPLESS_MAIN(test_sim_codec)
#include "test_sim_codec.moc"
