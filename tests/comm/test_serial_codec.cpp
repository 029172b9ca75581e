// SPDX-License-Identifier: GPL-3.0-or-later
// Frames, packed decimal numbers and reply parsing, as bytes.
#include "comm/packed_decimal.h"
#include "comm/serial_frame.h"
#include "comm/serial_replies.h"
#include "comm/serial_requests.h"
#include "comm/reply_frames.h"

#include <QTest>

// Checks the serial protocol's codec as plain bytes, with no port involved: checksum and address
// arithmetic, request builders, the packed decimal decoder and the reply parsers. QTest runs the
// private slots as tests, and a slot ending in _data fills the table whose rows the slot of the
// same name fetches. The groups lean on each other: built requests are checked again with
// frame_checksum, and frames made by reply() go to the envelope check in one test and to the
// parsers in others. The tests share no state, so their order does not matter.
class test_serial_codec : public QObject {
    Q_OBJECT
private slots:
    void checksum_data();
    void checksum();
    void address_byte_and_segments_data();
    void address_byte_and_segments();

    void request_frames_data();
    void request_frames();
    void refused_requests_data();
    void refused_requests();
    void set_clock_frame();

    void packed_decimal_data();
    void packed_decimal();
    void packed_decimal_stays_inside_buffer();

    void envelope_data();
    void envelope();

    void identify_reply_data();
    void identify_reply();
    void value_reply_index_data();
    void value_reply_index();
    void clock_reply();
    void too_short_replies_data();
    void too_short_replies();
};

// The checksum is 2 minus the sum of the bytes, modulo 256, so a frame that already carries its
// checksum gives 0. For 00 2E 03 EA the sum is 283, and 2 - 283 wraps to 231, which is E7. Without
// bytes 2 is left, and FF + FF + 03 = 513 leaves 1.
void test_serial_codec::checksum_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("checksum");
    QTest::newRow("identify to 5, checksum place 0") << hex("002E03EA00") << 0xE7;
    QTest::newRow("identify to 5, sealed") << hex("002E03EAE7") << 0;
    QTest::newRow("read value code 1, sealed") << hex("002E06FE047F004D") << 0;
    QTest::newRow("empty") << QByteArray() << 2;
    QTest::newRow("sum wraps") << hex("FFFF03") << 1;
}

void test_serial_codec::checksum()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, checksum);
    QCOMPARE(int(frame_checksum(bytes)), checksum);
}

// The address byte is (8 * address + 6) modulo 256: 5 gives 46 (2E), and 37 gives 302 - 256 = 46
// as well. Addresses that share a byte are told apart by the control lines: RTS alone for 1 to 31,
// DTR alone for 32 to 62, both for 63 to 93. The rows sit on the edges of these ranges.
void test_serial_codec::address_byte_and_segments_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("byte");
    QTest::addColumn<bool>("rts");
    QTest::addColumn<bool>("dtr");
    QTest::newRow("1") << 1 << 0x0E << true << false;
    QTest::newRow("5") << 5 << 0x2E << true << false;
    QTest::newRow("31") << 31 << 0xFE << true << false;
    QTest::newRow("32") << 32 << 0x06 << false << true;
    QTest::newRow("37") << 37 << 0x2E << false << true;
    QTest::newRow("62") << 62 << 0xF6 << false << true;
    QTest::newRow("63") << 63 << 0xFE << true << true;
    QTest::newRow("69") << 69 << 0x2E << true << true;
    QTest::newRow("93") << 93 << 0xEE << true << true;
}

void test_serial_codec::address_byte_and_segments()
{
    QFETCH(int, address);
    QFETCH(int, byte);
    QFETCH(bool, rts);
    QFETCH(bool, dtr);
    QCOMPARE(int(address_byte(address)), byte);
    // The parentheses around the braces keep the comma inside them from splitting the macro's
    // arguments.
    QCOMPARE(segment_lines_for_address(address), (bus_segment_lines{rts, dtr}));
}

// A request is 00, the address byte, a length, the body and the checksum. A value code is split as
// high * 128 + low, and each part is sent less 1 in seven bits: code 1 (low 1, high 0) becomes 7F
// 00, and code 2001 = 15 * 128 + 81 becomes 0E 50.
void test_serial_codec::request_frames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("identify 5") << *serial_build_identify(5) << hex("002E03EAE7");
    QTest::newRow("read value code 1 at 5") << *serial_build_read_value(5, 1, 0) << hex("002E06FE047F004D");
    QTest::newRow("read value code 2001 at 5") << *serial_build_read_value(5, 81, 15)
                                               << hex("002E06FE040E506E");
    QTest::newRow("read clock 5") << *serial_build_read_clock(5) << hex("002E04FE0DC5");
}

