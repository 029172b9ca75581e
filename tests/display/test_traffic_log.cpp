// SPDX-License-Identifier: GPL-3.0-or-later
// The traffic view's lines and ring, and the status bar's texts.
#include "comm/lan_packets.h"
#include "comm/link_status_text.h"
#include "display/traffic_log.h"

#include <QLocale>
#include <QTest>
#include <QtEndian>

// Qt Test keeps the table's cells as QVariant, so these types must be registered before addColumn
// and QFETCH use them. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(traffic_verdict)
Q_DECLARE_METATYPE(link_status)

class test_traffic_log : public QObject {
    Q_OBJECT
private slots:
    // A slot ending in _data fills the table for the slot of the same name, which then runs once
    // per row.
    void serial_lines_data();
    void serial_lines();
    void lan_lines_show_header_and_first_values();
    void ring_keeps_the_last_2000();
    void kept_bytes_are_few_and_their_own();
    void notes_read_as_their_text();
    void status_texts_data();
    void status_texts();
    void only_a_reply_age_needs_the_clock();
    void failures_in_full();
    void result_texts_data();
    void result_texts();
};

namespace {

// A local time, turned into milliseconds since the epoch by frame_event. The lines show it as
// local time again, so "12:04:31.250" is expected whatever the time zone of the machine.
const QDateTime at_noon(QDate(2026, 12, 21), QTime(12, 4, 31, 250));

// Builds one event at the fixed time. Sent frames can leave out the verdict, as there is nothing
// to judge about them.
traffic_event frame_event(traffic_direction direction, traffic_link link, const QByteArray& bytes,
                    traffic_verdict verdict = traffic_verdict::none)
{
    traffic_event e;
    e.when_ms = at_noon.toMSecsSinceEpoch();
    e.direction = direction;
    e.link = link;
    // The peer follows from the link: a device path for serial, an address with a port for LAN.
    // The expected lines below contain these texts.
    e.peer = link == traffic_link::serial ? QStringLiteral("/dev/ttyUSB0") : QStringLiteral("127.0.0.2:28674");
    e.bytes = bytes;
    e.verdict = verdict;
    return e;
}

QByteArray lan_packet(qint16 code, qsizetype size)
{
    // The rest stays zero, so a value a test doesn't write reads as 0. The size must be at least
    // 6, as the two fields below fill bytes 2 to 5.
    QByteArray packet(size, '\0');
    // Both fields are 16-bit little-endian whatever the host's byte order. Code 4 with 1328 bytes
    // is then described as "[code 4, header 116, 1328 bytes]".
    qToLittleEndian<qint16>(code, packet.data() + 2);
    qToLittleEndian<qint16>(static_cast<qint16>(lan_header_size), packet.data() + 4);
    return packet;
}

} // namespace

