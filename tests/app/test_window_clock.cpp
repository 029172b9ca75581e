// SPDX-License-Identifier: GPL-3.0-or-later
// The meter clock screen: reading, checking and sending meter clocks.
#include "window_fixture.h"

#include "display/meter_clock_rules.h"
#include "display/meter_clock_screen.h"

#include <QTest>

namespace {

// Reads boxes 6 to 11 of Text_time_locale, the meter's half, as day, month, year, hour, minute,
// second. type_meter_boxes() fills them in the same order, so its list can be compared directly.
QStringList meter_box_texts(const Form_main_window& w)
{
    QStringList texts;
    for (std::size_t i = 6; i < 12; ++i)
        texts << ui(w).clock_screen->Text_time_locale[i]->text();
    return texts;
}

void type_meter_boxes(Form_main_window& w, const QStringList& texts)
{
    for (int i = 0; i < 6; ++i)
        ui(w).clock_screen->Text_time_locale[static_cast<std::size_t>(i + 6)]->setText(texts.at(i));
}

// Joins two bytes, the low one first: 1A 00 gives 26. Without the casts to quint8 a byte of 80 hex
// or more could be sign-extended and spoil the high half. offset + 1 must lie inside the data.
qint16 int16_at(const QByteArray& data, int offset)
{
    return static_cast<qint16>(static_cast<quint8>(data.at(offset)) | (static_cast<quint8>(data.at(offset + 1)) << 8));
}

} // namespace