void test_serial_codec::request_frames()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    QCOMPARE(frame.toHex(' '), expected.toHex(' '));
    QCOMPARE(int(frame_checksum(frame)), 0);
    // The length leaves out the first two bytes: the 8-byte value request carries 6. The cast to
    // quint8 keeps a length byte above 127 from turning negative where char is signed.
    QCOMPARE(int(static_cast<quint8>(frame[2])), frame.size() - 2);
}

// Addresses run from 1 to 93, low starts at 1 and high at 0; the rows stand on both sides of these
// limits.
void test_serial_codec::refused_requests_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<bool>("refused");
    QTest::newRow("address 0") << 0 << 1 << 0 << true;
    QTest::newRow("address 94") << 94 << 1 << 0 << true;
    QTest::newRow("address -1") << -1 << 1 << 0 << true;
    QTest::newRow("low 0") << 5 << 0 << 0 << true;
    QTest::newRow("high -1") << 5 << 1 << -1 << true;
    QTest::newRow("address 1") << 1 << 1 << 0 << false;
    QTest::newRow("address 93") << 93 << 1 << 0 << false;
}

void test_serial_codec::refused_requests()
{
    QFETCH(int, address);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(bool, refused);
    QCOMPARE(!serial_build_read_value(address, low, high).has_value(), refused);
    // The other builders take no low or high, so rows refused only for those would wrongly expect
    // them to refuse address 5 too.
    if (low >= 1 && high >= 0) {
        QCOMPARE(!serial_build_identify(address).has_value(), refused);
        QCOMPARE(!serial_build_read_clock(address).has_value(), refused);
        QCOMPARE(!serial_build_set_clock(address, {0, 30, 10, 7, 12, 15, 26}).has_value(), refused);
    }
}

// After FF 0C the seven values follow as one byte each in the order given, so 30 becomes 1e and 26
// becomes 1a. The length 0b is 11, the 13 bytes less the first two.
void test_serial_codec::set_clock_frame()
{
    const auto frame = serial_build_set_clock(5, {0, 30, 10, 7, 12, 15, 26});
    QVERIFY(frame);
    QCOMPARE(frame->toHex(' '), QByteArray("00 2e 0b ff 0c 00 1e 0a 07 0c 0f 1a 5a"));
    QCOMPARE(int(frame_checksum(*frame)), 0);

    // The check is about fitting a byte, 0 to 255, and not about the calendar: a month and day of
    // 0 pass below.
    QVERIFY(!serial_clock_values_fit({0, 30, 10, 7, 12, 15, 256}));
    QVERIFY(!serial_clock_values_fit({-1, 30, 10, 7, 12, 15, 26}));
    QVERIFY(serial_clock_values_fit({0, 0, 0, 0, 0, 0, 255}));
    QVERIFY(!serial_build_set_clock(5, {0, 30, 10, 7, 12, 15, 256}));
}

// Three bytes hold two decimal digits each; the fourth has the sign in its top bit and a power of
// ten in the other seven. In 00 23 45 7E the digits give 2345 and 7E is 126 - 128 = -2, hence
// 23.45; FE is the same with the sign bit set.
void test_serial_codec::packed_decimal_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<float>("value");
    QTest::newRow("23.45") << hex("0023457E") << 23.45f;
    QTest::newRow("-23.45") << hex("002345FE") << -23.45f;
    QTest::newRow("1.23456e7") << hex("12345602") << 1.23456e7f;
    QTest::newRow("first byte FF counts 0") << hex("FF000100") << 1.0f;
    // Exponent values up to 20 count as positive and those from 21 as the value less 128, so 14
    // (20) gives 1e20 but 15 (21) means -107. Powers below -30 give 0: 62 is 98 - 128 = -30 and
    // still counts, 61 no longer does.
    QTest::newRow("exponent -30") << hex("00000162") << 1e-30f;
    QTest::newRow("exponent -31 is 0") << hex("00000161") << 0.0f;
    QTest::newRow("exponent -107 is 0") << hex("00000115") << 0.0f;
    QTest::newRow("exponent 20") << hex("00000114") << 1e20f;
    // Nibbles are not limited to 9: FF counts 15 * 10 + 15 = 165. Only a leading FF is taken as 0.
    QTest::newRow("nibbles above 9") << hex("0000FF00") << 165.0f;
}

