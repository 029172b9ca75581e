// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/console_output.h"
#include "app/history_only.h"
#include "app/main_window.h"
#include "app/platform_qt.h"
#include "app/reader_hand_off.h"
#include "app/report_command.h"
#include "app/screenshot_tour.h"
#include "app/window_system_check.h"
#include "base/program_folders.h"
#include "base/program_version.h"
#include "base/stop_signals.h"
#include "base/system_clocks.h"
#include "base/wine.h"
#include "comm/lan_protocol.h"
#include "comm/port/qt_udp_endpoint.h"
#include "comm/port/serial_device.h"
#include "comm/port/system_serial_port.h"
#include "demo_mode.h"
#include "demo_serial_port.h"
#include "meters/settings_file.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSettings>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// Must run before the demo starts: its folder comes from QStandardPaths, which builds the path
// from these names. The parser's version output uses them too.
void name_the_program()
{
    QCoreApplication::setApplicationName(QStringLiteral("ZarvikReader"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tamsor"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZARVIK_PROGRAM_VERSION));
}

struct program_options {
    QCommandLineParser parser;
    const QCommandLineOption demo{QStringLiteral("demo"),
                                  QStringLiteral("Start with simulated meters: a serial bus as port 1 (on a "
                                                 "pseudo-terminal where the system has them) and two LAN meters on "
                                                 "loopback addresses, with settings of its own.")};
    const QCommandLineOption screenshots{
        QStringLiteral("screenshots"), QStringLiteral("With --demo: save a picture of each screen into <folder>, then quit."),
        QStringLiteral("folder")};
    // For the polling benchmark: the cost of the traffic view while it shows.
    QCommandLineOption show_traffic{QStringLiteral("show-traffic"), QStringLiteral("Open the traffic view at start.")};
    // For the polling benchmark: the cost of the site screen.
    QCommandLineOption show_site{QStringLiteral("show-site"), QStringLiteral("Open the site screen at start.")};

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
        show_site.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(show_site);
        add_report_options(parser);
        parser.addPositionalArgument(QStringLiteral("files"),
                                     QStringLiteral("CSV logs to open in the History window: in the reader already "
                                                    "running for this meter list, or in a History window alone."),
                                     QStringLiteral("[FILE.csv...]"));
    }

    // The files named, as absolute paths: the reader they go to may run in
    // another folder.
    QStringList files() const
    {
        QStringList absolute;
        for (const QString& file : parser.positionalArguments())
            absolute << QFileInfo(file).absoluteFilePath();
        return absolute;
    }
};

// Qt's own options, which QApplication takes out of the arguments before the
// program reads them.
bool has_qt_option(int argc, char* argv[])
{
    static const QSet<QByteArray> qt_options{
        "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowtitle",
        "qwindowicon", "reverse", "session", "style", "stylesheet", "widgetcount", "display", "geometry",
        "title", "name", "visual", "ncols", "cmap", "nograb", "dograb", "sync", "fn", "font", "bg",
        "background", "fg", "foreground", "btn", "button", "im", "inputstyle", "qmljsdebugger"};
    for (int i = 1; i < argc; ++i) {
        QByteArray arg(argv[i]);
        if (!arg.startsWith('-'))
            continue;
        while (arg.startsWith('-'))
            arg.remove(0, 1);
        const qsizetype value_at = arg.indexOf('=');
        if (qt_options.contains(value_at < 0 ? arg : arg.left(value_at)))
            return true;
    }
    return false;
}

// The screenshots are taken of the demo's meters only; files are opened
// with no meters at all.
bool refuses_options_together(const program_options& options)
{
    const char* refused = nullptr;
    if (options.parser.isSet(options.screenshots) && !options.parser.isSet(options.demo))
        refused = "--screenshots works only with --demo";
    else if (options.parser.isSet(options.demo) && !options.parser.positionalArguments().isEmpty())
        refused = "files to open do not go with --demo";
    if (!refused)
        return false;
    show_text_answer(QCoreApplication::applicationName() + QStringLiteral(": ") + QLatin1String(refused), true);
    return true;
}

QStringList arguments_of(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Help, the version, and options that are unknown or cannot go together are
// answered with text alone, before the window system is asked for: they work
// without a display. Nothing when the program may go on.
std::optional<int> answer_with_text_only(int argc, char* argv[])
{
    program_options options;
    const bool parsed = options.parser.parse(arguments_of(argc, argv));
    static const QStringList answered_by_text{QStringLiteral("h"), QStringLiteral("?"), QStringLiteral("help"),
                                              QStringLiteral("help-all"), QStringLiteral("v"), QStringLiteral("version")};
    const QStringList given = options.parser.optionNames();
    const bool asks_for_text = std::any_of(given.begin(), given.end(),
                                           [](const QString& name) { return answered_by_text.contains(name); });
    if (parsed && !asks_for_text) {
        if (refuses_options_together(options))
            return 1;
        return std::nullopt;
    }
    // The help names the program as it was started.
    QCoreApplication text_only(argc, argv);
    name_the_program();
    // --version names the command, as man pages and packages know it
    // (the settings keep the name above).
    QCoreApplication::setApplicationName(QStringLiteral("zarvik-reader"));
    // Answered here rather than by Qt, which on Windows shows a message box
    // to a program whose output goes to a pipe or a file unless the starting
    // program said so in a way Wine and some shells do not.
    const QString name = QCoreApplication::applicationName();
    if (!parsed) {
        show_text_answer(name + QStringLiteral(": ") + options.parser.errorText(), true);
        return 1;
    }
    if (given.contains(QStringLiteral("v")) || given.contains(QStringLiteral("version"))) {
        show_text_answer(name + QLatin1Char(' ') + QCoreApplication::applicationVersion(), false);
        return 0;
    }
    if (given.contains(QStringLiteral("help-all"))) {
        // The help with Qt's own options, which only Qt prints.
        options.parser.process(text_only);
        return 0;
    }
    show_text_answer(options.parser.helpText(), false);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    reach_starting_console();
    name_the_program();
    // With one of Qt's own options the window system is meant, and Qt reads it first.
    if (!has_qt_option(argc, argv)) {
        if (const auto status = answer_with_text_only(argc, argv))
            return *status;
    }
    if (const auto status = run_report_command(argc, argv))
        return *status;

    if (const QString missing = missing_window_system_text(argc, argv); !missing.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(missing));
        return 1;
    }
    QApplication app(argc, argv);
    name_the_program();
    // The Wayland app id: docks pair the window with its launcher by it.
    QGuiApplication::setDesktopFileName(QStringLiteral(ZARVIK_APP_ID));
    const wine_timer_thread_keeper wine_timers;
    // One look on every desktop: the screens are laid out to fixed positions.
    QApplication::setStyle(QStringLiteral("Fusion"));

    program_options parsed;
    parsed.parser.process(app);
    const QCommandLineParser& options = parsed.parser;
    const QCommandLineOption& demo = parsed.demo;
    const QCommandLineOption& screenshots = parsed.screenshots;
    if (refuses_options_together(parsed))
        return 1;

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

    // Files go to the reader already running for this meters.txt; without
    // one, the History window opens alone.
    const QString hand_off = hand_off_name(settings_file_in(platform.data_folder));
    if (const QStringList files = parsed.files(); !files.isEmpty()) {
        std::vector<hand_off_refusal> not_opened;
        const QStringList left = hand_files_over(hand_off, files, 3000, &not_opened);
        for (const hand_off_refusal& file : not_opened)
            std::fprintf(stderr, "zarvik-reader: %s was not opened: it %s\n",
                         qPrintable(QDir::toNativeSeparators(file.path)), qPrintable(hand_off_refusal_text(file.why)));
        // Handed over is success: what the reader will not open is told above.
        return left.isEmpty() ? 0 : run_history_only(platform, hand_off, left);
    }

    demo_environment demo_meters;
    QString reported_local_address;
    if (options.isSet(demo)) {
        QString error;
        if (!demo_meters.start(error)) {
            show_text_answer(QStringLiteral("zarvik-reader: ") + error, true);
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
    platform.udp = &udp;
    std::unique_ptr<demo_serial_port> demo_port;
    if (options.isSet(demo)) {
        serial_port* bus_port = demo_meters.serial_port_of_its_own();
        demo_port = std::make_unique<demo_serial_port>(bus_port ? *bus_port : serial, *demo_meters.bus());
        platform.serial = demo_port.get();
        platform.udp = &demo_meters.lan_endpoint(udp);
    }

    Form_main_window window(platform);
    messages.set_parent(&window);
    QObject::connect(&window, &Form_main_window::program_ended, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // A shut-down or a lost session ends the window as Exit does: the
    // settings are written, and the port is closed as main() returns.
    stop_signals session_end(session_end_signals());
    QObject::connect(&session_end, &stop_signals::stop_requested, &window, [&window] { window.close(); });
    window.Form_Load();
    if (const QString notice = demo_meters.start_notice(); !notice.isEmpty())
        window.show_result(notice);
    window.show();
    // The files of later starts, for this meter list (not the demo's).
    hand_off_listener hand_off_files;
    if (!options.isSet(demo))
        hand_off_files.listen(hand_off);
    QObject::connect(&hand_off_files, &hand_off_listener::files_received, &window, &Form_main_window::open_history);
    if (options.isSet(parsed.show_traffic))
        window.show_traffic_view();
    if (options.isSet(parsed.show_site))
        window.show_site();

    std::unique_ptr<screenshot_tour> tour;
    if (options.isSet(screenshots)) {
        tour = std::make_unique<screenshot_tour>(window, options.value(screenshots), 9000);
        QObject::connect(tour.get(), &screenshot_tour::finished, &app, &QCoreApplication::quit);
        tour->start();
    }
    return QApplication::exec();
}
