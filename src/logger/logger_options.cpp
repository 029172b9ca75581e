#include "logger/logger_options.h"

#include "base/numeric_text.h"
#include "base/program_version.h"
#include "logger/mqtt_topics.h"

#include <QCommandLineParser>

namespace {

constexpr double longest_interval_seconds = 24.0 * 3600.0;
// Leaves a topic of prefix, meter level and suffix far below MQTT's 65535 bytes.
constexpr qsizetype mqtt_prefix_max_bytes = 4096;

QString help_description()
{
    return QStringLiteral(
        "Logs every meter of the meter list without a window: serial meters one after another on the bus,\n"
        "LAN meters in parallel. Each meter's lines go to <log folder>/<description>.csv, as the window\n"
        "writes them; with --mqtt each completed round is also published as JSON on\n"
        "PREFIX/meters/<meter>/values. The MQTT password comes from the environment variable\n"
        "ZARVIK_MQTT_PASSWORD, from --mqtt-password-file, or from the systemd credential mqtt-password.\n"
        "Stops cleanly on SIGTERM and SIGINT.");
}

std::optional<std::pair<int, QString>> parse_port_device(const QString& text)
{
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals <= 0)
        return std::nullopt;
    bool ok = false;
    const int number = text.left(equals).trimmed().toInt(&ok);
    const QString device = text.mid(equals + 1).trimmed();
    if (!ok || number < 1 || number > 32767 || device.isEmpty())
        return std::nullopt;
    return std::pair{number, device};
}

logger_options_result failed(const QString& error)
{
    logger_options_result result;
    result.error = error;
    return result;
}

} // namespace

std::optional<mqtt_address> parse_mqtt_address(const QString& text)
{
    const QString t = text.trimmed();
    mqtt_address address;
    QString port_text;
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        address.host = t.mid(1, close - 1);
        const QString rest = t.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return std::nullopt;
            port_text = rest.mid(1);
        }
    } else {
        const qsizetype colon = t.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0 && t.indexOf(QLatin1Char(':')) != colon)
            return std::nullopt; // a bare IPv6 address needs brackets
        address.host = colon >= 0 ? t.left(colon) : t;
        if (colon >= 0)
            port_text = t.mid(colon + 1);
    }
    if (address.host.isEmpty())
        return std::nullopt;
    if (!port_text.isNull()) {
        bool ok = false;
        const int port = port_text.toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return std::nullopt;
        address.port = static_cast<quint16>(port);
    }
    return address;
}