void test_traffic_log::serial_lines_data()
{
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<traffic_verdict>("verdict");
    // The address known from the selection, or 0 when there is none.
    QTest::addColumn<int>("bus_address");
    QTest::addColumn<QString>("line");
    // Adds the part the serial rows share: time, direction, link and peer. A row then spells out
    // just the bytes and their meaning.
    const auto line = [](const char* direction, const char* rest) {
        return QStringLiteral("12:04:31.250  ") + QLatin1String(direction) + QStringLiteral("  serial  /dev/ttyUSB0  ")
            + QString::fromUtf8(rest);
    };
    // The frame alone fits three addresses that lie 32 apart, so without a selection the text
    // names all of them.
    QTest::newRow("read v1") << true << QByteArray::fromHex("002E06FE047F004D") << traffic_verdict::none << 0
                             << line("TX", "00 2E 06 FE 04 7F 00 4D  read v1 (Volt), address 5, 37 or 69");
    // The same bytes as above: bus_address settles which of the three addresses is meant.
    QTest::newRow("read v1, segment selected")
        << true << QByteArray::fromHex("002E06FE047F004D") << traffic_verdict::none << 5
        << line("TX", "00 2E 06 FE 04 7F 00 4D  read v1 (Volt), address 5");
    // The bytes equal those of the next row. The 69 in the text comes from bus_address, not from
    // the frame.
    QTest::newRow("identify 69, segment selected")
        << true << QByteArray::fromHex("002E03EAE7") << traffic_verdict::none << 69
        << line("TX", "00 2E 03 EA E7  identify, address 69");
    QTest::newRow("identify") << true << QByteArray::fromHex("002E03EAE7") << traffic_verdict::none << 0
                              << line("TX", "00 2E 03 EA E7  identify, address 5, 37 or 69");
    QTest::newRow("v1 = 230.5") << false << QByteArray::fromHex("2E09FE047F000023057FA3")
                                << traffic_verdict::accepted << 0
                                << line("RX", "2E 09 FE 04 7F 00 00 23 05 7F A3  v1 (Volt) = 230.5");
    QTest::newRow("identify reply") << false << QByteArray::fromHex("2E05EA0B01C7") << traffic_verdict::accepted << 0
                                    << line("RX", "2E 05 EA 0B 01 C7  identify reply: Zarvik-S2A + Zarvik-S2B");
    // Differs from the accepted frame in its last byte alone, A4 instead of A3. The line gives the
    // verdict and no value, since the value can't be relied on.
    QTest::newRow("bad checksum") << false << QByteArray::fromHex("2E09FE047F000023057FA4")
                                  << traffic_verdict::bad_checksum << 0
                                  << line("RX", "2E 09 FE 04 7F 00 00 23 05 7F A4  bad checksum");
    // Another first byte, with the last byte lowered by the same 8. The verdict replaces the value
    // here too, so another meter's reading is not taken for this one's.
    QTest::newRow("another meter") << false << QByteArray::fromHex("3609FE047F000023057F9B")
                                   << traffic_verdict::not_for_this_meter << 0
                                   << line("RX", "36 09 FE 04 7F 00 00 23 05 7F 9B  not for this meter");
    QTest::newRow("too short") << false << QByteArray::fromHex("2E") << traffic_verdict::too_short << 0
                               << line("RX", "2E  too short");
    // The accepted frame again, but at the wrong moment. It is still decoded, with "not expected
    // now:" put before the value.
    QTest::newRow("late value") << false << QByteArray::fromHex("2E09FE047F000023057FA3")
                                << traffic_verdict::not_expected << 0
                                << line("RX", "2E 09 FE 04 7F 00 00 23 05 7F A3  not expected now: v1 (Volt) = 230.5");
}

void test_traffic_log::serial_lines()
{
    QFETCH(bool, sent);
    QFETCH(QByteArray, bytes);
    QFETCH(traffic_verdict, verdict);
    QFETCH(int, bus_address);
    // Direction and verdict come from the row. The verdict is handed in ready-made:
    // describe_traffic words it, and these rows don't test how it is reached.
    auto e = frame_event(sent ? traffic_direction::sent : traffic_direction::received, traffic_link::serial, bytes,
                         verdict);
    // frame_event has no parameter for it, so it is set afterwards.
    e.bus_address = bus_address;
    QTEST(describe_traffic(e, init_parameter_catalogue()), "line");
}

