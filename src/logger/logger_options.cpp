// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/logger_options.h"

#include "base/numeric_text.h"
#include "base/program_version.h"
#include "logger/ha_discovery.h"
#include "logger/http_server.h"
#include "logger/mqtt_topics.h"

#include <QCommandLineParser>
#include <QHostAddress>

#include <algorithm>

namespace {

// Turns the command line into checked options, or else into an error, help or version text for the
// caller to print. The entry point first rewrites the one option with an optional value, then lets
// Qt split the arguments, and finally checks each value and the dependencies between options. The
// small parsers return nothing for bad text and leave the wording of the error to the caller,
// except the prefix check, which names the problem itself. The first problem found ends the
// parsing, so a caller never gets half-checked options.
constexpr double longest_interval_seconds = 24.0 * 3600.0;
// Leaves a topic of prefix, meter level and suffix far below MQTT's 65535 bytes.
constexpr qsizetype mqtt_prefix_max_bytes = 4096;

// Puts the help text together from parts that depend on the build, so that it names only what that
// build can do: the systemd credential is left out on Windows, and the HTTP paragraph without the
// server.
QString help_description(const logger_build& build)
{
    const QString password = build.windows
        ? QStringLiteral("The MQTT password comes from the environment variable ZARVIK_MQTT_PASSWORD or from\n"
                         "--mqtt-password-file.\n")
        : QStringLiteral("The MQTT password comes from the environment variable\n"
                         "ZARVIK_MQTT_PASSWORD, from --mqtt-password-file, or from the systemd credential mqtt-password.\n");
    const QString stopping = build.windows
        ? QStringLiteral("Stops cleanly on Ctrl+C and Ctrl+Break, when its console is closed, and at log-off or shut-down.")
        : QStringLiteral("Stops cleanly on SIGTERM and SIGINT.");
    return QStringLiteral(
               "Logs every meter of the meter list without a window: serial meters one after another on the bus,\n"
               "LAN meters in parallel. Each meter's lines go to <log folder>/<description>.csv, as the window\n"
               "writes them; with --mqtt each completed round is also published as JSON on\n"
               "PREFIX/meters/<meter>/values, and what the broker did not acknowledge (it was away, or the\n"
               "logger restarted) later on PREFIX/meters/<meter>/backlog. ")
        + password
        + QStringLiteral(
               "With --sync-clocks or --sync-clocks-now each meter's clock is read between its rounds (once per bus address\n"
               "or LAN meter), set to the PC's local time when it is more than the tolerance off, and read back; each\n"
               "check is a line of clocks.csv in the log folder and, with --mqtt, JSON on PREFIX/meters/<meter>/clock.\n")
        + (build.metrics
               ? QStringLiteral("With --http a page of every meter is served on /, each meter's on /meter/<meter>, "
                                "the readings as JSON\non /api/meters and /api/meters/<meter>, and the metrics on "
                                "/metrics. With --http-user the HTTP servers ask for\nthat user and the password "
                                "of --http-password-file or of the systemd credential http-password.\n")
               : QString())
        + stopping;
}

// Splits at the first equals sign, so a device name may hold further ones: "1=/dev/a=b" gives port
// 1 and "/dev/a=b". Blanks around both parts are dropped.
std::optional<std::pair<int, QString>> parse_port_device(const QString& text)
{
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    // Covers two cases at once: no equals sign (-1), as in "COM3", and nothing before it (0), as
    // in "=COM3".
    if (equals <= 0)
        return std::nullopt;
    bool ok = false;
    const int number = text.left(equals).trimmed().toInt(&ok);
    const QString device = text.mid(equals + 1).trimmed();
    // The upper limit is the largest value of a signed 16-bit number, the type in which the
    // program passes port numbers on.
    if (!ok || number < 1 || number > 32767 || device.isEmpty())
        return std::nullopt;
    return std::pair{number, device};
}

// A value as a message quotes it: a long one cut, so that the line stays readable.
QString shortened(const QString& value)
{
    constexpr qsizetype shown = 60;
    return value.size() <= shown ? value : value.left(shown) + QStringLiteral("...");
}

// Works on its own copy of the option and returns it. A hidden option is still recognised by the
// parser, so using it can be answered with a reason and not with "unknown option".
QCommandLineOption shown_in_help_if(bool shown, QCommandLineOption option)
{
    if (!shown)
        option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

// The options stay unset in this result, which is how the caller tells a failure from a success.
logger_options_result failed(const QString& error)
{
    logger_options_result result;
    result.error = error;
    return result;
}

} // namespace

// Gathers the facts about the build in one value. The parser takes them as an argument and tests
// no macros for them, so it can also be run for another kind of build.
logger_build this_logger_build()
{
    logger_build build;
#ifdef Q_OS_WIN
    build.windows = true;
#endif
    build.metrics = ZARVIK_HAS_METRICS;
    build.mqtt_tls = ZARVIK_HAS_MQTT_TLS;
    return build;
}

// Takes HOST, HOST:PORT, [IPV6] and [IPV6]:PORT. Without a port the default of mqtt_address stays.
// The host is not looked up or checked beyond being non-empty.
std::optional<mqtt_address> parse_mqtt_address(const QString& text)
{
    const QString t = text.trimmed();
    mqtt_address address;
    QString port_text;
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        // The length leaves out both brackets: in "[::1]:1884" the closing one is at 4, so three
        // characters from position 1 give "::1".
        address.host = t.mid(1, close - 1);
        const QString rest = t.mid(close + 1);
        // After the closing bracket only nothing or a colon with a port may follow; "[::1]1884" is
        // refused.
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return std::nullopt;
            port_text = rest.mid(1);
        }
    } else {
        const qsizetype colon = t.lastIndexOf(QLatin1Char(':'));
        // The first and the last colon differ only when there are several. Such a text could be an
        // address with or without a port, so it is refused as ambiguous.
        if (colon >= 0 && t.indexOf(QLatin1Char(':')) != colon)
            return std::nullopt; // a bare IPv6 address needs brackets
        address.host = colon >= 0 ? t.left(colon) : t;
        if (colon >= 0)
            port_text = t.mid(colon + 1);
    }
    // Catches ":1883" and "[]", where the port or the brackets are there but the host is not.
    if (address.host.isEmpty())
        return std::nullopt;
    // Null means that no colon was given, while "host:" leaves an empty text that is not null. The
    // latter goes on to the number check and is refused, so a forgotten port does not quietly
    // become the default.
    if (!port_text.isNull()) {
        bool ok = false;
        const int port = port_text.toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return std::nullopt;
        address.port = static_cast<quint16>(port);
    }
    return address;
}

