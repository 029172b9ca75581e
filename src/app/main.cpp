#include "app/main_window.h"
#include "app/platform_qt.h"
#include "base/system_clocks.h"
#include "comm/port/qt_serial_port.h"
#include "comm/port/qt_udp_endpoint.h"
#include "comm/port/serial_device.h"

#include <QApplication>
#include <QSettings>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // One look on every desktop: the screens are laid out to fixed positions.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setApplicationName(QStringLiteral("ZarvikReader"));
    QApplication::setOrganizationName(QStringLiteral("Tamsor"));

    QSettings user_store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tamsor"),
                         QStringLiteral("ZarvikReader"));
    system_monotonic_clock monotonic;
    system_local_clock local;
    qt_message_box messages;
    qt_desktop_opener desktop;
    qt_file_dialogs dialogs;
    qt_serial_port serial([&user_store](int number) { return serial_device_for_port(number, &user_store); });
    qt_udp_endpoint udp;

    platform_services platform;
    platform.monotonic = &monotonic;
    platform.local = &local;
    platform.messages = &messages;
    platform.desktop = &desktop;
    platform.dialogs = &dialogs;
    platform.user_store = &user_store;
    platform.serial = &serial;
    platform.udp = &udp;
    platform.program_folder = QCoreApplication::applicationDirPath();
    platform.data_folder = platform.program_folder;
    platform.discovery_address = user_store.value(QStringLiteral("ZarvikReader/DiscoveryAddress"),
                                                  QStringLiteral("255.255.255.255")).toString();

    Form_main_window window(platform);
    messages.set_parent(&window);
    QObject::connect(&window, &Form_main_window::program_ended, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.Form_Load();
    window.show();
    return QApplication::exec();
}