std::optional<QString> parse_mqtt_prefix(const QString& text)
{
    QString prefix = text;
    while (prefix.size() > 1 && prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    if (prefix.isEmpty() || prefix.toUtf8().size() > mqtt_prefix_max_bytes)
        return std::nullopt;
    // Each level must come through the topic rules unchanged.
    for (const QString& level : prefix.split(QLatin1Char('/'))) {
        if (mqtt_topic_level(level) != level)
            return std::nullopt;
    }
    return prefix;
}

logger_options_result parse_logger_options(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(help_description());
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the program's version."));
    const QCommandLineOption settings(QStringLiteral("settings"),
                                      QStringLiteral("Read the meter list and log settings from FILE instead of the "
                                                     "window's meters.txt. Never written."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption meters(QStringLiteral("meters"),
                                    QStringLiteral("Comma-separated descriptions or addresses of the meters to log "
                                                   "(default: every meter of the list)."),
                                    QStringLiteral("LIST"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("The device of serial port number N, e.g. 1=/dev/ttyUSB0 "
                                                 "(repeatable; default: the per-user setting SerialPorts/N)."),
                                  QStringLiteral("N=DEVICE"));
    const QCommandLineOption log_dir(QStringLiteral("log-dir"),
                                     QStringLiteral("Folder of the CSV files (default: the log folder of meters.txt)."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption interval(QStringLiteral("interval"),
                                      QStringLiteral("Seconds between two lines of a meter (default: the log interval "
                                                     "of meters.txt, in minutes when its unit says so)."),
                                      QStringLiteral("SECONDS"));
    const QCommandLineOption mqtt(QStringLiteral("mqtt"),
                                  QStringLiteral("Publish every reading to the MQTT broker at HOST (port 1883 unless "
                                                 "given)."),
                                  QStringLiteral("HOST[:PORT]"));
    const QCommandLineOption topic(QStringLiteral("mqtt-topic"),
                                   QStringLiteral("Topic prefix (default zarvik)."), QStringLiteral("PREFIX"));
    const QCommandLineOption user(QStringLiteral("mqtt-user"), QStringLiteral("User name at the broker."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption password_file(QStringLiteral("mqtt-password-file"),
                                           QStringLiteral("Read the broker password from FILE (its first line)."),
                                           QStringLiteral("FILE"));
    const QCommandLineOption cafile(QStringLiteral("mqtt-cafile"),
                                    QStringLiteral("Connect with TLS, trusting the certificate authorities in FILE."),
                                    QStringLiteral("FILE"));
    parser.addOptions(
        {help, version, settings, meters, port, log_dir, interval, mqtt, topic, user, password_file, cafile});

    if (!parser.parse(arguments))
        return failed(parser.errorText());
    if (parser.isSet(help)) {
        logger_options_result result;
        result.show_help = true;
        result.help_text = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        logger_options_result result;
        result.show_version = true;
        result.version_text = QStringLiteral("zarvik-logger " ZARVIK_PROGRAM_VERSION "\n");
        return result;
    }
    if (!parser.positionalArguments().isEmpty())
        return failed(QStringLiteral("unexpected argument \"%1\" (see --help)").arg(parser.positionalArguments().first()));

    logger_options o;
    // A repeated single-valued option would silently drop all but one value.
    for (const QCommandLineOption* single : {&settings, &meters, &log_dir, &interval, &mqtt, &topic, &user,
                                             &password_file, &cafile}) {
        if (parser.values(*single).size() > 1)
            return failed(QStringLiteral("--%1 is given more than once").arg(single->names().constLast()));
    }

    o.settings_file = parser.value(settings);
    if (parser.isSet(settings) && o.settings_file.isEmpty())
        return failed(QStringLiteral("--settings needs a file name"));

    if (parser.isSet(meters)) {
        for (const QString& item : parser.value(meters).split(QLatin1Char(','))) {
            if (!item.trimmed().isEmpty())
                o.meters.append(item.trimmed());
        }
        if (o.meters.isEmpty())
            return failed(QStringLiteral("--meters names no meter"));
    }

    for (const QString& value : parser.values(port)) {
        const auto mapping = parse_port_device(value);
        if (!mapping)
            return failed(QStringLiteral("--port wants N=DEVICE with a port number of 1 or more, not \"%1\"").arg(value));
        o.port_devices[mapping->first] = mapping->second;
    }

    o.log_dir = parser.value(log_dir);
    if (parser.isSet(log_dir) && o.log_dir.isEmpty())
        return failed(QStringLiteral("--log-dir needs a folder"));

    if (parser.isSet(interval)) {
        const auto seconds = numeric_value(parser.value(interval));
        if (!seconds || !(*seconds >= 1.0 && *seconds <= longest_interval_seconds))
            return failed(QStringLiteral("--interval wants a number of seconds from 1 to 86400, not \"%1\"")
                              .arg(parser.value(interval)));
        o.interval_seconds = *seconds;
    }

    o.mqtt = parser.isSet(mqtt);
    if (o.mqtt) {
        const auto address = parse_mqtt_address(parser.value(mqtt));
        if (!address)
            return failed(QStringLiteral("--mqtt wants HOST or HOST:PORT (port 1 to 65535), not \"%1\"")
                              .arg(parser.value(mqtt)));
        o.mqtt_host = address->host;
        o.mqtt_port = address->port;
    }
    if (parser.isSet(topic)) {
        const auto prefix = parse_mqtt_prefix(parser.value(topic));
        if (!prefix)
            return failed(QStringLiteral("--mqtt-topic wants a topic without + or #, not \"%1\"").arg(parser.value(topic)));
        o.mqtt_prefix = *prefix;
    }
    o.mqtt_user = parser.value(user);
    o.mqtt_password_file = parser.value(password_file);
    o.mqtt_cafile = parser.value(cafile);
    for (const QCommandLineOption* needs_broker : {&topic, &user, &password_file, &cafile}) {
        if (parser.isSet(*needs_broker) && !o.mqtt)
            return failed(QStringLiteral("--%1 needs --mqtt").arg(needs_broker->names().constLast()));
    }
    if (parser.isSet(user) && o.mqtt_user.isEmpty())
        return failed(QStringLiteral("--mqtt-user needs a name"));

    logger_options_result result;
    result.options = o;
    return result;
}