// Takes H:MM or HH:MM and nothing else, with blanks around it allowed.
std::optional<QTime> parse_time_of_day(const QString& text)
{
    const QString t = text.trimmed();
    const qsizetype colon = t.indexOf(u':');
    // One or two characters before the colon and exactly two after it: "7:05" has its colon at 1
    // and four characters, as wanted, while "7:5" is too short and "07:05:00" too long.
    if (colon < 1 || colon > 2 || t.size() != colon + 3)
        return std::nullopt;
    // The digits are checked one by one because toInt also accepts a sign: "+7:05" has the right
    // length and would otherwise pass as 7:05.
    const auto all_digits = [](QStringView part) {
        return std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    const QStringView hours = QStringView(t).left(colon), minutes = QStringView(t).mid(colon + 1);
    if (!all_digits(hours) || !all_digits(minutes))
        return std::nullopt;
    const QTime time(hours.toInt(), minutes.toInt());
    // The range is left to QTime, which is invalid for 24:00 or 12:60.
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// Takes a port alone or an IP address with a port, and reuses the MQTT address parser for the
// brackets and the port range.
std::optional<std::pair<QString, quint16>> parse_metrics_address(const QString& text)
{
    QString t = text.trimmed();
    bool bare_port = false;
    t.toUShort(&bare_port);
    if (bare_port)
        t.prepend(QStringLiteral("127.0.0.1:"));
    // The port is not optional here: no default port to fall back on.
    bool has_port = false;
    // Without this test an address alone would get the MQTT default port from the shared parser.
    // In "[::1]" the text after the last colon is "1]", no number, so it is refused; "[::1]:9100"
    // passes.
    t.mid(t.lastIndexOf(u':') + 1).toUShort(&has_port);
    const auto address = has_port ? parse_mqtt_address(t) : std::nullopt;
    // Host names are refused, because the server listens on an address and nothing here looks
    // names up: "localhost:9100" has a port but gives a null address.
    if (!address || QHostAddress(address->host).isNull())
        return std::nullopt;
    return std::pair{address->host, address->port};
}

// Takes a whole number with an optional K, M or G in either case, counted in powers of 1024. "64M"
// gives 67108864.
std::optional<qint64> parse_byte_size(const QString& text)
{
    QString t = text.trimmed().toUpper();
    qint64 unit = 1;
    if (t.endsWith(u'K'))
        unit = qint64(1) << 10;
    else if (t.endsWith(u'M'))
        unit = qint64(1) << 20;
    else if (t.endsWith(u'G'))
        unit = qint64(1) << 30;
    // A unit above 1 means that a suffix was found, so exactly that one letter is cut before the
    // digits are checked.
    if (unit > 1)
        t.chop(1);
    // Thirteen digits are enough for the largest size, 1099511627776, and always fit into 64 bits,
    // so the conversion below cannot fail. Signs, blanks inside and digits of other scripts are
    // refused; isDigit alone would accept the last.
    if (t.isEmpty() || t.size() > 13 || !std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        return std::nullopt;
    const qint64 number = t.toLongLong();
    constexpr qint64 largest = qint64(1) << 40;
    // Compares with the limit divided by the unit, because multiplying first could overflow. With
    // G the quotient is 1024, so "1024G" passes and "1025G" does not.
    if (number > largest / unit)
        return std::nullopt;
    return number * unit;
}

// Returns either the prefix to use or the problem, worded as the end of a sentence: the caller
// puts the option and its value in front, as in "--mqtt-topic "" is empty".
mqtt_prefix_check parse_mqtt_prefix(const QString& text)
{
    QString prefix = text;
    // Trailing slashes are dropped, since topics are built by adding further levels: "home/"
    // becomes "home". The size test leaves a lone "/" standing.
    while (prefix.size() > 1 && prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    const auto refused = [](const QString& problem) { return mqtt_prefix_check{std::nullopt, problem}; };
    if (prefix.isEmpty())
        return refused(QStringLiteral("is empty"));
    if (prefix.startsWith(QLatin1Char('$')))
        return refused(QStringLiteral("starts with $, where brokers keep their own topics and drop what clients "
                                      "publish"));
    // Each level must come through the topic rules unchanged.
    for (const QString& level : prefix.split(QLatin1Char('/'))) {
        if (level.contains(QLatin1Char('+')) || level.contains(QLatin1Char('#')))
            return refused(QStringLiteral("holds + or #, which only subscriptions may use"));
        // Measured in UTF-8 bytes, because that is how MQTT counts: a letter with an umlaut takes
        // two.
        const qsizetype bytes = level.toUtf8().size();
        if (bytes > mqtt_level_max_bytes)
            return refused(QStringLiteral("has a level %1 bytes long; at most %2 are allowed")
                               .arg(bytes)
                               .arg(mqtt_level_max_bytes));
        // The topic rules would change this level, and the readings would then go out under
        // another prefix than the one typed. Such a prefix is refused and not altered.
        if (mqtt_topic_level(level) != level)
            return refused(QStringLiteral("holds a control character or another one a topic cannot hold"));
    }
    const qsizetype bytes = prefix.toUtf8().size();
    // The levels can each be short enough and still add up to too much, so the whole is measured
    // as well.
    if (bytes > mqtt_prefix_max_bytes)
        return refused(
            QStringLiteral("is %1 bytes long; at most %2 are allowed").arg(bytes).arg(mqtt_prefix_max_bytes));
    return {prefix, {}};
}

// Checks run from the outside in: syntax first, then help and version, stray arguments and
// repeats, then each value, and last what needs --mqtt. The order decides which of several
// mistakes is reported.
logger_options_result parse_logger_options(const QStringList& given, const logger_build& build)
{
    // --ha-discovery takes its prefix optionally, which the parser cannot
    // express: alone (last, or before another option) it gets the default.
    QStringList arguments = given;
    // Starts at 1 because the first entry is the program's own name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // Both spellings are looked for, as the parser below takes a single dash before a long
        // name too. "--ha-discovery --mqtt host" gets the default prefix; without this the parser
        // would swallow "--mqtt" as the prefix.
        if ((arguments[i] == u"--ha-discovery" || arguments[i] == u"-ha-discovery")
            && (i + 1 == arguments.size() || arguments[i + 1].startsWith(u'-')))
            arguments[i] = QStringLiteral("--ha-discovery=") + ha_default_discovery_prefix;
        // What follows a bare "--" is no option any more and is left as it is.
        if (arguments[i] == u"--")
            break;
    }
    QCommandLineParser parser;
    parser.setApplicationDescription(help_description(build));
    // Lets "-port" mean the same as "--port"; otherwise a single dash would start a row of
    // one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Help and version are defined as ordinary options, so that their texts go back to the caller
    // and the parser itself prints nothing.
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
    // The one option with a value that may be repeated; it is therefore missing from the check for
    // repeats below.
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("The device of serial port number N, e.g. %1 "
                                                 "(repeatable; default: the per-user setting SerialPorts/N).")
                                      .arg(build.windows ? QStringLiteral("1=COM3") : QStringLiteral("1=/dev/ttyUSB0")),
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
    // Left out of the help of a build that refuses it.
    const QCommandLineOption cafile = shown_in_help_if(
        build.mqtt_tls,
        QCommandLineOption(QStringLiteral("mqtt-cafile"),
                           QStringLiteral("Connect with TLS, trusting the certificate authorities in FILE."),
                           QStringLiteral("FILE")));
    const QCommandLineOption queue_dir(QStringLiteral("mqtt-queue-dir"),
                                       QStringLiteral("Keep the readings the broker has not acknowledged in DIR "
                                                      "(default: mqtt-queue in %1).")
                                           .arg(build.windows ? QStringLiteral("%LOCALAPPDATA%\\Tamsor\\zarvik-logger")
                                                              : QStringLiteral("$STATE_DIRECTORY, else in "
                                                                               "$XDG_STATE_HOME/zarvik-logger")),
                                       QStringLiteral("DIR"));
    const QCommandLineOption queue_max(QStringLiteral("mqtt-queue-max"),
                                       QStringLiteral("Largest size of that queue, e.g. 512K, 64M, 1G (default 64M; "
                                                      "when full, the oldest readings are dropped)."),
                                       QStringLiteral("SIZE"));
    // This option and the three after it are not const, because a build without the server still
    // changes their flags.
    QCommandLineOption metrics(QStringLiteral("metrics"),
                                     QStringLiteral("Serve Prometheus metrics on /metrics (and /healthz) at PORT of "
                                                    "127.0.0.1, or of the address given (0.0.0.0: every interface)."),
                                     QStringLiteral("[ADDRESS:]PORT"));
    QCommandLineOption http(QStringLiteral("http"),
                            QStringLiteral("Serve a page of every meter on /, the readings as JSON on /api/meters, and "
                                           "/metrics and /healthz, at PORT of 127.0.0.1, or of the address given."),
                            QStringLiteral("[ADDRESS:]PORT"));
    QCommandLineOption http_user(QStringLiteral("http-user"),
                                 QStringLiteral("Ask HTTP clients for this user and its password (Basic)."),
                                 QStringLiteral("NAME"));
    QCommandLineOption http_password_file(
        QStringLiteral("http-password-file"),
        QStringLiteral("Read the HTTP password from FILE (its first line; default: the systemd credential "
                       "http-password)."),
        QStringLiteral("FILE"));
    // A build without the HTTP server does not offer it; given, the option
    // is refused at start with the reason.
    if (!build.metrics) {
        // Goes through pointers so that the options themselves change, and has to happen before
        // addOptions, which stores copies.
        for (QCommandLineOption* hidden : {&metrics, &http, &http_user, &http_password_file})
            hidden->setFlags(QCommandLineOption::HiddenFromHelp);
    }
    const QCommandLineOption ha_discovery(QStringLiteral("ha-discovery"),
                                          QStringLiteral("Announce every meter's sensors to Home Assistant by MQTT "
                                                         "discovery under PREFIX (default homeassistant)."),
                                          QStringLiteral("[PREFIX]"));
    const QCommandLineOption sync_clocks(QStringLiteral("sync-clocks"),
                                         QStringLiteral("Check the meters' clocks every day at HH:MM, local time."),
                                         QStringLiteral("HH:MM"));
    const QCommandLineOption sync_clocks_now(QStringLiteral("sync-clocks-now"),
                                             QStringLiteral("Check the meters' clocks at start."));
    // The help takes both numbers from the constants, the lower one being the limit tested below,
    // so that text and check agree.
    const QCommandLineOption clock_tolerance(
        QStringLiteral("clock-tolerance"),
        QStringLiteral("Set a meter's clock when it is more than SECONDS off the PC's (default %1, at least %2).")
            .arg(logger_options::default_clock_tolerance_seconds)
            .arg(logger_options::least_clock_tolerance_seconds),
        QStringLiteral("SECONDS"));
    parser.addOptions({help, version, settings, meters, port, log_dir, interval, mqtt, topic, user, password_file, cafile,
                       queue_dir, queue_max, metrics, http, http_user, http_password_file, ha_discovery, sync_clocks,
                       sync_clocks_now, clock_tolerance});

    // Uses parse and not process, which would print the error and end the program on its own.
    if (!parser.parse(arguments))
        return failed(parser.errorText());
    // Comes before the checks of values, so "--help" is answered even next to a bad interval. An
    // unknown option has already failed above.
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
    // No option list ends in free arguments, so a leftover word is most likely a value with an
    // unquoted blank, and ignoring it would hide that.
    if (!parser.positionalArguments().isEmpty())
        return failed(QStringLiteral("unexpected argument \"%1\" (see --help)").arg(parser.positionalArguments().first()));

    logger_options o;
    // A repeated single-valued option would silently drop all but one value.
    for (const QCommandLineOption* single : std::initializer_list<const QCommandLineOption*>{&settings, &meters, &log_dir, &interval, &mqtt, &topic, &user,
                                             &password_file, &cafile, &queue_dir, &queue_max, &metrics, &http, &http_user,
                                             &http_password_file, &ha_discovery, &sync_clocks, &clock_tolerance}) {
        // "--interval 10 --interval 20" is refused here. The last of an option's names is its long
        // one, which the message shows.
        if (parser.values(*single).size() > 1)
            return failed(QStringLiteral("--%1 is given more than once").arg(single->names().constLast()));
    }

    o.settings_file = parser.value(settings);
    // The parser gives an empty text both for an option left out and for one given empty, so isSet
    // has to tell them apart. The same pattern returns for the other files and folders below.
    if (parser.isSet(settings) && o.settings_file.isEmpty())
        return failed(QStringLiteral("--settings needs a file name"));

    if (parser.isSet(meters)) {
        // Empty items are skipped, so "a,,b" names two meters.
        for (const QString& item : parser.value(meters).split(QLatin1Char(','))) {
            if (!item.trimmed().isEmpty())
                o.meters.append(item.trimmed());
        }
        // A list such as "," would otherwise end up empty, and look the same as no --meters at
        // all.
        if (o.meters.isEmpty())
            return failed(QStringLiteral("--meters names no meter"));
    }

    for (const QString& value : parser.values(port)) {
        const auto mapping = parse_port_device(value);
        if (!mapping)
            return failed(QStringLiteral("--port wants N=DEVICE with a port number of 1 or more, not \"%1\"").arg(value));
        // Each port number has one device: when a number is given twice, the later mapping
        // replaces the earlier one.
        o.port_devices[mapping->first] = mapping->second;
    }

    o.log_dir = parser.value(log_dir);
    if (parser.isSet(log_dir) && o.log_dir.isEmpty())
        return failed(QStringLiteral("--log-dir needs a folder"));

    if (parser.isSet(interval)) {
        const auto seconds = numeric_value(parser.value(interval));
        // Written as a negated range test so that a NaN is refused too; it fails each comparison
        // and would slip past a test for too small or too large.
        if (!seconds || !(*seconds >= 1.0 && *seconds <= longest_interval_seconds))
            return failed(QStringLiteral("--interval wants a number of seconds from 1 to 86400, not \"%1\"")
                              .arg(parser.value(interval)));
        o.interval_seconds = *seconds;
    }

    if (parser.isSet(sync_clocks)) {
        o.sync_clocks_at = parse_time_of_day(parser.value(sync_clocks));
        // A bad time fails here, so later an unset time can only mean that the option was not
        // given.
        if (!o.sync_clocks_at)
            return failed(QStringLiteral("--sync-clocks wants a local time HH:MM from 00:00 to 23:59, not \"%1\"")
                              .arg(shortened(parser.value(sync_clocks))));
    }
    // Has to be set, like the time above, before keeps_clocks() is asked further down.
    o.sync_clocks_now = parser.isSet(sync_clocks_now);
    if (parser.isSet(clock_tolerance)) {
        const auto seconds = numeric_value(parser.value(clock_tolerance));
        if (!seconds || !(*seconds >= logger_options::least_clock_tolerance_seconds && *seconds <= longest_interval_seconds))
            return failed(QStringLiteral("--clock-tolerance wants a number of seconds from %1 to 86400, not \"%2\"")
                              .arg(logger_options::least_clock_tolerance_seconds)
                              .arg(shortened(parser.value(clock_tolerance))));
        // A tolerance without any clock check would have no effect, so it is refused. A value out
        // of range is reported before this.
        if (!o.keeps_clocks())
            return failed(QStringLiteral("--clock-tolerance needs --sync-clocks or --sync-clocks-now"));
        o.clock_tolerance_seconds = *seconds;
    }

    o.mqtt = parser.isSet(mqtt);
    if (o.mqtt) {
        // The address is read only when --mqtt was given; without it host and port keep their
        // defaults.
        const auto address = parse_mqtt_address(parser.value(mqtt));
        if (!address)
            return failed(QStringLiteral("--mqtt wants HOST or HOST:PORT (port 1 to 65535), not \"%1\"")
                              .arg(parser.value(mqtt)));
        o.mqtt_host = address->host;
        o.mqtt_port = address->port;
    }
    // Checked even without --mqtt, so a bad prefix is reported as such and a good one fails later
    // for want of a broker.
    if (parser.isSet(topic)) {
        const mqtt_prefix_check prefix = parse_mqtt_prefix(parser.value(topic));
        if (!prefix.prefix)
            return failed(QStringLiteral("--mqtt-topic \"%1\" %2").arg(shortened(parser.value(topic)), prefix.problem));
        o.mqtt_prefix = *prefix.prefix;
    }
    // Taken over as they are: the files are not opened here, and an empty user name is refused at
    // the end.
    o.mqtt_user = parser.value(user);
    o.mqtt_password_file = parser.value(password_file);
    o.mqtt_cafile = parser.value(cafile);
    if (parser.isSet(metrics)) {
        o.metrics = parse_metrics_address(parser.value(metrics));
        if (!o.metrics)
            return failed(QStringLiteral("--metrics wants PORT or ADDRESS:PORT with an IP address, not \"%1\"")
                              .arg(parser.value(metrics)));
    }
    if (parser.isSet(http)) {
        o.http = parse_metrics_address(parser.value(http));
        if (!o.http)
            return failed(QStringLiteral("--http wants PORT or ADDRESS:PORT with an IP address, not \"%1\"")
                              .arg(parser.value(http)));
    }
    o.http_user = parser.value(http_user);
    o.http_password_file = parser.value(http_password_file);
    // Runs after both addresses are read, as either server is enough to make a user or a password
    // file meaningful.
    for (const QCommandLineOption* needs_server : {&http_user, &http_password_file}) {
        if (parser.isSet(*needs_server) && !o.http && !o.metrics)
            return failed(QStringLiteral("--%1 needs --http or --metrics").arg(needs_server->names().constLast()));
    }
    // Basic authentication sends name and password joined by a colon, so a colon in the name would
    // move the border between them.
    if (parser.isSet(http_user) && (o.http_user.isEmpty() || o.http_user.contains(u':')))
        return failed(QStringLiteral("--http-user needs a name without a colon"));
    if (parser.isSet(http_password_file) && o.http_password_file.isEmpty())
        return failed(QStringLiteral("--http-password-file needs a file name"));
    if (!o.http_password_file.isEmpty() && o.http_user.isEmpty())
        return failed(QStringLiteral("--http-password-file needs --http-user"));
    if (parser.isSet(ha_discovery)) {
        // The same rules as for the topic prefix apply, and a default put in at the top passes
        // through them like a typed value.
        const mqtt_prefix_check prefix = parse_mqtt_prefix(parser.value(ha_discovery));
        if (!prefix.prefix)
            return failed(
                QStringLiteral("--ha-discovery \"%1\" %2").arg(shortened(parser.value(ha_discovery)), prefix.problem));
        o.ha_discovery_prefix = prefix.prefix;
    }
    o.mqtt_queue_dir = parser.value(queue_dir);
    if (parser.isSet(queue_dir) && o.mqtt_queue_dir.isEmpty())
        return failed(QStringLiteral("--mqtt-queue-dir needs a folder"));
    if (parser.isSet(queue_max)) {
        const auto size = parse_byte_size(parser.value(queue_max));
        // The lower limit is the queue's own constant, which the message words as 64K. A plain
        // number counts bytes, so "64" is refused as too small.
        if (!size || *size < mqtt_queue::smallest_max_bytes)
            return failed(QStringLiteral("--mqtt-queue-max wants a size of 64K or more, like 64M, not \"%1\"")
                              .arg(parser.value(queue_max)));
        o.mqtt_queue_max_bytes = *size;
    }
    // Each of these has an effect only with a broker. Refusing them shows a forgotten --mqtt at
    // once, where the logger would otherwise run without publishing.
    for (const QCommandLineOption* needs_broker :
         {&topic, &user, &password_file, &cafile, &queue_dir, &queue_max, &ha_discovery}) {
        if (parser.isSet(*needs_broker) && !o.mqtt)
            return failed(QStringLiteral("--%1 needs --mqtt").arg(needs_broker->names().constLast()));
    }
    // Comes after the broker check, so an empty name without --mqtt is reported as the missing
    // broker.
    if (parser.isSet(user) && o.mqtt_user.isEmpty())
        return failed(QStringLiteral("--mqtt-user needs a name"));

    logger_options_result result;
    // The only place where the options are set: a result that holds them has passed each check
    // above, and options not given keep their defaults.
    result.options = o;
    return result;
}