// The fixture records messages, serial writes and UDP datagrams; most tests press the window's
// buttons and compare those records. Where meters are needed, write_meters() has to run before
// start().
class test_window_clock : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init() and cleanup() around each test function and each data row, so no
    // message, write or box text carries over.
    void init() { f_ = std::make_unique<window_fixture>(); }
    void cleanup() { f_.reset(); }

    // Weekdays count from Sunday as 1 to Saturday as 7. Refused rows carry 0, which is not
    // compared.
    void boxes_are_checked_data()
    {
        QTest::addColumn<QStringList>("boxes"); // day, month, year, hour, minute, second
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("weekday");
        QTest::newRow("sunday") << QStringList{"20", "12", "26", "14", "5", "31"} << true << 1;
        QTest::newRow("saturday, four-digit year") << QStringList{"26", "12", "2026", "0", "0", "0"} << true << 7;
        // The weekday tells the century: 1 January was a Wednesday (4) in 1930 but is a Tuesday
        // (3) in 2030.
        QTest::newRow("1930 for 30") << QStringList{"1", "1", "30", "23", "59", "59"} << true << 4;
        // 29 February is a Tuesday (3) in 2028 and was a Wednesday (4) in 1928, so 28 still counts
        // as 2028 while 30 already means 1930.
        QTest::newRow("leap day") << QStringList{"29", "2", "28", "12", "0", "0"} << true << 3;
        QTest::newRow("rounded box") << QStringList{"20.4", "12", "26", "14", "5", "31"} << true << 1;
        QTest::newRow("hour 24") << QStringList{"20", "12", "26", "24", "0", "0"} << false << 0;
        QTest::newRow("minute 60") << QStringList{"20", "12", "26", "1", "60", "0"} << false << 0;
        QTest::newRow("second -1") << QStringList{"20", "12", "26", "1", "0", "-1"} << false << 0;
        QTest::newRow("month 13") << QStringList{"1", "13", "26", "1", "0", "0"} << false << 0;
        QTest::newRow("31 in a 30-day month") << QStringList{"31", "4", "26", "1", "0", "0"} << false << 0;
        QTest::newRow("30 February") << QStringList{"30", "2", "28", "1", "0", "0"} << false << 0;
        QTest::newRow("empty box") << QStringList{"20", "", "26", "1", "0", "0"} << false << 0;
        QTest::newRow("text") << QStringList{"20", "12", "abc", "1", "0", "0"} << false << 0;
        QTest::newRow("too big for 16 bits") << QStringList{"20", "12", "26", "1", "0", "70000"} << false << 0;
    }

    void boxes_are_checked()
    {
        QFETCH(QStringList, boxes);
        QFETCH(bool, accepted);
        QFETCH(int, weekday);
        std::array<QString, 6> texts;
        for (int i = 0; i < 6; ++i)
            texts[static_cast<std::size_t>(i)] = boxes.at(i);
        const auto entry = parse_meter_clock_boxes(texts);
        QCOMPARE(entry.has_value(), accepted);
        if (entry)
            QCOMPARE(entry->day_of_week, weekday);
    }

    void local_time_and_copy()
    {
        auto& w = f_->start();
        w.show_set_time();
        QVERIFY(ui(w).Timer_get_time->isActive());
        f_->local.set(QDateTime(QDate(2026, 12, 20), QTime(14, 5, 31)));
        // The handler is called directly once the fixture's clock is set, so the test need not
        // wait for a real tick.
        w.Timer_get_time_Timer();
        ui(w).clock_screen->Command_copy_time_to_zarvik->click();
        QCOMPARE(meter_box_texts(w), (QStringList{"20", "12", "26", "14", "5", "31"}));
        f_->local.set(QDateTime(QDate(2009, 3, 4), QTime(7, 8, 9)));
        w.Timer_get_time_Timer();
        // Box 2 is the local year. It is cut to two digits and keeps its leading zero, whereas the
        // minute 5 above has none.
        QCOMPARE(ui(w).clock_screen->Text_time_locale[2]->text(), QStringLiteral("09"));
    }

    void read_without_a_meter_zeroes_and_tells()
    {
        auto& w = f_->start();
        type_meter_boxes(w, {"1", "2", "3", "4", "5", "6"});
        ui(w).clock_screen->Command_read_meter_time->click();
        QCOMPARE(meter_box_texts(w), (QStringList{"0", "0", "0", "0", "0", "0"}));
        QCOMPARE(f_->messages.texts, QStringList{"No Zarvik to read"});
        ui(w).clock_screen->Command_send_meter_time->click();
        QCOMPARE(f_->messages.texts.last(), QStringLiteral("No Zarvik to write"));
        ui(w).clock_screen->Command_send_time_to_all->click();
        QCOMPARE(f_->messages.texts.last(), QStringLiteral("No Zarvik to write"));
        QVERIFY(f_->serial.written().empty());
        QVERIFY(f_->udp.sent().empty());
    }

    void serial_read_and_reply()
    {
        write_meters({QStringLiteral("5,  0, 5-Zarvik-S1")});
        auto& w = f_->start();
        w.show_set_time();
        ui(w).clock_screen->Command_read_meter_time->click();
        QCOMPARE(w.com_mode(), 3);
        // The second byte is 8 * 5 + 6 = 46, or 2E, for address 5. The last byte brings the sum of
        // the frame to 2 modulo 256: 2E + 04 + FE + 0D is 13D, and adding C5 gives 202.
        QCOMPARE(f_->serial.written().back().toHex(' ').toUpper(), QByteArray("00 2E 04 FE 0D C5"));

        // The meter answers: weekday 1, 30 min, 10 h, day 7, month 12, 15 s, year 26.
        QByteArray reply = QByteArray::fromHex("2E0BFE0D011E0A070C0F1A");
        quint8 sum = 0;
        for (char c : reply)
            sum = static_cast<quint8>(sum + static_cast<quint8>(c));
        // The same checksum rule as in the request: the eleven bytes add up to 425, which is 169
        // in a byte, and 2 - 169 wraps to 89, or 59 hex.
        reply.append(static_cast<char>(static_cast<quint8>(2 - sum)));
        // Stopped here so that finding it active below shows that the reply started it again.
        ui(w).Timer_update_log->stop();
        f_->serial.feed_input(reply);
        QCOMPARE(meter_box_texts(w), (QStringList{"7", "12", "26", "10", "30", "15"}));
        QVERIFY(ui(w).Timer_update_log->isActive());
    }

    void serial_send_data()
    {
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QByteArray>("frame"); // empty: refused with the message
        // The checksum is left out, as serial_send() compares only the start of the frame. After
        // 0C comes 00 where the meter's reply has the weekday, although this day is a Sunday; then
        // follow minute 05, hour 0E, day 14, month 0C, second 1F and year 1A.
        QTest::newRow("two-digit year") << QStringList{"20", "12", "26", "14", "5", "31"}
                                        << QByteArray("00 2E 0B FF 0C 00 05 0E 14 0C 1F 1A");
        // The parser accepts a four-digit year, but the frame has one byte for it and 2026 is
        // above 255.
        QTest::newRow("year past a byte") << QStringList{"20", "12", "2026", "14", "5", "31"} << QByteArray();
        QTest::newRow("bad date") << QStringList{"31", "11", "26", "14", "5", "31"} << QByteArray();
    }

    void serial_send()
    {
        QFETCH(QStringList, boxes);
        QFETCH(QByteArray, frame);
        write_meters({QStringLiteral("5,  0, 5-Zarvik-S1")});
        auto& w = f_->start();
        f_->serial.clear_calls();
        type_meter_boxes(w, boxes);
        ui(w).clock_screen->Command_send_meter_time->click();
        QStringList writes;
        for (const auto& call : f_->serial.calls()) {
            if (call.startsWith(QLatin1String("write ")))
                writes << call.mid(6);
        }
        if (frame.isEmpty()) {
            QCOMPARE(f_->messages.texts, QStringList{clock_parse_message});
            QVERIFY(writes.isEmpty());
        } else {
            QVERIFY(f_->messages.texts.isEmpty());
            QCOMPARE(writes.size(), 1);
            QVERIFY2(writes.first().startsWith(QString::fromLatin1(frame)), qPrintable(writes.first()));
            QCOMPARE(w.com_mode(), 3);
        }
        // Whatever happened, the boxes keep what was typed.
        QCOMPARE(meter_box_texts(w), boxes);
    }

    void lan_send_carries_the_weekday()
    {
        write_meters({QStringLiteral("127.0.0.20,  4, 127.0.0.20-Zarvik-N4")});
        auto& w = f_->start();
        type_meter_boxes(w, {"20", "12", "26", "14", "5", "31"});
        ui(w).clock_screen->Command_send_meter_time->click();
        QVERIFY(f_->messages.texts.isEmpty());
        QCOMPARE(f_->udp.sent().size(), std::size_t(1));
        const auto& sent = f_->udp.sent().front();
        QCOMPARE(sent.host, QStringLiteral("127.0.0.20"));
        QCOMPARE(sent.port, quint16(28674));
        // The size is checked before any field is read: the seven 16-bit fields start at 120 and
        // end with byte 133, the last of the datagram.
        QCOMPARE(sent.data.size(), 134);
        QCOMPARE(int16_at(sent.data, 2), qint16(12));
        // Unlike the serial frame, the datagram carries the weekday, 1 for Sunday, between hour
        // and day.
        const qint16 fields[] = {31, 5, 14, 1, 20, 12, 26}; // second .. year
        for (int i = 0; i < 7; ++i)
            QCOMPARE(int16_at(sent.data, 120 + 2 * i), fields[i]);
    }

    void send_to_all_goes_in_list_order()
    {
        write_meters({QStringLiteral("5,  0, 5-Zarvik-S1"), QStringLiteral("127.0.0.20,  4, 127.0.0.20-Zarvik-N4"),
                      QStringLiteral("12,  3, 12-Zarvik-N4")});
        auto& w = f_->start();
        f_->serial.clear_calls();
        type_meter_boxes(w, {"20", "12", "26", "14", "5", "31"});
        ui(w).clock_screen->Command_send_time_to_all->click();
        QVERIFY(f_->messages.texts.isEmpty());
        QStringList writes;
        for (const auto& call : f_->serial.calls()) {
            // Five characters are the first two bytes in hex, enough to tell the meters apart: 8 *
            // 5 + 6 is 2E and 8 * 12 + 6 is 66.
            if (call.startsWith(QLatin1String("write ")))
                writes << call.mid(6, 5);
        }
        QCOMPARE(writes, (QStringList{"00 2E", "00 66"})); // addresses 5 and 12
        QCOMPARE(f_->udp.sent().size(), std::size_t(1));
    }

    void send_to_all_stops_at_a_meter_it_cannot_address()
    {
        // A serial type with an IP address cannot be sent a serial request.
        write_meters({QStringLiteral("5,  0, 5-Zarvik-S1"), QStringLiteral("10.0.0.1,  0, 10.0.0.1-Zarvik-S1"),
                      QStringLiteral("12,  3, 12-Zarvik-N4")});
        auto& w = f_->start();
        f_->serial.clear_calls();
        type_meter_boxes(w, {"20", "12", "26", "14", "5", "31"});
        ui(w).clock_screen->Command_send_time_to_all->click();
        // The record in the middle ends the run with one message: address 5 has already been sent
        // its clock, and address 12 gets none.
        QCOMPARE(f_->messages.texts, QStringList{clock_parse_message});
        QStringList writes;
        for (const auto& call : f_->serial.calls()) {
            if (call.startsWith(QLatin1String("write ")))
                writes << call.mid(6, 5);
        }
        QCOMPARE(writes, QStringList{"00 2E"});
    }

private:
    // Keeps the fixture's default settings and replaces just the meter list and the selection.
    // With a single record, active 1 selects that record, so it counts from one.
    void write_meters(const QStringList& records)
    {
        auto text = f_->file();
        text.records = records;
        text.active = 1;
        f_->write_settings_file(text.bytes());
    }

    std::unique_ptr<window_fixture> f_;
};

QTEST_MAIN(test_window_clock)
#include "test_window_clock.moc"
