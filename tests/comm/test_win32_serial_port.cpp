// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 serial port on a real line: two COM ports that are the two ends
// of one (under Wine: scripts/test-windows.sh maps them to a pair of linked
// pseudo-terminals and names them in ZARVIK_TEST_COM_PAIR, e.g. "COM3,COM4").
// The cases every serial_port shares, then its own. Without the pair only
// the cases that need no line run.
// Not here: a line whose other end goes away, which nothing inside Wine can
// take away from a test.
#include "base/wine.h"
#include "comm/port/line_settings.h"
#include "comm/port/win32_serial_port.h"
#include "comm/serial_link.h"
#include "comm/serial_port_contract.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

// The two COM ports of one line, as the test script names them; empty
// without a line.
struct com_pair {
    QString near_end; // the port under test
    QString far_end;  // the other end
};

com_pair com_pair_from_environment()
{
    const QStringList pair = qEnvironmentVariable("ZARVIK_TEST_COM_PAIR").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (pair.size() != 2)
        return {};
    return {pair[0], pair[1]};
}

// The other end of the line, read as the meters would.
class line_end {
public:
    explicit line_end(const QString& device)
        : port_([device](int) { return device; })
    {
    }
    bool open() { return serial_open_port(port_, 1, default_line_settings_text); }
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

// The shared cases' line: the near COM port, its other end open on the far one.
class com_line final : public port_on_line {
public:
    explicit com_line(const com_pair& pair)
        : near_(pair.near_end)
        , other_end_(pair.far_end)
        , port_([this](int number) { return device_for(number); })
    {
        if (!pair.far_end.isEmpty())
            other_end_.open();
    }

    serial_port& port() override { return port_; }
    bool send(const QByteArray& bytes) override { return other_end_.send(bytes); }
    QByteArray received() override { return other_end_.received(); }
    QString device_for(int number) const override
    {
        if (number == 1 && !absent_)
            return near_;
        return QStringLiteral("COM%1").arg(230 + number); // a COM port the computer has not
    }
    void set_device_absent(bool absent) override { absent_ = absent; }

private:
    QString near_;
    line_end other_end_;
    bool absent_ = false;
    win32_serial_port port_; // closed before its other end
};

class com_rig final : public serial_port_rig {
public:
    com_rig()
        : pair_(com_pair_from_environment())
    {
    }
    QString no_line_reason() const override
    {
        if (pair_.near_end.isEmpty())
            return QStringLiteral("needs two COM ports on one line (ZARVIK_TEST_COM_PAIR, set by scripts/test-windows.sh)");
        return {};
    }
    std::unique_ptr<port_on_line> make_line() override { return std::make_unique<com_line>(pair_); }
    // Wine's COM ports here are pseudo-terminals, which have no modem lines;
    // a real Windows line may have them or not.
    line_control lines() const override { return running_under_wine() ? line_control::absent : line_control::unknown; }

private:
    com_pair pair_;
};

} // namespace

// The shared cases on the rig, and the port's own.
class test_win32_serial_port : public serial_port_contract {
    Q_OBJECT
public:
    using serial_port_contract::serial_port_contract;

private slots:
    void initTestCase();
    void opens_the_resolved_device();
    void no_device_for_the_number_is_not_found();
    void port_held_by_another_program_is_busy();
    void open_errors_are_classified_data();
    void open_errors_are_classified();
    void device_paths_data();
    void device_paths();

private:
    bool have_line() const { return !near_.isEmpty(); }
    QString near_; // the port under test
};

void test_win32_serial_port::initTestCase()
{
    near_ = com_pair_from_environment().near_end;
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
    QVERIFY(serial_open_port(port, 3, default_line_settings_text));
    QVERIFY(!asked.isEmpty() && asked.back() == 3);
    // The name is the one resolved at the open, not looked up again for every frame.
    const qsizetype lookups = asked.size();
    QCOMPARE(port.device_name(), near_);
    QCOMPARE(asked.size(), lookups);
}

void test_win32_serial_port::no_device_for_the_number_is_not_found()
{
    win32_serial_port port([](int) { return QString(); });
    QVERIFY(!serial_open_port(port, 1, default_line_settings_text));
    QVERIFY(!port.is_open());
    QCOMPARE(port.open_failure(), port_failure::not_found);
    // Nothing was tried, so the system has no words for it.
    QVERIFY(port.error_text().isEmpty());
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
    QVERIFY(serial_open_port(*other, 1, default_line_settings_text));

    win32_serial_port port([&](int) { return near_; });
    QVERIFY(!serial_open_port(port, 1, default_line_settings_text));
    QCOMPARE(port.open_failure(), port_failure::busy);
    QVERIFY(!port.error_text().isEmpty());

    other.reset();
    QVERIFY(serial_open_port(port, 1, default_line_settings_text));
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

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    com_rig rig;
    test_win32_serial_port test(rig);
    return QTest::qExec(&test, argc, argv);
}
#include "test_win32_serial_port.moc"
