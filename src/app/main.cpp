#include "app/main_window.h"
#include "app/platform_qt.h"
#include "app/screenshot_tour.h"
#include "base/program_folders.h"
#include "base/program_version.h"
#include "base/system_clocks.h"
#include "comm/lan_protocol.h"
#include "comm/port/qt_udp_endpoint.h"
#include "comm/port/serial_device.h"
#include "comm/port/system_serial_port.h"
#include "demo_mode.h"
#include "demo_serial_port.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSettings>

#include <cstdio>
#include <memory>

namespace {

void name_the_program()
{
    QCoreApplication::setApplicationName(QStringLiteral("ZarvikReader"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tamsor"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZARVIK_PROGRAM_VERSION));
}

struct program_options {
    QCommandLineParser parser;
    const QCommandLineOption demo{QStringLiteral("demo"),
                                  QStringLiteral("Start with simulated meters: a serial bus on a pseudo-terminal as port 1 "
                                                 "and two LAN meters on loopback addresses, with settings of its own.")};
    const QCommandLineOption screenshots{
        QStringLiteral("screenshots"), QStringLiteral("With --demo: save a picture of each screen into <folder>, then quit."),
        QStringLiteral("folder")};
    // For the polling benchmark: the cost of the traffic view while it shows.
    QCommandLineOption show_traffic{QStringLiteral("show-traffic"), QStringLiteral("Open the traffic view at start.")};

    program_options()
    {
        parser.setApplicationDescription(
            QStringLiteral("Reads Zarvik three-phase power meters on a serial bus or the LAN."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(demo);
        parser.addOption(screenshots);
        show_traffic.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(show_traffic);
    }
};

// Options answered with text alone: they need no window system.
bool asks_for_text_only(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-h" || arg == "-?" || arg == "--help" || arg == "--help-all" || arg == "-v" || arg == "--version")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (asks_for_text_only(argc, argv)) {
        // Printed and ended before the platform plugin loads, so that it
        // works without a display.
        QCoreApplication text_only(argc, argv);
        name_the_program();
        program_options options;
        options.parser.process(text_only);
        return 0;
    }

    QApplication app(argc, argv);
    name_the_program();
    // One look on every desktop: the screens are laid out to fixed positions.
    QApplication::setStyle(QStringLiteral("Fusion"));

    program_options parsed;
    parsed.parser.process(app);
    const QCommandLineParser& options = parsed.parser;
    const QCommandLineOption& demo = parsed.demo;
    const QCommandLineOption& screenshots = parsed.screenshots;

    const program_folders folders = locate_program_folders(QCoreApplication::applicationDirPath());
    QSettings real_store(user_settings_file(), QSettings::IniFormat);

    platform_services platform;
    platform.program_folder = folders.shipped;
    platform.data_folder = folders.data;
    platform.user_data_folder = folders.user_data;
    platform.user_store = &real_store;
    platform.discovery_address =
        real_store.value(QStringLiteral("ZarvikReader/DiscoveryAddress"), QString::fromLatin1(lan_default_discovery_address))
            .toString();

    demo_environment demo_meters;
    QString reported_local_address;
    if (options.isSet(demo)) {
        QString error;
        if (!demo_meters.start(error)) {
            std::fprintf(stderr, "zarvik-reader: %s\n", qPrintable(error));
            return 1;
        }
        platform.data_folder = demo_meters.data_folder();
        platform.user_data_folder = demo_meters.data_folder();
        platform.user_store = demo_meters.user_store();
        platform.discovery_address = demo_environment::discovery_address();
        reported_local_address = demo_environment::local_address();
    }

    system_monotonic_clock monotonic;
    system_local_clock local;
    qt_message_box messages;
    qt_desktop_opener desktop;
    qt_file_dialogs dialogs;
    QSettings* store = platform.user_store;
    system_serial_port serial([store](int number) { return serial_device_for_port(number, store); });
    qt_udp_endpoint udp;
    if (!reported_local_address.isEmpty())
        udp.set_reported_local_address(reported_local_address);

    platform.monotonic = &monotonic;
    platform.local = &local;
    platform.messages = &messages;
    platform.desktop = &desktop;
    platform.dialogs = &dialogs;
    platform.serial = &serial;
    std::unique_ptr<demo_serial_port> demo_port;
    if (options.isSet(demo)) {
        demo_port = std::make_unique<demo_serial_port>(serial, *demo_meters.bus());
        platform.serial = demo_port.get();
    }
    platform.udp = &udp;

    Form_main_window window(platform);
    messages.set_parent(&window);
    QObject::connect(&window, &Form_main_window::program_ended, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.Form_Load();
    window.show();
    if (options.isSet(parsed.show_traffic))
        window.show_traffic_view();

    std::unique_ptr<screenshot_tour> tour;
    if (options.isSet(screenshots) && options.isSet(demo)) {
        tour = std::make_unique<screenshot_tour>(window, options.value(screenshots), 9000);
        QObject::connect(tour.get(), &screenshot_tour::finished, &app, &QCoreApplication::quit);
        tour->start();
    }
    return QApplication::exec();
}
