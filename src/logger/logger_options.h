#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

// The logger's command line. Parsing is pure: no file is read here, and the
// MQTT password has no option at all (it comes from the environment or a
// file, so that it never shows in a process list or a shell history).
struct logger_options {
    QString settings_file;               // empty: the window's meters.txt
    QStringList meters;                  // descriptions or addresses; empty: every meter
    std::map<int, QString> port_devices; // --port N=DEVICE
    QString log_dir;                     // empty: the log folder of meters.txt
    std::optional<double> interval_seconds;

    bool mqtt = false;
    QString mqtt_host;
    quint16 mqtt_port = 1883;
    QString mqtt_prefix = QStringLiteral("zarvik");
    QString mqtt_user;
    QString mqtt_password_file;
    QString mqtt_cafile;
};

struct logger_options_result {
    std::optional<logger_options> options; // set when the logger should run
    bool show_help = false;
    QString help_text;
    bool show_version = false;
    QString version_text; // "zarvik-logger VERSION", a line
    QString error; // one line, for stderr
};

// arguments: the whole command line, the program name first.
logger_options_result parse_logger_options(const QStringList& arguments);

// HOST, HOST:PORT or [IPv6]:PORT; nothing for an empty host or a bad port.
struct mqtt_address {
    QString host;
    quint16 port = 1883;
};
std::optional<mqtt_address> parse_mqtt_address(const QString& text);

// A topic prefix must be a valid topic itself: not empty, no wildcards, no
// control characters, no level longer than a meter's level may be. A
// trailing '/' is dropped so the levels join with one.
std::optional<QString> parse_mqtt_prefix(const QString& text);
