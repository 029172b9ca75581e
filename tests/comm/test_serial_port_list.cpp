// SPDX-License-Identifier: GPL-3.0-or-later
// The port list of the Device box: stable names from a folder of links.
#include "comm/port/serial_port_list.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Checks how serial ports are listed for the user: matching ports to lasting link names, then
// turning an entry into its shown text, its stored value and its details. The link tests build a
// small device folder in a temporary directory, so their result does not depend on the adapters
// plugged in. The text tests fill entries by hand and touch no files.
class test_serial_port_list : public QObject {
    Q_OBJECT
private slots:
    void stable_names_from_links();
    void missing_folder_gives_system_paths();
    void item_text_and_value_data();
    void item_text_and_value();
    void details_skip_what_the_system_does_not_say();
};

namespace {

// Creates an empty file at the path; QFile closes it when it goes out of scope. The folder must
// already exist, or the open fails and false is returned.
bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

void test_serial_port_list::stable_names_from_links()
{
#ifdef Q_OS_WIN
    // QSKIP leaves the test here, so the rest is compiled on Windows but not run.
    QSKIP("the links by adapter are Linux's (udev); Windows names its ports COMn");
#endif
    // Stands in for the device folder and is deleted with its contents when the test ends.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dev(root.path());
    QVERIFY(dev.mkpath(QStringLiteral("serial/by-id")));
    // Plain files serve as devices: the links only need something to point to.
    QVERIFY(touch(dev.filePath(QStringLiteral("ttyUSB0"))));
    QVERIFY(touch(dev.filePath(QStringLiteral("ttyUSB1"))));
    QVERIFY(touch(dev.filePath(QStringLiteral("ttyS0"))));
    const QString by_id = dev.filePath(QStringLiteral("serial/by-id"));
    const QString ftdi = by_id + QStringLiteral("/usb-FTDI_FT232R_USB_UART_A10K-if00-port0");
    const QString ch340 = by_id + QStringLiteral("/usb-1a86_USB_Serial-if00-port0");
    // Links as udev makes them: relative, two folders up.
    QVERIFY(QFile::link(QStringLiteral("../../ttyUSB0"), ftdi));
    QVERIFY(QFile::link(QStringLiteral("../../ttyUSB1"), ch340));
    // An adapter just unplugged leaves a dangling link for a moment.
    QVERIFY(QFile::link(QStringLiteral("../../ttyUSB7"), by_id + QStringLiteral("/usb-gone-port0")));

    // The fields are stable name, system path, description, maker and serial number. The stable
    // names start empty because filling them is what is being tested.
    std::vector<serial_port_item> ports{
        {QString(), dev.filePath(QStringLiteral("ttyS0")), QString(), QString(), QString()},
        {QString(), dev.filePath(QStringLiteral("ttyUSB0")), QStringLiteral("FT232R USB UART"),
         QStringLiteral("FTDI"), QStringLiteral("A10K")},
        {QString(), dev.filePath(QStringLiteral("ttyUSB1")), QStringLiteral("USB Serial"), QString(), QString()},
    };
    // Fills the entries in place by following each link to its target and comparing that with the
    // system path. From serial/by-id, ../../ttyUSB0 leads to ttyUSB0 in the root, so the second
    // entry gets that link. ttyS0 has no link and stays empty; the dangling link matches no entry.
    attach_stable_names(ports, by_id);
    QCOMPARE(ports[0].stable_name, QString());
    QCOMPARE(ports[1].stable_name, ftdi);
    QCOMPARE(ports[2].stable_name, ch340);
    // The value is the stable name where there is one and the system path otherwise.
    QCOMPARE(serial_port_item_value(ports[0]), dev.filePath(QStringLiteral("ttyS0")));
    QCOMPARE(serial_port_item_value(ports[1]), ftdi);
}

void test_serial_port_list::missing_folder_gives_system_paths()
{
    QTemporaryDir root;
    std::vector<serial_port_item> ports{{QString(), QStringLiteral("/dev/ttyS0"), QString(), QString(), QString()}};
    // Neither a folder that does not exist nor an empty path is an error: the names just stay
    // empty.
    attach_stable_names(ports, root.filePath(QStringLiteral("no-such-folder")));
    attach_stable_names(ports, QString());
    QCOMPARE(ports[0].stable_name, QString());
    // The real system's list never fails, whatever it finds.
    for (const serial_port_item& port : available_serial_ports(root.filePath(QStringLiteral("none"))))
        QVERIFY(!port.system_path.isEmpty());
}

// The text is the description, a dash and the system path; the value prefers the stable name. So
// the USB row shows /dev/ttyUSB0 but stores the by-id path. A description of blanks counts as none
// and leaves only the path, without a dash.
void test_serial_port_list::item_text_and_value_data()
{
    QTest::addColumn<QString>("stable");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");
    const QString by_id = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K-if00-port0");
    QTest::newRow("usb adapter") << by_id << "/dev/ttyUSB0" << "FT232R USB UART"
                                 << QStringLiteral("FT232R USB UART \u2014 /dev/ttyUSB0") << by_id;
    QTest::newRow("on-board port") << "" << "/dev/ttyS0" << "" << "/dev/ttyS0" << "/dev/ttyS0";
    QTest::newRow("blank description") << "" << "COM3" << "  " << "COM3" << "COM3";
    QTest::newRow("windows") << "" << "COM4" << "USB Serial Port" << QStringLiteral("USB Serial Port \u2014 COM4")
                             << "COM4";
}

void test_serial_port_list::item_text_and_value()
{
    QFETCH(QString, stable);
    QFETCH(QString, path);
    QFETCH(QString, description);
    const serial_port_item port{stable, path, description, QString(), QString()};
    // QTEST compares with the named column of the current row, so text and value need no QFETCH.
    QTEST(serial_port_item_text(port), "text");
    QTEST(serial_port_item_value(port), "value");
}

// Details go one to a line in a fixed order, and empty ones leave no blank line. The S/N label
// also disappears when there is no serial number, so the bare port gives its path alone.
void test_serial_port_list::details_skip_what_the_system_does_not_say()
{
    const serial_port_item full{QStringLiteral("/dev/serial/by-id/x"), QStringLiteral("/dev/ttyUSB0"),
                                QStringLiteral("FT232R USB UART"), QStringLiteral("FTDI"), QStringLiteral("A10K")};
    QCOMPARE(serial_port_item_details(full),
             QStringLiteral("FT232R USB UART\nFTDI\nS/N A10K\n/dev/serial/by-id/x\n/dev/ttyUSB0"));
    const serial_port_item bare{QString(), QStringLiteral("/dev/ttyS0"), QString(), QString(), QString()};
    QCOMPARE(serial_port_item_details(bare), QStringLiteral("/dev/ttyS0"));
}

// Listing ports and building strings need no window, so a main without a GUI application is
// enough.
QTEST_GUILESS_MAIN(test_serial_port_list)
#include "test_serial_port_list.moc"
