// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of what watching one meter can cost: the reader's engine on the
// same ports, polling the same simulated meter, and one label in a bare main
// window showing the last value that came. What the reader costs above this
// is its screens.
#include "base/system_clocks.h"
#include "comm/meter_models.h"
#include "comm/meter_poller.h"
#include "comm/port/qt_serial_port.h"
#include "comm/port/qt_udp_endpoint.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zarvik-bench-floor"));
    // Built like the reader.
    QApplication::setStyle(QStringLiteral("Fusion"));

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Polls one meter with the reader's engine and shows the last "
                                                     "value in one label."));
    options.addHelpOption();
    const QCommandLineOption serial_option(QStringLiteral("serial"),
                                           QStringLiteral("Poll the \"Zarvik-S1\" at <address> on <device>."),
                                           QStringLiteral("device"));
    const QCommandLineOption lan_option(QStringLiteral("lan"), QStringLiteral("Poll the LAN meter at <address>."),
                                        QStringLiteral("address"));
    const QCommandLineOption address_option(QStringLiteral("address"),
                                            QStringLiteral("Bus address of the serial meter (default 5)."),
                                            QStringLiteral("address"), QStringLiteral("5"));
    options.addOptions({serial_option, lan_option, address_option});
    options.process(app);
    if (options.isSet(serial_option) == options.isSet(lan_option)) {
        std::fprintf(stderr, "zarvik-bench-floor: give --serial DEVICE or --lan ADDRESS\n");
        return 2;
    }

    system_monotonic_clock monotonic;
    system_local_clock local;
    const QString device = options.value(serial_option);
    qt_serial_port serial([device](int) { return device; });
    qt_udp_endpoint udp;
    meter_poller poller(&serial, &udp, monotonic, local, QStringLiteral("127.255.255.255"));
    poller.set_local_ip_text(QStringLiteral("127.0.0.1"));

    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Quit"), &app, &QCoreApplication::quit);
    // Placed like the reader's value cells: a new text lays nothing out.
    auto* client = new QWidget(&window);
    auto* value = new QLabel(QStringLiteral("???"), client);
    value->setGeometry(20, 20, 100, 40);
    window.setCentralWidget(client);
    window.resize(400, 300);
    QObject::connect(&poller, &meter_poller::reading, value, [value](int, const poll_reading& reading) {
        for (const parameter_entry& entry : reading.values) {
            if (entry.updated_at > parameter_never_updated)
                value->setText(QString::number(static_cast<double>(entry.current_value), 'f', 2));
        }
    });

    if (options.isSet(lan_option))
        poller.select_meter(meter_types::n4_lan, options.value(lan_option));
    else
        poller.select_meter(meter_types::s1, options.value(address_option));
    poller.take_selected_meter(true);
    window.show();
    return QApplication::exec();
}