void test_traffic_log::lan_lines_show_header_and_first_values()
{
    const parameter_catalogue catalogue = init_parameter_catalogue();
    QByteArray reply = lan_packet(lan_code_values_reply, lan_values_packet_size);
    // These numbers are exact in binary, so they print without rounding noise; 229.0 prints as
    // "229".
    const float values[3] = {230.5f, 229.0f, 231.25f};
    // The values lie one after another from lan_values_offset, 4 bytes each, so the third starts 8
    // bytes further on.
    for (int i = 0; i < 3; ++i)
        qToLittleEndian<float>(values[i], reply.data() + lan_values_offset + 4 * i);
    const QString line = describe_traffic(frame_event(traffic_direction::received, traffic_link::lan, reply,
                                                traffic_verdict::accepted),
                                          catalogue);
    // Three values are spelled out; the ellipsis stands for the rest of the packet.
    QCOMPARE(line, QStringLiteral("12:04:31.250  RX  LAN  127.0.0.2:28674  [code 4, header 116, 1328 bytes]  "
                                  "values: v1 (Volt) = 230.5, v2 (Volt) = 229, v3 (Volt) = 231.25, \u2026"));
    // In hex the 1328 bytes would take about 4000 characters at three per byte.
    QVERIFY(line.size() < 200); // no wall of hex

    // The time of day is fixed to keep the packet the same on each run. The request has the size
    // and header of the reply, so within the brackets the code 3 tells it apart.
    const QString request = describe_traffic(
        frame_event(traffic_direction::sent, traffic_link::lan, lan_build_values_request(lan_parameter_codes(), QTime(12, 0))),
        catalogue);
    QVERIFY(request.endsWith(QStringLiteral("[code 3, header 116, 1328 bytes]  values request")));

    // The same reply bytes as above, but from a sender that wasn't asked: the line ends with the
    // verdict and leaves the values out.
    const QString stranger = describe_traffic(
        frame_event(traffic_direction::received, traffic_link::lan, reply, traffic_verdict::from_another_sender), catalogue);
    QVERIFY(stranger.endsWith(QStringLiteral("  from another sender")));

    // Two bytes are short enough to be shown as they are, with the meaning after them.
    QVERIFY(describe_traffic(frame_event(traffic_direction::sent, traffic_link::lan, lan_discovery_datagram()), catalogue)
                .endsWith(QStringLiteral("  61 00  discovery")));

    QByteArray found(lan_discovery_reply_size, '\0');
    // The marker goes in first, because a reply of zeros alone would not carry the value that
    // lan_discovery_valid_marker stands for.
    qToLittleEndian<qint16>(lan_discovery_valid_marker, found.data() + lan_discovery_marker_offset);
    const char address[4] = {127, 0, 0, 3};
    // The address is four plain bytes in reading order, so it is copied without any byte swapping.
    std::copy(address, address + 4, found.data() + lan_discovery_address_offset);
    QVERIFY(describe_traffic(frame_event(traffic_direction::received, traffic_link::lan, found, traffic_verdict::accepted),
                             catalogue)
                .endsWith(QStringLiteral("discovery reply: meter 127.0.0.3")));

    // Shorter than the header: the bytes themselves, and nothing read past them.
    QVERIFY(describe_traffic(frame_event(traffic_direction::received, traffic_link::lan, QByteArray::fromHex("0400"),
                                   traffic_verdict::accepted),
                             catalogue)
                .contains(QStringLiteral("  04 00  ")));
}

void test_traffic_log::ring_keeps_the_last_2000()
{
    traffic_log log;
    // The bytes are the event's number, so an entry tells which event it came from.
    for (int i = 0; i < 2500; ++i)
        log.record(frame_event(traffic_direction::sent, traffic_link::serial, QByteArray::number(i)));
    // size() stops at the capacity, while recorded() goes on counting the events that have dropped
    // out.
    QCOMPARE(log.size(), traffic_log::capacity);
    QCOMPARE(log.recorded(), quint64(2500));
    // Position 0 is the oldest entry kept: 2500 events less the 2000 kept leaves number 500.
    // Position 1999 is the newest, number 2499.
    QCOMPARE(log.at(0).bytes, QByteArray("500"));
    QCOMPARE(log.at(1999).bytes, QByteArray("2499"));
    log.clear();
    QCOMPARE(log.size(), std::size_t(0));
    // Recording after a clear must start again at position 0, even though the ring had wrapped
    // around before.
    log.record(frame_event(traffic_direction::sent, traffic_link::serial, QByteArray("x")));
    QCOMPARE(log.at(0).bytes, QByteArray("x"));
}

