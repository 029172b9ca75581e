// SPDX-License-Identifier: GPL-3.0-or-later
// The Device box of the communication screen: the listed ports and the typed text.
#include "display/comm_settings_screen.h"

#include <QAbstractItemView>
#include <QSignalSpy>
#include <QTest>

class test_comm_settings_screen : public QObject {
    Q_OBJECT
private slots:
    void lists_ports_while_shown();
    void refresh_keeps_the_text_being_typed();
    void choosing_a_port_gives_its_stable_name();
    void typed_path_is_taken_as_it_stands();
};

namespace {

// One adapter with a by-id name and a description, and one port with nothing but its device path.
// They cover both labels: description with path, and path alone.
const serial_port_item ftdi{QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K-if00-port0"),
                            QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FT232R USB UART"),
                            QStringLiteral("FTDI"), QStringLiteral("A10K")};
const serial_port_item onboard{QString(), QStringLiteral("/dev/ttyS0"), QString(), QString(), QString()};

// The labels as the user sees them, in list order.
QStringList items(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

} // namespace

void test_comm_settings_screen::lists_ports_while_shown()
{
    QWidget window;
    // The window is the parent and deletes the screen.
    auto* screen = new comm_settings_screen(&window);
    std::vector<serial_port_item> plugged{onboard};
    // The lister refers to the local list, so changing plugged later acts as plugging or
    // unplugging an adapter.
    screen->set_port_lister([&] { return plugged; });
    window.show();
    QVERIFY(screen->port_list_timer->isActive());
    // Filled on showing, without waiting for the first tick.
    QCOMPARE(items(screen->Text_comm_device), QStringList{QStringLiteral("/dev/ttyS0")});

    // An adapter is plugged in: it appears at the next tick, within 2 s.
    plugged.push_back(ftdi);
    QVERIFY(screen->port_list_timer->interval() <= 2000);
    // Half a second more than the longest interval allowed above, for a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(screen->Text_comm_device->count(), 2, 2500);
    QCOMPARE(items(screen->Text_comm_device).last(), QStringLiteral("FT232R USB UART \u2014 /dev/ttyUSB0"));

    // Hidden, the screen asks the system nothing.
    screen->hide();
    QVERIFY(!screen->port_list_timer->isActive());
}

void test_comm_settings_screen::refresh_keeps_the_text_being_typed()
{
    QWidget window;
    auto* screen = new comm_settings_screen(&window);
    std::vector<serial_port_item> plugged{onboard};
    screen->set_port_lister([&] { return plugged; });
    window.show();
    screen->show_device(QStringLiteral("/dev/ttyS0"));

    QSignalSpy edited(screen, &comm_settings_screen::device_edited);
    QLineEdit* edit = screen->Text_comm_device->lineEdit();
    edit->setFocus();
    // The typing replaces the device shown instead of adding to it.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("/dev/ttyAC"));
    // The new adapter goes in front, so the port that was shown moves from row 0 to row 1: a
    // refresh that followed the row would change the text.
    plugged = {ftdi, onboard};
    screen->refresh_port_list();
    QCOMPARE(screen->Text_comm_device->count(), 2);
    QCOMPARE(edit->text(), QStringLiteral("/dev/ttyAC"));
    // The end of the ten characters typed. Had the refresh moved the cursor, the next keys would
    // land elsewhere and not complete /dev/ttyACM0.
    QCOMPARE(edit->cursorPosition(), 10);
    QTest::keyClicks(edit, QStringLiteral("M0"));
    QCOMPARE(edit->text(), QStringLiteral("/dev/ttyACM0"));
    QCOMPARE(edited.count(), 0); // nothing is in force before the typing ends

    // Unplugged: the list shrinks, the text stays.
    plugged = {};
    // Even an empty list must not clear the edit field.
    screen->refresh_port_list();
    QCOMPARE(screen->Text_comm_device->count(), 0);
    QCOMPARE(edit->text(), QStringLiteral("/dev/ttyACM0"));
}

void test_comm_settings_screen::choosing_a_port_gives_its_stable_name()
{
    QWidget window;
    auto* screen = new comm_settings_screen(&window);
    screen->set_port_lister([] { return std::vector<serial_port_item>{onboard, ftdi}; });
    window.show();
    QSignalSpy edited(screen, &comm_settings_screen::device_edited);
    // Emitted by hand in place of a user's choice, since setting the index from code does not
    // raise activated. Row 1 is the adapter.
    emit screen->Text_comm_device->activated(1);
    QCOMPARE(edited.count(), 1);
    // The by-id name, neither the label in the list nor /dev/ttyUSB0.
    QCOMPARE(screen->device_text(), ftdi.stable_name);
    QCOMPARE(screen->Text_comm_device->toolTip(), QStringLiteral("The serial device this port number stands for"));
    // The serial number is not part of the label, so the row's tooltip has to tell it.
    QVERIFY(screen->Text_comm_device->itemData(1, Qt::ToolTipRole).toString().contains(QStringLiteral("A10K")));
}

void test_comm_settings_screen::typed_path_is_taken_as_it_stands()
{
    QWidget window;
    auto* screen = new comm_settings_screen(&window);
    screen->set_port_lister([] { return std::vector<serial_port_item>{onboard}; });
    window.show();
    QSignalSpy edited(screen, &comm_settings_screen::device_edited);
    QLineEdit* edit = screen->Text_comm_device->lineEdit();
    edit->setFocus();
    edit->selectAll();
    // The blanks around the path are typed on purpose: they are cut off, while the path is kept
    // although no listed port has it.
    QTest::keyClicks(edit, QStringLiteral(" /dev/pts/7 "));
    QTest::keyClick(edit, Qt::Key_Return);
    // At least one, because the case does not fix how many signals ending the edit may raise.
    QVERIFY(edited.count() >= 1);
    QCOMPARE(screen->device_text(), QStringLiteral("/dev/pts/7"));
    QCOMPARE(screen->Text_comm_device->count(), 1); // not added to the list
}

QTEST_MAIN(test_comm_settings_screen)
#include "test_comm_settings_screen.moc"
