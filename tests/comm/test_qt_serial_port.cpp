// SPDX-License-Identifier: GPL-3.0-or-later
// The QSerialPort wrapper on a real pseudo terminal.
#include "comm/port/qt_serial_port.h"
#include "comm/serial_link.h"

#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace {

// The other end of the line: the pty's master side.
class pty_pair {
public:
    pty_pair()
    {
        char name[256] = {};
        int slave = -1;
        if (openpty(&master_, &slave, name, nullptr, nullptr) != 0)
            return;
        ::close(slave); // the port under test opens the slave by its path
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        path_ = QString::fromLocal8Bit(name);
    }
    ~pty_pair() { hang_up(); }
    pty_pair(const pty_pair&) = delete;
    pty_pair& operator=(const pty_pair&) = delete;

    bool ok() const { return master_ >= 0 && !path_.isEmpty(); }
    QString path() const { return path_; }

    bool send(const QByteArray& bytes) const
    {
        return ::write(master_, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    }
    // Everything the port wrote so far, collected across calls.
    QByteArray received()
    {
        char chunk[512];
        for (;;) {
            const ssize_t n = ::read(master_, chunk, sizeof chunk);
            if (n <= 0)
                break;
            received_.append(chunk, n);
        }
        return received_;
    }
    void hang_up()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    QString path_;
    QByteArray received_;
};

} // namespace

class test_qt_serial_port : public QObject {
    Q_OBJECT
private slots:
    void opens_the_resolved_device();
    void malformed_settings_keep_it_closed();
    void absent_device_does_not_open();
    void line_control_refusal_does_not_stop_writing();
    void bytes_both_ways();
    void held_input_wakes_nothing_and_waits_to_be_asked_data();
    void held_input_wakes_nothing_and_waits_to_be_asked();
    void vanished_other_end_closes_once_and_reopens_later();
    void port_held_by_another_program_is_busy();
    void absent_device_is_not_found();
    void open_errors_are_classified_data();
    void open_errors_are_classified();
};

void test_qt_serial_port::opens_the_resolved_device()
{
    pty_pair pty;
    QVERIFY(pty.ok());
    int asked = -1;
    qt_serial_port port([&](int number) {
        asked = number;
        return pty.path();
    });
    QVERIFY(serial_open_port(port, 3, QStringLiteral("4800,e,8,1")));
    QCOMPARE(asked, 3);
    QCOMPARE(port.device_name(), pty.path());
    // The name is the one resolved at the open, not looked up again for every frame.
    asked = -1;
    QCOMPARE(port.device_name(), pty.path());
    QCOMPARE(asked, -1);
    QVERIFY(port.is_open());
    port.close();
    QVERIFY(!port.is_open());
}

void test_qt_serial_port::malformed_settings_keep_it_closed()
{
    pty_pair pty;
    QVERIFY(pty.ok());
    qt_serial_port port([&](int) { return pty.path(); });
    QVERIFY(serial_open_port(port, 1, QStringLiteral("4800,e,8,1")));
    QVERIFY(!serial_open_port(port, 1, QStringLiteral("4800,e,8")));
    QVERIFY(!port.is_open());
    QVERIFY(!port.open()); // still refused until valid settings are given
    QVERIFY(serial_open_port(port, 1, QStringLiteral("9600,n,8,1")));
}

void test_qt_serial_port::absent_device_does_not_open()
{
    qt_serial_port port([](int) { return QStringLiteral("/dev/zarvik-no-such-device"); });
    QVERIFY(!serial_open_port(port, 1, QStringLiteral("4800,e,8,1")));
    QVERIFY(!port.is_open());
    QVERIFY(!port.write(QByteArray("x")));
}

void test_qt_serial_port::line_control_refusal_does_not_stop_writing()
{
    pty_pair pty;
    QVERIFY(pty.ok());
    qt_serial_port port([&](int) { return pty.path(); });
    serial_link_state state;
    const QByteArray frame = QByteArray::fromHex("002E03EAE7");
    // serial_send_frame sets RTS and DTR, which a pty cannot do.
    QVERIFY(serial_send_frame(port, state, frame, 40, 1, QStringLiteral("4800,e,8,1")));
    QVERIFY(port.is_open());
    // The frame reached every segment: the traffic view cannot say which address it was for.
    QVERIFY(!port.selects_segments());
    port.set_dtr(true);
    port.set_rts(true);
    QVERIFY(port.write(frame));
    QTRY_COMPARE_WITH_TIMEOUT(pty.received(), frame + frame, 10000);
    QVERIFY(port.is_open());
}

void test_qt_serial_port::bytes_both_ways()
{
    pty_pair pty;
    QVERIFY(pty.ok());
    qt_serial_port port([&](int) { return pty.path(); });
    QVERIFY(serial_open_port(port, 1, QStringLiteral("4800,e,8,1")));
    QSignalSpy arrived(&port, &serial_port::bytes_arrived);

    // Every byte value passes unaltered: no line-ending or control translation.
    QByteArray all_values;
    for (int i = 0; i < 256; ++i)
        all_values.append(static_cast<char>(i));
    QVERIFY(pty.send(all_values));
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT((got += port.read_waiting(), got.size() >= all_values.size()), 10000);
    QCOMPARE(got, all_values);
    QVERIFY(arrived.count() >= 1);
    QCOMPARE(port.bytes_waiting(), 0);

    QVERIFY(port.write(all_values));
    QTRY_COMPARE_WITH_TIMEOUT(pty.received(), all_values, 10000);
}