void test_traffic_log::kept_bytes_are_few_and_their_own()
{
    const parameter_catalogue catalogue = init_parameter_catalogue();
    // A reply as the port hands it over: 11 bytes at the start of a block the
    // read allocated for far more.
    QByteArray block;
    // A QByteArray copy shares its block. An entry that kept such a copy would hold on to 32 KiB
    // for 11 bytes, which for 2000 replies with a block each comes to some 62 MiB.
    block.reserve(32 * 1024);
    block.append(QByteArray::fromHex("2E09FE047F000023057FA3"));
    // Longer than an entry may keep, and no known frame, so it tests both the cut and the text for
    // a reply that isn't understood.
    const QByteArray noise(1100, '\xA5');
    QByteArray lan_reply = lan_packet(lan_code_values_reply, lan_values_packet_size);
    qToLittleEndian<float>(230.5f, lan_reply.data() + lan_values_offset);

    traffic_log log;
    // Fills the ring exactly, with the three kinds in turn, so positions 0, 1 and 2 hold one of
    // each and nothing has dropped out.
    for (std::size_t i = 0; i < traffic_log::capacity; ++i) {
        if (i % 3 == 0)
            log.record(frame_event(traffic_direction::received, traffic_link::serial, block, traffic_verdict::accepted));
        else if (i % 3 == 1)
            log.record(frame_event(traffic_direction::received, traffic_link::serial, noise,
                                   traffic_verdict::not_expected));
        else
            log.record(frame_event(traffic_direction::received, traffic_link::lan, lan_reply, traffic_verdict::accepted));
    }
    for (std::size_t i = 0; i < log.size(); ++i) {
        const kept_traffic& kept = log.at(i);
        // Sharing must be ruled out for short replies too, not just for those that get cut:
        // `block` fits whole but sits in a large allocation.
        QVERIFY(!kept.bytes.isSharedWith(block) && !kept.bytes.isSharedWith(noise) && !kept.bytes.isSharedWith(lan_reply));
        // It is the capacity that counts, not the size, since the capacity is what the entry costs
        // in memory.
        QVERIFY(kept.bytes.capacity() <= kept_traffic::most_bytes);
    }
    QCOMPARE(log.at(0).bytes, block);
    // What is kept of a long event is its beginning; the number of bytes cut off is remembered
    // beside it.
    QCOMPARE(log.at(1).bytes, noise.left(kept_traffic::most_bytes));
    QCOMPARE(log.at(1).bytes_left_out(), 1100 - kept_traffic::most_bytes);
    QCOMPARE(log.at(2).bytes_left_out(), lan_values_packet_size - kept_traffic::most_bytes);

    // The lines read as they would from the whole bytes.
    QCOMPARE(describe_traffic(log.at(0), catalogue),
             describe_traffic(frame_event(traffic_direction::received, traffic_link::serial,
                                          QByteArray::fromHex("2E09FE047F000023057FA3"), traffic_verdict::accepted),
                              catalogue));
    // The count in brackets is the full 1100, made up from the kept bytes and those left out.
    // Without that the line would give the cut length.
    QVERIFY(describe_traffic(log.at(1), catalogue)
                .endsWith(QStringLiteral("A5 A5 \u2026 (1100 bytes)  not expected now: reply not understood")));
    // The size in the brackets is again that of the whole packet. A cut before lan_values_offset +
    // 12 would lose readings this line shows; v2 and v3 are 0 because lan_packet fills with zeros.
    QVERIFY(describe_traffic(log.at(2), catalogue)
                .endsWith(QStringLiteral("[code 4, header 116, 1328 bytes]  values: v1 (Volt) = 230.5, v2 (Volt) = 0, "
                                         "v3 (Volt) = 0, \u2026")));
}

void test_traffic_log::notes_read_as_their_text()
{
    traffic_log log;
    log.record(frame_event(traffic_direction::sent, traffic_link::serial, QByteArray::fromHex("002E03EAE7")));
    // A note takes a place in the same ring as the frames, so it appears between them in order.
    // Its line has the time and the text, without direction, link or peer.
    log.note(at_noon.toMSecsSinceEpoch(), QStringLiteral("Cannot open /dev/ttyUSB0: Permission denied"));
    QCOMPARE(log.size(), std::size_t(2));
    QCOMPARE(describe_traffic(log.at(1), init_parameter_catalogue()),
             QStringLiteral("12:04:31.250  Cannot open /dev/ttyUSB0: Permission denied"));
}

