// SPDX-License-Identifier: GPL-3.0-or-later
// The QSerialPort wrapper on a real pseudo terminal: the cases every
// serial_port shares, then its own.
#include "comm/port/qt_serial_port.h"
#include "comm/port/serial_device.h"
#include "comm/serial_link.h"
#include "comm/serial_port_contract.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The other end of the line: the pty's master side.
class pty_pair {
public:
    // Opens both ends and keeps just the master. If openpty fails, path_ stays empty and ok() is
    // false, so the tests check ok() before they use the pair.
    pty_pair()
    {
        char name[256] = {};
        int slave = -1;
        if (openpty(&master_, &slave, name, nullptr, nullptr) != 0)
            return;
        ::close(slave); // the port under test opens the slave by its path
        // Reading an empty master in blocking mode would hang the test. With O_NONBLOCK the read
        // fails at once, and that ends the loop in received().
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        path_ = QString::fromLocal8Bit(name);
    }
    ~pty_pair() { hang_up(); }
    // A copy would hold the same descriptor and close it a second time, perhaps after the number
    // had gone to another file.
    pty_pair(const pty_pair&) = delete;
    pty_pair& operator=(const pty_pair&) = delete;

    bool ok() const { return master_ >= 0 && !path_.isEmpty(); }
    QString path() const { return path_; }

    // A partial write counts as failure; the remaining bytes are not retried.
    bool send(const QByteArray& bytes) const
    {
        return ::write(master_, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    }
    // Everything the port wrote so far, collected across calls.
    QByteArray received()
    {
        char chunk[512];
        // The loop stops on 0 as well as on -1, which covers no data yet, end of file and the
        // error Linux reports while the slave end is closed. Earlier bytes stay in received_, so a
        // test can poll this and compare the growing total.
        for (;;) {
            const ssize_t n = ::read(master_, chunk, sizeof chunk);
            if (n <= 0)
                break;
            received_.append(chunk, n);
        }
        return received_;
    }
    // Closing the master is what the port under test sees as a vanished adapter. Setting -1 makes
    // a second call, such as the destructor's, do nothing.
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

// The shared cases' line: a pty of its own for each port.
class pty_line final : public port_on_line {
public:
    pty_line()
        : port_([this](int number) { return device_for(number); })
    {
    }
    serial_port& port() override { return port_; }
    bool send(const QByteArray& bytes) override { return pty_.send(bytes); }
    QByteArray received() override { return pty_.received(); }
    QString device_for(int number) const override
    {
        if (number == 1 && !absent_)
            return pty_.path();
        return QStringLiteral("/dev/zarvik-no-such-device-%1").arg(number);
    }
    void set_device_absent(bool absent) override { absent_ = absent; }

private:
    pty_pair pty_;
    bool absent_ = false;
    qt_serial_port port_; // closed before its pty goes
};

class pty_rig final : public serial_port_rig {
public:
    std::unique_ptr<port_on_line> make_line() override { return std::make_unique<pty_line>(); }
    // A pty has no modem lines.
    line_control lines() const override { return line_control::absent; }
};

} // namespace

// The shared cases on the rig, and the port's own.
class test_qt_serial_port : public serial_port_contract {
    Q_OBJECT
public:
    using serial_port_contract::serial_port_contract;

private slots:
    void opens_the_resolved_device();
    void vanished_other_end_closes_once_and_reopens_later();
    void port_held_by_another_program_is_busy();
    void open_errors_are_classified_data();
    void open_errors_are_classified();
    void a_port_left_by_a_killed_program_opens_data();
    void a_port_left_by_a_killed_program_opens();
    void what_is_no_serial_device();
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
}

void test_qt_serial_port::vanished_other_end_closes_once_and_reopens_later()
{
    auto pty = std::make_unique<pty_pair>();
    QVERIFY(pty->ok());
    QString device = pty->path();
    // device is captured by reference, so the resolver returns the new path once the test changes
    // it.
    qt_serial_port port([&](int) { return device; });
    QVERIFY(serial_open_port(port, 1, QStringLiteral("4800,e,8,1")));
    QSignalSpy arrived(&port, &serial_port::bytes_arrived);

    pty->hang_up();
    // The port learns of the hang-up from the event loop, not from a call, so the test has to wait
    // with events running.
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
    // Nothing opens the port beforehand: serial_send_frame must find it closed, open it through
    // the resolver with the new path, and then send the frame.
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
    // QSerialPort claims a device exclusively while it is open, which is what makes the second
    // open fail although the path exists and is accessible.
    QVERIFY(other.open(QIODevice::ReadWrite));

    qt_serial_port port([&](int) { return pty.path(); });
    QVERIFY(!serial_open_port(port, 1, QStringLiteral("4800,e,8,1")));
    QCOMPARE(port.open_failure(), port_failure::busy);
    QVERIFY(!port.error_text().isEmpty());

    other.close();
    QVERIFY(serial_open_port(port, 1, QStringLiteral("4800,e,8,1")));
    // Success must clear the earlier failure and its text, or a caller would go on reporting a
    // busy port.
    QCOMPARE(port.open_failure(), port_failure::none);
    QVERIFY(port.error_text().isEmpty());
}

// Qt reports PermissionError both for missing rights and for a device locked by another program.
// The accessible flag separates them: false gives permission, true gives busy. Errors without a
// class of their own end up as other.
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

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    pty_rig rig;
    test_qt_serial_port test(rig);
    return QTest::qExec(&test, argc, argv);
}
#include "test_qt_serial_port.moc"
void test_qt_serial_port::what_is_no_serial_device()
{
    pty_pair pty;
    QVERIFY(pty.ok());
    QCOMPARE(not_a_serial_device(pty.path()), QString());
    QCOMPARE(not_a_serial_device(QStringLiteral("/etc/passwd")), QStringLiteral("a regular file"));
    QCOMPARE(not_a_serial_device(QStringLiteral("/dev/null")), QStringLiteral("not a terminal device"));
    QCOMPARE(not_a_serial_device(QStringLiteral("/tmp")), QStringLiteral("a folder"));
    // Not there: an adapter unplugged may come back, so it is not ruled out.
    QCOMPARE(not_a_serial_device(QStringLiteral("/dev/zarvik-no-such-device")), QString());
}