void test_serial_codec::packed_decimal()
{
    QFETCH(QByteArray, bytes);
    QFETCH(float, value);
    const QByteArray buffer = hex("AABBCCDDEEFF") + bytes; // the number sits at offset 6
    QCOMPARE(decode_meter_number(buffer, 6), value);
    QCOMPARE(bcd_byte_value(0xFF), 165);
    QCOMPARE(bcd_byte_value(0x45), 45);
}

// A number needs four bytes from its offset. Offset 1 in a 4-byte buffer leaves three, so the
// result is 0, as it is for an empty buffer or a negative offset.
void test_serial_codec::packed_decimal_stays_inside_buffer()
{
    QCOMPARE(decode_meter_number(hex("00234500"), 1), 0.0f);
    QCOMPARE(decode_meter_number(QByteArray(), 0), 0.0f);
    QCOMPARE(decode_meter_number(hex("0023457E"), -1), 0.0f);
}

void test_serial_codec::envelope_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<int>("expected");
    const QByteArray valid = reply(5, hex("EA0A01"));
    QTest::newRow("valid") << valid << int(reply_envelope::valid);
    QTest::newRow("other address") << reply(6, hex("EA0A01")) << int(reply_envelope::not_ours);
    // 37 and 5 share the address byte 2E, and the segment is not part of the frame, so the
    // envelope cannot tell them apart.
    QTest::newRow("same byte, other segment") << reply(37, hex("EA0A01")) << int(reply_envelope::valid);
    QTest::newRow("short of the length") << valid.left(valid.size() - 1) << int(reply_envelope::incomplete);
    // The byte is changed after the frame was sealed, so address and length still hold and only
    // the checksum fails.
    QByteArray corrupted = valid;
    corrupted[3] = '\x0B';
    QTest::newRow("bad checksum") << corrupted << int(reply_envelope::bad_checksum);
    // Bytes beyond the stated length are not cut off; they make the whole buffer fail.
    QTest::newRow("trailing byte") << valid + hex("33") << int(reply_envelope::bad_checksum);
}

void test_serial_codec::envelope()
{
    QFETCH(QByteArray, buffer);
    QFETCH(int, expected);
    QCOMPARE(int(check_reply_envelope(buffer, 5)), expected);
}

// The two bytes after EA choose the meter type. One reply can stand for two meters, and 101 to 103
// (65 to 67) all give the same type while 104 gives none. An empty list means that the parser must
// return nothing.
void test_serial_codec::identify_reply_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("descs");
    QTest::addColumn<QList<int>>("sugs");
    QTest::newRow("S1") << hex("EA0A01") << QStringList{"7-Zarvik-S1"} << QList<int>{0};
    QTest::newRow("S2 gives two meters")
        << hex("EA0B01") << QStringList{"7-Zarvik-S2A", "7-Zarvik-S2B"} << QList<int>{1, 2};
    QTest::newRow("N4 101") << hex("EA0165") << QStringList{"7-Zarvik-N4"} << QList<int>{3};
    QTest::newRow("N4 102") << hex("EA0166") << QStringList{"7-Zarvik-N4"} << QList<int>{3};
    QTest::newRow("N4 103") << hex("EA0167") << QStringList{"7-Zarvik-N4"} << QList<int>{3};
    QTest::newRow("unknown 1, 104") << hex("EA0168") << QStringList{} << QList<int>{};
    QTest::newRow("not an identify reply") << hex("FE0A01") << QStringList{} << QList<int>{};
}

void test_serial_codec::identify_reply()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, descs);
    QFETCH(QList<int>, sugs);
    const auto parsed = serial_parse_identify_reply(reply(7, body), 7);
    if (descs.isEmpty()) {
        QVERIFY(!parsed);
        return;
    }
    QVERIFY(parsed);
    const auto* identify = std::get_if<serial_identify_reply>(&*parsed);
    QVERIFY(identify);
    QCOMPARE(identify->meters.size(), std::size_t(descs.size()));
    for (qsizetype i = 0; i < descs.size(); ++i) {
        const found_meter& meter = identify->meters[std::size_t(i)];
        QCOMPARE(meter.idp, QStringLiteral("7"));
        QCOMPARE(meter.desc, descs[i]);
        QCOMPARE(meter.sug, sugs[i]);
    }
}