void test_traffic_log::status_texts_data()
{
    QTest::addColumn<link_status>("status");
    QTest::addColumn<QString>("text");
    // In order: target, activity, time of the last reply, answered, unanswered, failure and its
    // text. With the clock at 1000 in status_texts(), a reply at 995.4 is 4.6 s old and reads "4 s
    // ago".
    link_status polling{QStringLiteral("/dev/ttyUSB0"), link_activity::polling, 995.4, 118, 3, {}, {}};
    QTest::newRow("polling") << polling
                             << QStringLiteral("/dev/ttyUSB0 \u00b7 polling \u00b7 last reply 4 s ago \u00b7 "
                                               "118 answered, 3 unanswered");
    // A reply time of -1 means none yet; the text then leaves out the counts as well.
    link_status fresh{QStringLiteral("127.0.0.2"), link_activity::polling, -1, 0, 0, {}, {}};
    QTest::newRow("no reply yet") << fresh << QStringLiteral("127.0.0.2 \u00b7 polling \u00b7 no reply yet");
    link_status idle{QStringLiteral("/dev/ttyS0"), link_activity::idle, -1, 0, 0, {}, {}};
    QTest::newRow("idle") << idle << QStringLiteral("/dev/ttyS0 \u00b7 idle");
    // Nothing goes out: the answers of earlier polling are not what happens now.
    link_status idle_after_polling = polling;
    // Only the activity differs from the polling row, so the counts and reply time are still there
    // and must be held back by the text.
    idle_after_polling.activity = link_activity::idle;
    QTest::newRow("idle after polling") << idle_after_polling << QStringLiteral("/dev/ttyUSB0 \u00b7 idle");
    // A scan tells its own progress, not polling's counts or the age of its last reply.
    link_status scanning{QStringLiteral("/dev/ttyUSB0"), link_activity::scanning, 1000 - 34, 118, 3, {}, {}, 12, 2};
    QTest::newRow("scanning") << scanning
                              << QStringLiteral("/dev/ttyUSB0 \u00b7 scanning address 12 of 93 \u00b7 2 answered");
    link_status scan_start = scanning;
    // Address 0 means that none has been asked yet, so the text gives neither a position nor a
    // count.
    scan_start.scan_address = 0;
    scan_start.scan_answered = 0;
    QTest::newRow("scan before its first address") << scan_start << QStringLiteral("/dev/ttyUSB0 \u00b7 scanning");
    // Reading the clock goes on with the same counts and age as polling; just the word for the
    // activity changes.
    link_status reading = polling;
    reading.activity = link_activity::reading_clock;
    QTest::newRow("reading the clock")
        << reading
        << QStringLiteral("/dev/ttyUSB0 \u00b7 reading the clock \u00b7 last reply 4 s ago \u00b7 "
                          "118 answered, 3 unanswered");
    link_status setting = fresh;
    setting.target = QStringLiteral("/dev/ttyUSB0");
    setting.activity = link_activity::setting_clock;
    QTest::newRow("setting the clock") << setting
                                       << QStringLiteral("/dev/ttyUSB0 \u00b7 setting the clock \u00b7 no reply yet");
    // A failure takes over the whole text: activity, age and counts are gone. For missing
    // permission a short hint follows the system's words.
    link_status denied{QStringLiteral("/dev/ttyUSB0"), link_activity::polling, -1, 0, 0, port_failure::permission,
                       QStringLiteral("Permission denied")};
    QTest::newRow("permission") << denied
                                << QStringLiteral("Cannot open /dev/ttyUSB0: Permission denied; join the dialout group");
    // The last reply and the five answers are not shown once the port has failed. The system's
    // text speaks of permission, so a plain wording of the cause is used in its place.
    link_status busy{QStringLiteral("/dev/ttyUSB0"), link_activity::polling, 990, 5, 0, port_failure::busy,
                     QStringLiteral("Permission error while locking the device")};
    QTest::newRow("busy") << busy << QStringLiteral("Cannot open /dev/ttyUSB0: in use by another program");
    // Here the system's own text is passed on, as in the row for other failures.
    link_status gone{QStringLiteral("/dev/ttyUSB1"), link_activity::polling, -1, 0, 0, port_failure::not_found,
                     QStringLiteral("No such file or directory")};
    QTest::newRow("not found") << gone << QStringLiteral("Cannot open /dev/ttyUSB1: No such file or directory");
    link_status odd{QStringLiteral("/dev/ttyS3"), link_activity::polling, -1, 0, 0, port_failure::other,
                    QStringLiteral("Inappropriate ioctl for device")};
    QTest::newRow("other") << odd << QStringLiteral("Cannot open /dev/ttyS3: Inappropriate ioctl for device");
}

