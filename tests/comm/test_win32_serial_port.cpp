// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 serial port on a real line: two COM ports that are the two ends
// of one (under Wine: scripts/test-windows.sh maps them to a pair of linked
// pseudo-terminals and names them in ZARVIK_TEST_COM_PAIR, e.g. "COM3,COM4").
// Without the pair only the cases that need no line run.
// Not here: a line whose other end goes away, which nothing inside Wine can
// take away from a test.
#include "comm/port/win32_serial_port.h"
#include "comm/serial_link.h"
#include "base/wine.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QString line_settings = QStringLiteral("4800,e,8,1");

// The other end of the line, read as the meters would.
class line_end {
public:
    explicit line_end(const QString& device)
        : port_([device](int) { return device; })
    {
    }
    bool open() { return serial_open_port(port_, 1, line_settings); }
    bool send(const QByteArray& bytes) { return port_.write(bytes); }
    // Everything the port under test wrote so far, collected across calls.
    QByteArray received()
    {
        received_ += port_.read_waiting();
        return received_;
    }

private:
    win32_serial_port port_;
    QByteArray received_;
};

} // namespace

class test_win32_serial_port : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void opens_the_resolved_device();
    void malformed_settings_keep_it_closed();
    void absent_device_is_not_found_data();
    void absent_device_is_not_found();
    void line_control_refusal_does_not_stop_writing();
    void bytes_both_ways();
    void held_input_wakes_nothing_and_waits_to_be_asked_data();
    void held_input_wakes_nothing_and_waits_to_be_asked();
    void port_held_by_another_program_is_busy();
    void open_errors_are_classified_data();
    void open_errors_are_classified();
    void device_paths_data();
    void device_paths();

private:
    bool have_line() const { return !near_.isEmpty(); }
    QString near_; // the port under test
    QString far_;  // the other end
};

void test_win32_serial_port::initTestCase()
{
    const QStringList pair = qEnvironmentVariable("ZARVIK_TEST_COM_PAIR").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (pair.size() == 2) {
        near_ = pair[0];
        far_ = pair[1];
    }
}

#define NEEDS_LINE()                                                                                                   \
    do {                                                                                                               \
        if (!have_line())                                                                                              \
            QSKIP("needs two COM ports on one line (ZARVIK_TEST_COM_PAIR, set by scripts/test-windows.sh)");          \
    } while (false)

void test_win32_serial_port::opens_the_resolved_device()
{
    NEEDS_LINE();
    QList<int> asked;
    win32_serial_port port([&](int number) {
        asked << number;
        return near_;
    });
    port.set_port_number(3);
    QCOMPARE(port.device_name(), near_);
    QVERIFY(serial_open_port(port, 3, line_settings));
    QVERIFY(port.is_open());
    QCOMPARE(port.open_failure(), port_failure::none);
    QVERIFY(port.error_text().isEmpty());
    QVERIFY(!asked.isEmpty() && asked.back() == 3);
    // Opening an open port changes nothing.
    QVERIFY(port.open());
    port.close();
    QVERIFY(!port.is_open());
    QVERIFY(!port.write(QByteArray("x")));
}

void test_win32_serial_port::malformed_settings_keep_it_closed()
{
    NEEDS_LINE();
    win32_serial_port port([&](int) { return near_; });
    QVERIFY(serial_open_port(port, 1, line_settings));
    QVERIFY(!serial_open_port(port, 1, QStringLiteral("4800,x,8,1")));
    QVERIFY(!port.is_open());
    QVERIFY(!port.open());
    QVERIFY(serial_open_port(port, 1, line_settings));
}

void test_win32_serial_port::absent_device_is_not_found_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("told_why");
    QTest::newRow("a COM port the computer has not") << "COM231" << true;
    QTest::newRow("no device for the number") << "" << false;
}

void test_win32_serial_port::absent_device_is_not_found()
{
    QFETCH(QString, device);
    QFETCH(bool, told_why);
    win32_serial_port port([&](int) { return device; });
    QVERIFY(!serial_open_port(port, 1, line_settings));
    QVERIFY(!port.is_open());
    QCOMPARE(port.open_failure(), port_failure::not_found);
    QCOMPARE(!port.error_text().isEmpty(), told_why);
}

void test_win32_serial_port::line_control_refusal_does_not_stop_writing()
{
    NEEDS_LINE();
    line_end other_end(far_);
    QVERIFY(other_end.open());
    win32_serial_port port([&](int) { return near_; });
    serial_link_state state;
    const QByteArray frame = QByteArray::fromHex("002E03EAE7");
    // serial_send_frame sets RTS and DTR, which a pseudo-terminal cannot do.
    QVERIFY(serial_send_frame(port, state, frame, 40, 1, line_settings));
    QVERIFY(port.is_open());
    if (port.selects_segments())
        QSKIP("this line has modem lines: nothing to refuse");
    port.set_dtr(true);
    port.set_rts(true);
    QVERIFY(port.write(frame));
    QTRY_COMPARE_WITH_TIMEOUT(other_end.received(), frame + frame, 10000);
    QVERIFY(port.is_open());
}