void test_qt_serial_port::a_port_left_by_a_killed_program_opens_data()
{
    // How the tty was left: what a killed logger leaves ("4800 clocal
    // ignpar min 0", raw), what stty sane leaves (cooked, echo), and a
    // program that left it at 115200 with two stop bits and odd parity.
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("line_settings");
    QTest::newRow("a killed logger") << QStringLiteral("killed") << QStringLiteral("4800,e,8,1");
    QTest::newRow("stty sane") << QStringLiteral("sane") << QStringLiteral("4800,e,8,1");
    QTest::newRow("another program") << QStringLiteral("other") << QStringLiteral("9600,n,8,1");
}

void test_qt_serial_port::a_port_left_by_a_killed_program_opens()
{
    QFETCH(QString, left);
    QFETCH(QString, line_settings);
    pty_pair pty;
    QVERIFY(pty.ok());
    {
        // The settings stay with the pty while its master is open (as
        // behind socat or ser2net) after the program that set them is gone.
        const int fd = ::open(QFile::encodeName(pty.path()).constData(), O_RDWR | O_NOCTTY);
        QVERIFY(fd >= 0);
        termios t{};
        QCOMPARE(tcgetattr(fd, &t), 0);
        if (left == QLatin1String("killed")) {
            cfmakeraw(&t);
            t.c_cflag |= CLOCAL | CREAD;
            t.c_iflag |= IGNPAR;
            t.c_cc[VMIN] = 0;
            t.c_cc[VTIME] = 0;
            cfsetispeed(&t, B4800);
            cfsetospeed(&t, B4800);
        } else if (left == QLatin1String("sane")) {
            t.c_lflag |= ICANON | ECHO | ECHOE | ISIG | IEXTEN;
            t.c_iflag |= ICRNL | IXON | BRKINT;
            t.c_oflag |= OPOST | ONLCR;
            t.c_cflag &= ~CLOCAL;
            cfsetispeed(&t, B38400);
            cfsetospeed(&t, B38400);
        } else {
            cfmakeraw(&t);
            t.c_cflag |= CSTOPB | PARENB | PARODD | CRTSCTS;
            t.c_iflag |= IXON | IXOFF;
            t.c_cc[VMIN] = 5;
            t.c_cc[VTIME] = 10;
            cfsetispeed(&t, B115200);
            cfsetospeed(&t, B115200);
        }
        QCOMPARE(tcsetattr(fd, TCSANOW, &t), 0);
        ::close(fd);
    }
    qt_serial_port port([&](int) { return pty.path(); });
    QVERIFY(port.set_line_settings(line_settings));
    port.set_port_number(1);
    for (int attempt = 0; attempt < 3; ++attempt) {
        QVERIFY2(port.open(), qPrintable(port.error_text()));
        // Raw: a byte goes through as it is, and nothing is echoed back.
        QVERIFY(port.write(QByteArray("\r\x03\n", 3)));
        QTRY_COMPARE(pty.received().right(3), QByteArray("\r\x03\n", 3));
        QVERIFY(pty.send(QByteArray("\r\x11\x13", 3)));
        QTRY_COMPARE(port.bytes_waiting(), qint64(3));
        QCOMPARE(port.read_waiting(), QByteArray("\r\x11\x13", 3));
        port.close();
    }
}