// The reply echoes the code as the request sent it, each part less 1. Echo 15, 11 means 16 * 128 +
// 12 = 2060; less the second channel's 2000 that is code 60, so it shares index 28 with echo 127,
// 59. A high part of 127 stands for 0. Codes missing from the catalogue expect -1.
void test_serial_codec::value_reply_index_data()
{
    QTest::addColumn<int>("echoed_high");
    QTest::addColumn<int>("echoed_low");
    QTest::addColumn<int>("index");
    QTest::newRow("code 60 -> 28") << 127 << 59 << 28;
    QTest::newRow("code 1 -> 0") << 127 << 0 << 0;
    QTest::newRow("code 42 -> 39") << 127 << 41 << 39;
    QTest::newRow("code 14 -> 17") << 127 << 13 << 17;
    QTest::newRow("code 2001 -> 0") << 14 << 80 << 0;
    QTest::newRow("code 2042 -> 39") << 14 << 121 << 39;
    QTest::newRow("code 2060 -> 28") << 15 << 11 << 28;
    QTest::newRow("unknown code 29") << 127 << 28 << -1;
    QTest::newRow("low 255 + 1 matches nothing") << 127 << 255 << -1;
    // An echoed 0 means a high part of 1, so this is code 128 + 1 = 129 and not code 1.
    QTest::newRow("high 0 echoed as 0 is not 127") << 0 << 0 << -1;
}

void test_serial_codec::value_reply_index()
{
    QFETCH(int, echoed_high);
    QFETCH(int, echoed_low);
    QFETCH(int, index);
    const parameter_catalogue catalogue = init_parameter_catalogue();
    QByteArray body = hex("FE04");
    body.append(static_cast<char>(echoed_high));
    body.append(static_cast<char>(echoed_low));
    body.append(hex("0023457E"));
    const auto parsed = serial_parse_value_reply(reply(5, body), catalogue);
    if (index < 0) {
        QVERIFY(!parsed);
        return;
    }
    QVERIFY(parsed);
    const auto* value = std::get_if<serial_value_reply>(&*parsed);
    QVERIFY(value);
    QCOMPARE(value->parameter_index, index);
    QCOMPARE(value->value, 23.45f);
    // The channel comes from the echo too: the second's codes have 2000 added.
    QCOMPARE(value->second_channel, echoed_high != 127);
}

// The reply's order differs from the struct's: 03 1E 0A 07 0C 0F 1A must come out as hour 10,
// minute 30, second 15, day 7, month 12, year 26, weekday 3.
void test_serial_codec::clock_reply()
{
    // day of week, minute, hour, day of month, month, second, year
    const auto parsed = serial_parse_value_reply(reply(5, hex("FE0D031E0A070C0F1A")), init_parameter_catalogue());
    QVERIFY(parsed);
    const auto* clock = std::get_if<serial_clock_reply>(&*parsed);
    QVERIFY(clock);
    QCOMPARE(clock->clock, (meter_clock{10, 30, 15, 7, 12, 26, 3}));

    // The same data behind FE 0C is no clock reply; the second byte decides.
    QVERIFY(!serial_parse_value_reply(reply(5, hex("FE0C031E0A070C0F1A")), init_parameter_catalogue()));
}

void test_serial_codec::too_short_replies_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("identify");
    // Each frame is well formed but one byte short: the last field would be the checksum.
    QTest::newRow("identify") << reply(5, hex("EA0A")) << true;
    // Cutting to 7 bytes drops the exponent, so a parser that trusted the envelope alone would
    // read the checksum as the exponent.
    QTest::newRow("value") << reply(5, hex("FE047F000023457E").left(7)) << false;
    QTest::newRow("clock") << reply(5, hex("FE0D031E0A070C0F")) << false;
    QTest::newRow("kind only") << reply(5, hex("FE")) << false;
    QTest::newRow("nothing") << reply(5, QByteArray()) << false;
}

void test_serial_codec::too_short_replies()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, identify);
    if (identify)
        QVERIFY(!serial_parse_identify_reply(frame, 5));
    else
        QVERIFY(!serial_parse_value_reply(frame, init_parameter_catalogue()));
    // Whatever the row's kind, both parsers must also cope with two bytes, too few for a whole
    // envelope.
    QVERIFY(!serial_parse_identify_reply(frame.left(2), 5));
    QVERIFY(!serial_parse_value_reply(frame.left(2), init_parameter_catalogue()));
}

// Makes a main without a GUI application. The .moc include after it is needed because the Q_OBJECT
// class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(test_serial_codec)
#include "test_serial_codec.moc"