void test_win32_serial_port::bytes_both_ways()
{
    NEEDS_LINE();
    line_end other_end(far_);
    QVERIFY(other_end.open());
    win32_serial_port port([&](int) { return near_; });
    QVERIFY(serial_open_port(port, 1, line_settings));
    QSignalSpy arrived(&port, &serial_port::bytes_arrived);

    // Every byte value passes unaltered: no line-ending or control translation.
    QByteArray all_values;
    for (int i = 0; i < 256; ++i)
        all_values.append(static_cast<char>(i));
    QVERIFY(other_end.send(all_values));
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT((got += port.read_waiting(), got.size() >= all_values.size()), 10000);
    QCOMPARE(got, all_values);
    QVERIFY(arrived.count() >= 1);
    QCOMPARE(port.bytes_waiting(), 0);

    // Two frames written back to back go out whole and in order.
    QVERIFY(port.write(all_values));
    QVERIFY(port.write(QByteArray("end")));
    QTRY_COMPARE_WITH_TIMEOUT(other_end.received(), all_values + "end", 10000);
}

void test_win32_serial_port::held_input_wakes_nothing_and_waits_to_be_asked_data()
{
    QTest::addColumn<bool>("held_before_open");
    QTest::newRow("held before the port opens") << true;
    QTest::newRow("held while open") << false;
}

void test_win32_serial_port::held_input_wakes_nothing_and_waits_to_be_asked()
{
    NEEDS_LINE();
    QFETCH(bool, held_before_open);
    line_end other_end(far_);
    QVERIFY(other_end.open());
    win32_serial_port port([&](int) { return near_; });
    if (held_before_open)
        port.hold_arrival_notice(true);
    QVERIFY(serial_open_port(port, 1, line_settings));
    port.hold_arrival_notice(true);
    QSignalSpy arrived(&port, &serial_port::bytes_arrived);

    for (const QByteArray& reply : {QByteArray::fromHex("2E0AFE047F00002345"), QByteArray::fromHex("2E03EA")}) {
        QVERIFY(other_end.send(reply));
        QTest::qWait(200); // time for the event loop to hear of it, were it told
        QCOMPARE(arrived.count(), 0);
        QCOMPARE(port.bytes_waiting(), reply.size());
        QCOMPARE(port.read_waiting(), reply);
        QCOMPARE(port.bytes_waiting(), 0);
    }

    // Let go, the port tells again.
    port.hold_arrival_notice(false);
    QVERIFY(other_end.send(QByteArray("\x01", 1)));
    QVERIFY(arrived.wait(5000));
    QCOMPARE(port.read_waiting(), QByteArray("\x01", 1));
}

void test_win32_serial_port::port_held_by_another_program_is_busy()
{
    NEEDS_LINE();
    // Windows opens a COM port for one program at a time and tells the next
    // "access denied" (classified below); Wine lets every program in.
    if (running_under_wine())
        QSKIP("Wine opens a COM port for more than one program");
    // Another program (zarvik-logger, a terminal) has the port open.
    auto other = std::make_unique<win32_serial_port>([&](int) { return near_; });
    QVERIFY(serial_open_port(*other, 1, line_settings));

    win32_serial_port port([&](int) { return near_; });
    QVERIFY(!serial_open_port(port, 1, line_settings));
    QCOMPARE(port.open_failure(), port_failure::busy);
    QVERIFY(!port.error_text().isEmpty());

    other.reset();
    QVERIFY(serial_open_port(port, 1, line_settings));
    QCOMPARE(port.open_failure(), port_failure::none);
    QVERIFY(port.error_text().isEmpty());
}

void test_win32_serial_port::open_errors_are_classified_data()
{
    QTest::addColumn<quint32>("error");
    QTest::addColumn<port_failure>("expected");
    QTest::newRow("opened") << quint32(ERROR_SUCCESS) << port_failure::none;
    QTest::newRow("no such port") << quint32(ERROR_FILE_NOT_FOUND) << port_failure::not_found;
    QTest::newRow("no such path") << quint32(ERROR_PATH_NOT_FOUND) << port_failure::not_found;
    // Windows' word for a port another program holds.
    QTest::newRow("access denied") << quint32(ERROR_ACCESS_DENIED) << port_failure::busy;
    QTest::newRow("shared") << quint32(ERROR_SHARING_VIOLATION) << port_failure::busy;
    QTest::newRow("device failed") << quint32(ERROR_GEN_FAILURE) << port_failure::other;
}

void test_win32_serial_port::open_errors_are_classified()
{
    QFETCH(quint32, error);
    QFETCH(port_failure, expected);
    QCOMPARE(classify_open_error(error), expected);
}

void test_win32_serial_port::device_paths_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("path");
    QTest::newRow("COM1") << "COM1" << "\\\\.\\COM1";
    QTest::newRow("past COM9") << "COM12" << "\\\\.\\COM12";
    QTest::newRow("given in full") << "\\\\.\\COM5" << "\\\\.\\COM5";
    QTest::newRow("given in full with slashes") << "//./COM5" << "//./COM5";
}

void test_win32_serial_port::device_paths()
{
    QFETCH(QString, device);
    QTEST(win32_device_path(device), "path");
}

QTEST_GUILESS_MAIN(test_win32_serial_port)
#include "test_win32_serial_port.moc"
