// SPDX-License-Identifier: GPL-3.0-or-later
// The reader ended by SIGTERM or SIGHUP, as a shut-down or a lost session
// ends it: like Exit, it writes meters.txt and closes its port.
#include "e2e/reader_copy.h"
#include "sim_serial_bus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

// Runs the reader against a simulated serial bus, once for each of two signals, and compares the
// device's line settings and the copy's meters.txt from before the start with what the ended
// process leaves. The simulator answers from this process's event loop, so the waits for polling
// and for the end spin that loop. The signal goes out only after two answered requests.
class test_reader_signals : public QObject {
    Q_OBJECT
private slots:
    void ends_as_exit_does_data();
    void ends_as_exit_does();
};

namespace {

// The line settings a program leaves on the device.
std::optional<termios> line_settings_of(const QString& device)
{
    // O_NOCTTY keeps the device from becoming this test's controlling terminal, and O_NONBLOCK
    // keeps open() from waiting for a carrier.
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    termios settings{};
    const bool read = ::tcgetattr(fd, &settings) == 0;
    ::close(fd);
    return read ? std::optional<termios>(settings) : std::nullopt;
}

bool same_line_settings(const termios& a, const termios& b)
{
    // The control characters (c_cc) are not compared.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag
        && cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

} // namespace

void test_reader_signals::ends_as_exit_does_data()
{
    QTest::addColumn<int>("signal_number");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void test_reader_signals::ends_as_exit_does()
{
    QFETCH(int, signal_number);
    sim_serial_bus bus;
    QVERIFY2(bus.start(), qPrintable(bus.error_string()));
    int requests = 0;
    connect(&bus, &sim_serial_bus::request_answered, this, [&requests] { ++requests; });
    // Taken before the reader starts, which sets the line for its meter.
    const auto before = line_settings_of(bus.device_path());
    QVERIFY(before);

    reader_copy copy;
    QVERIFY(copy.make());
    const QByteArray stored = copy.poll_one_meter_on(bus.device_path());
    QVERIFY(!stored.isEmpty());
    const QString meters_txt = copy.path(QStringLiteral("meters.txt"));

    QProcess reader;
    copy.start(reader, {});
    QVERIFY(reader.waitForStarted(10000));
    // Polling, so that the port is open with the meter's line settings.
    QTRY_VERIFY_WITH_TIMEOUT(requests >= 2, 20000);
    // processId() is 0 once the process has ended, and kill() with pid 0 would signal the test's
    // own process group.
    QCOMPARE(reader.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(reader.processId()), signal_number);
    QTRY_VERIFY_WITH_TIMEOUT(reader.state() == QProcess::NotRunning, 10000);
    // A signal left to its default action would show here as CrashExit.
    QCOMPARE(reader.exitStatus(), QProcess::NormalExit);
    QCOMPARE(reader.exitCode(), 0);

    const QByteArray written = read_file(meters_txt);
    QVERIFY2(written != stored && written.contains("\r\n5,  0, 5-Zarvik-S1\r\n"), written.constData());
    const auto after = line_settings_of(bus.device_path());
    QVERIFY(after);
    QVERIFY(same_line_settings(*before, *after));
}

QTEST_GUILESS_MAIN(test_reader_signals)
#include "test_reader_signals.moc"
