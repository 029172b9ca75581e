// SPDX-License-Identifier: GPL-3.0-or-later
// Texts that pick and configure the serial port.
#include "comm/port/line_settings.h"
#include "comm/port/serial_device.h"
#include "comm/port_number_text.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Checks the texts behind a serial port: the line settings as "baud,parity,data bits,stop bits",
// the port number, and the device name that a number stands for. The parsers are fed from data
// tables, QTest running a test once for each row of the slot with the same name plus _data.
// Refused line settings give an empty result, a refused port number gives 0. Device names come
// from a settings store if it has an entry, otherwise from the platform's default. The enums are
// declared as metatypes so that table columns can hold them.
Q_DECLARE_METATYPE(serial_parity)
Q_DECLARE_METATYPE(serial_stop_bits)

class test_port_settings : public QObject {
    Q_OBJECT
private slots:
    void line_settings_accepted_data();
    void line_settings_accepted();
    void line_settings_refused_data();
    void line_settings_refused();

    void port_number_text_data();
    void port_number_text();

    void device_defaults_by_platform();
    void device_from_user_store();
};

void test_port_settings::line_settings_accepted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("baud");
    QTest::addColumn<serial_parity>("parity");
    QTest::addColumn<int>("data_bits");
    QTest::addColumn<serial_stop_bits>("stop_bits");
    QTest::newRow("default") << "4800,e,8,1" << 4800 << serial_parity::even << 8 << serial_stop_bits::one;
    QTest::newRow("upper case, blanks") << " 9600 , N , 7 , 2 " << 9600 << serial_parity::none << 7
                                        << serial_stop_bits::two;
    QTest::newRow("odd, 1.5 stop") << "1200,o,5,1.5" << 1200 << serial_parity::odd << 5
                                   << serial_stop_bits::one_and_half;
    QTest::newRow("mark") << "19200,M,6,1" << 19200 << serial_parity::mark << 6 << serial_stop_bits::one;
    // The tab is dropped like a blank, and the letter s after it is what selects space parity.
    QTest::newRow("space, tab") << "115200,\ts,8,1" << 115200 << serial_parity::space << 8
                                << serial_stop_bits::one;
}

void test_port_settings::line_settings_accepted()
{
    QFETCH(QString, text);
    QFETCH(int, baud);
    QFETCH(serial_parity, parity);
    QFETCH(int, data_bits);
    QFETCH(serial_stop_bits, stop_bits);
    const auto settings = parse_line_settings(text);
    // QVERIFY leaves the test on failure, so the lines below never dereference an empty result.
    QVERIFY(settings);
    QCOMPARE(settings->baud_rate, baud);
    QCOMPARE(settings->parity, parity);
    QCOMPARE(settings->data_bits, data_bits);
    QCOMPARE(settings->stop_bits, stop_bits);
}

void test_port_settings::line_settings_refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("three items") << "4800,e,8";
    QTest::newRow("five items") << "4800,e,8,1,0";
    QTest::newRow("baud 0") << "0,e,8,1";
    QTest::newRow("negative baud") << "-4800,e,8,1";
    QTest::newRow("baud with fraction") << "4800.5,e,8,1";
    // Well formed, but beyond the 2147483647 that a 32-bit int can hold.
    QTest::newRow("baud too large") << "99999999999,e,8,1";
    QTest::newRow("parity word") << "4800,even,8,1";
    QTest::newRow("parity x") << "4800,x,8,1";
    QTest::newRow("4 data bits") << "4800,e,4,1";
    QTest::newRow("9 data bits") << "4800,e,9,1";
    QTest::newRow("stop 3") << "4800,e,8,3";
    // Equal to 1 as a number and still refused: stop bits are accepted by their spelling, not by
    // their value.
    QTest::newRow("stop 1.0") << "4800,e,8,1.0";
    // The empty parity still counts as an item, so there are four and it is the blank itself that
    // is refused.
    QTest::newRow("blank item") << "4800,,8,1";
}

void test_port_settings::line_settings_refused()
{
    QFETCH(QString, text);
    QVERIFY(!parse_line_settings(text));
}

void test_port_settings::port_number_text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::newRow("1") << "1" << 1;
    QTest::newRow("blanks") << " 7 " << 7;
    // The text is read as a real number and its fraction cut off, which is also why 1e1 below
    // gives 10 and 0.9 gives 0.
    QTest::newRow("fraction rounds down") << "2.7" << 2;
    QTest::newRow("exponent") << "1e1" << 10;
    QTest::newRow("largest") << "32767" << 32767;
    // One past the largest signed 16-bit number. It gives 0, as any refused text does, and does
    // not wrap to a negative port.
    QTest::newRow("too large") << "32768" << 0;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("below one") << "0.9" << 0;
    QTest::newRow("negative") << "-3" << 0;
    QTest::newRow("not a number") << "COM1" << 0;
    QTest::newRow("empty") << "" << 0;
}

void test_port_settings::port_number_text()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QCOMPARE(int(parse_port_number_text(text)), number);
}

void test_port_settings::device_defaults_by_platform()
{
#ifdef Q_OS_WIN
    QCOMPARE(serial_device_for_port(1, nullptr), QStringLiteral("COM1"));
    QCOMPARE(serial_device_for_port(7, nullptr), QStringLiteral("COM7"));
#else
    // Linux counts these devices from 0 and port numbers start at 1, so port 7 is ttyS6.
    QCOMPARE(serial_device_for_port(1, nullptr), QStringLiteral("/dev/ttyS0"));
    QCOMPARE(serial_device_for_port(7, nullptr), QStringLiteral("/dev/ttyS6"));
#endif
    // Port 0 means no port: the name is empty on each platform, not one made up from the number.
    QCOMPARE(serial_device_for_port(0, nullptr), QString());
}

void test_port_settings::device_from_user_store()
{
    // Declared before the store, so it is destroyed after it: the store can still write its file
    // before the folder is removed. The user's own settings are not touched.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QSettings store(dir.filePath(QStringLiteral("user.conf")), QSettings::IniFormat);
    set_serial_device_for_port(2, QStringLiteral("/dev/ttyUSB0"), &store);
    // Read past the helper functions to pin the key itself, since entries already saved are found
    // by it.
    QCOMPARE(store.value(QStringLiteral("SerialPorts/2")).toString(), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(serial_device_for_port(2, &store), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(serial_device_for_port(3, &store), default_serial_device(3));

    // Written directly, because the setter removes an entry when given an empty name, as shown
    // below.
    store.setValue(QStringLiteral("SerialPorts/3"), QString());
    QCOMPARE(serial_device_for_port(3, &store), default_serial_device(3)); // empty entry: default

    // An empty name takes the entry out, so port 2 falls back to the platform's default.
    set_serial_device_for_port(2, QString(), &store);
    QVERIFY(!store.contains(QStringLiteral("SerialPorts/2")));
    QCOMPARE(serial_device_for_port(2, &store), default_serial_device(2));
}

QTEST_GUILESS_MAIN(test_port_settings)
#include "test_port_settings.moc"