void test_qt_serial_port::held_input_wakes_nothing_and_waits_to_be_asked_data()
{
    QTest::addColumn<bool>("held_before_open");
    QTest::newRow("held before the port opens") << true;
    QTest::newRow("held while open") << false;
}

void test_qt_serial_port::held_input_wakes_nothing_and_waits_to_be_asked()
{
    QFETCH(bool, held_before_open);
    pty_pair pty;
    QVERIFY(pty.ok());
    qt_serial_port port([&](int) { return pty.path(); });
    if (held_before_open)
        port.hold_arrival_notice(true);
    QVERIFY(serial_open_port(port, 1, QStringLiteral("4800,e,8,1")));
    port.hold_arrival_notice(true);
    QSignalSpy arrived(&port, &serial_port::bytes_arrived);

    for (const QByteArray& reply : {QByteArray::fromHex("2E0AFE047F00002345"), QByteArray::fromHex("2E03EA")}) {
        QVERIFY(pty.send(reply));
        QTest::qWait(100); // time for the event loop to hear of it, were it told
        QCOMPARE(arrived.count(), 0);
        QCOMPARE(port.bytes_waiting(), reply.size());
        QCOMPARE(port.read_waiting(), reply);
        QCOMPARE(port.bytes_waiting(), 0);
    }

    // Let go, the port tells again.
    port.hold_arrival_notice(false);
    QVERIFY(pty.send(QByteArray("\x01", 1)));
    QVERIFY(arrived.wait(5000));
}

void test_qt_serial_port::vanished_other_end_closes_once_and_reopens_later()
{
    auto pty = std::make_unique<pty_pair>();
    QVERIFY(pty->ok());
    QString device = pty->path();
    qt_serial_port port([&](int) { return device; });
    QVERIFY(serial_open_port(port, 1, QStringLiteral("4800,e,8,1")));
    QSignalSpy arrived(&port, &serial_port::bytes_arrived);

    pty->hang_up();
    QTRY_VERIFY_WITH_TIMEOUT(!port.is_open(), 10000);
    // Closed, it stays quiet: no error storm keeps the event loop busy.
    QCoreApplication::processEvents();
    QVERIFY(!port.is_open());
    QCOMPARE(port.bytes_waiting(), 0);

    // The adapter is back (here: a new pty); the next request reopens it.
    pty = std::make_unique<pty_pair>();
    QVERIFY(pty->ok());
    device = pty->path();
    serial_link_state state;
    const QByteArray frame = QByteArray::fromHex("002E03EAE7");
    QVERIFY(serial_send_frame(port, state, frame, 5, 1, QStringLiteral("4800,e,8,1")));
    QVERIFY(port.is_open());
    QTRY_COMPARE_WITH_TIMEOUT(pty->received(), frame, 10000);
}

void test_qt_serial_port::port_held_by_another_program_is_busy()
{
    pty_pair pty;
    QVERIFY(pty.ok());
    // Another program (zarvik-logger, a terminal) has the device open.
    QSerialPort other(pty.path());
    QVERIFY(other.open(QIODevice::ReadWrite));

    qt_serial_port port([&](int) { return pty.path(); });
    QVERIFY(!serial_open_port(port, 1, QStringLiteral("4800,e,8,1")));
    QCOMPARE(port.open_failure(), port_failure::busy);
    QVERIFY(!port.error_text().isEmpty());

    other.close();
    QVERIFY(serial_open_port(port, 1, QStringLiteral("4800,e,8,1")));
    QCOMPARE(port.open_failure(), port_failure::none);
    QVERIFY(port.error_text().isEmpty());
}

void test_qt_serial_port::absent_device_is_not_found()
{
    qt_serial_port port([](int) { return QStringLiteral("/dev/zarvik-no-such-device"); });
    QVERIFY(!serial_open_port(port, 1, QStringLiteral("4800,e,8,1")));
    QCOMPARE(port.open_failure(), port_failure::not_found);
    QVERIFY(!port.error_text().isEmpty());
}

void test_qt_serial_port::open_errors_are_classified_data()
{
    QTest::addColumn<QSerialPort::SerialPortError>("error");
    QTest::addColumn<bool>("accessible");
    QTest::addColumn<port_failure>("expected");
    QTest::newRow("opened") << QSerialPort::NoError << true << port_failure::none;
    QTest::newRow("no such device") << QSerialPort::DeviceNotFoundError << false << port_failure::not_found;
    QTest::newRow("no rights") << QSerialPort::PermissionError << false << port_failure::permission;
    QTest::newRow("locked by another") << QSerialPort::PermissionError << true << port_failure::busy;
    QTest::newRow("not a tty") << QSerialPort::UnsupportedOperationError << true << port_failure::other;
    QTest::newRow("already open") << QSerialPort::OpenError << true << port_failure::other;
}

void test_qt_serial_port::open_errors_are_classified()
{
    QFETCH(QSerialPort::SerialPortError, error);
    QFETCH(bool, accessible);
    QFETCH(port_failure, expected);
    QCOMPARE(classify_open_error(error, accessible), expected);
}

QTEST_GUILESS_MAIN(test_qt_serial_port)
#include "test_qt_serial_port.moc"