void test_traffic_log::status_texts()
{
    QFETCH(link_status, status);
    // The clock is an argument, so ages don't depend on when the test runs.
    QTEST(link_status_text(status, 1000.0, QLocale::c()), "text");
}

void test_traffic_log::only_a_reply_age_needs_the_clock()
{
    link_status status{QStringLiteral("/dev/ttyUSB0"), link_activity::polling, -1, 0, 0, {}, {}};
    // Without a reply there is no age in the text, so time alone can't change it and no regular
    // redraw is needed.
    QVERIFY(!link_status_text_ages(status));
    status.last_reply_at = 10;
    QVERIFY(link_status_text_ages(status));
    // The one status is changed step by step from here on. The reply time stays at 10, so the
    // answers below depend on the activity and the failure.
    status.activity = link_activity::scanning;
    QVERIFY(!link_status_text_ages(status));
    status.activity = link_activity::idle;
    QVERIFY(!link_status_text_ages(status));
    status.activity = link_activity::reading_clock;
    QVERIFY(link_status_text_ages(status));
    // Reading the clock would show an age, but the failure text replaces it, so the answer turns
    // to false.
    status.failure = port_failure::busy;
    QVERIFY(!link_status_text_ages(status));
}

void test_traffic_log::failures_in_full()
{
    link_status status{QStringLiteral("/dev/ttyUSB0"), link_activity::polling, -1, 0, 0, {}, {}};
    // Without a failure the text is empty, not a message saying that all is well.
    QCOMPARE(port_failure_text(status), QString());
    status.failure = port_failure::permission;
    status.failure_text = QStringLiteral("Permission denied");
    // Permission is the case where this text goes further than the status bar's: it adds the
    // command and the need to log in again.
    QCOMPARE(port_failure_text(status),
             QStringLiteral("Cannot open /dev/ttyUSB0: Permission denied. On Linux, add yourself to the dialout group "
                            "(sudo adduser $USER dialout) and log in again; see the README"));
    status.failure = port_failure::not_found;
    // With no text from the system the wording is a fallback that asks about the adapter. The
    // status bar uses the same one, and its clock value of 0 doesn't matter since a failure shows
    // no age.
    status.failure_text.clear();
    QCOMPARE(port_failure_text(status), link_status_text(status, 0, QLocale::c()));
    QCOMPARE(port_failure_text(status),
             QStringLiteral("Cannot open /dev/ttyUSB0: no such device; is the adapter plugged in?"));
}

void test_traffic_log::result_texts_data()
{
    QTest::addColumn<bool>("scan");
    QTest::addColumn<int>("answered");
    QTest::addColumn<int>("added");
    QTest::addColumn<QString>("text");
    // The noun follows the number that answered: 1 takes "meter", while 0 and 3 take "meters". The
    // number of new ones has no noun to bend.
    QTest::newRow("scan, all known") << true << 3 << 0 << QStringLiteral("Scan finished: 3 meters answered, 0 new");
    QTest::newRow("scan, one new") << true << 1 << 1 << QStringLiteral("Scan finished: 1 meter answered, 1 new");
    QTest::newRow("scan, silent bus") << true << 0 << 0 << QStringLiteral("Scan finished: 0 meters answered, 0 new");
    // The same rule with an irregular plural: 2 replies, 1 reply.
    QTest::newRow("discovery") << false << 2 << 1 << QStringLiteral("LAN discovery: 2 replies, 1 new");
    QTest::newRow("discovery, one") << false << 1 << 0 << QStringLiteral("LAN discovery: 1 reply, 0 new");
}

void test_traffic_log::result_texts()
{
    QFETCH(bool, scan);
    QFETCH(int, answered);
    QFETCH(int, added);
    // The two texts share one table because they take the same arguments; the flag picks the
    // function.
    QTEST(scan ? scan_finished_text(answered, added, QLocale::c()) : lan_discovery_text(answered, added, QLocale::c()),
          "text");
}

// Creates a QCoreApplication without any GUI, so these tests run without a display.
QTEST_GUILESS_MAIN(test_traffic_log)
#include "test_traffic_log.moc"
