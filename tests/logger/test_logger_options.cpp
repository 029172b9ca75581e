// SPDX-License-Identifier: GPL-3.0-or-later
// The logger's command line: what each option takes, and the one-line errors.
#include "base/program_version.h"
#include "logger/http_server.h"
#include "logger/logger_options.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks parse_logger_options, and parse_mqtt_address beside it, from argument lists to the result
// a caller acts on. A result carries options when the line is accepted, an error when it is
// refused, or a flag with a text for help and version, and the tests check that those last cases
// leave the options unset. Most tests come in pairs: a slot ending in _data fills a table, and Qt
// Test runs the slot of the same name once per row, fetching the columns by name. The column names
// and types must therefore agree between the two.
class test_logger_options : public QObject {
    Q_OBJECT
private slots:
    void defaults();
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void mqtt_address_data();
    void mqtt_address();
    void help_lists_every_option_and_no_password_option();
    void help_speaks_of_its_own_system_data();
    void help_speaks_of_its_own_system();
    void version_data();
    void version();
};

namespace {

// Puts the program name in front, because the parser takes the whole command line with the program
// as its first item. The list comes by value, so prepending changes this copy and not the row's
// data. No logger_build is passed here; the help tests do that themselves.
logger_options_result parse(QStringList arguments)
{
    arguments.prepend(QStringLiteral("zarvik-logger"));
    return parse_logger_options(arguments);
}

} // namespace

void test_logger_options::defaults()
{
    const auto result = parse({});
    // QVERIFY leaves the function when it fails, so the dereference below is not reached with
    // options unset.
    QVERIFY(result.options);
    const logger_options& o = *result.options;
    QVERIFY(o.settings_file.isEmpty());
    QVERIFY(o.meters.isEmpty());
    QVERIFY(o.port_devices.empty());
    QVERIFY(o.log_dir.isEmpty());
    QVERIFY(!o.interval_seconds);
    QVERIFY(!o.mqtt);
    // The prefix has its value even though no broker is set, so a filled prefix says nothing about
    // whether MQTT is on; o.mqtt does.
    QCOMPARE(o.mqtt_prefix, QStringLiteral("zarvik"));
    QVERIFY(o.mqtt_queue_dir.isEmpty());
    // 64 MiB, 67108864 bytes. The cast makes both sides qint64, as QCOMPARE wants two values of
    // one type.
    QCOMPARE(o.mqtt_queue_max_bytes, qint64(64) << 20);
    // The tolerance below has a default of 2 s all the same, so it must not count as a request to
    // look after clocks.
    QVERIFY(!o.keeps_clocks());
    QCOMPARE(o.clock_tolerance_seconds, 2.0);
}

// The field column picks the branch in accepted() that turns one part of the options into text,
// and expected is that text. A row thus checks the one field it names, not what the other options
// became.
void test_logger_options::accepted_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::newRow("settings") << QStringList{u"--settings"_s, u"/etc/zarvik/meters.txt"_s} << "settings"
                              << "/etc/zarvik/meters.txt";
    QTest::newRow("meters, blanks and empty items dropped")
        << QStringList{u"--meters"_s, u" 5-Zarvik-S1 ,, 10.0.0.7,"_s} << "meters" << "5-Zarvik-S1|10.0.0.7";
    // Port 1 is given twice and ends as ttyUSB1, with port 3 kept beside it. Repeating --port is
    // allowed, unlike --settings or --http, which are refused when given twice.
    QTest::newRow("ports repeat, the last of one number wins")
        << QStringList{u"--port"_s, u"1=/dev/ttyUSB0"_s, u"--port"_s, u"3=/dev/ttyS9"_s, u"--port"_s, u"1=/dev/ttyUSB1"_s} << "ports"
        << "1=/dev/ttyUSB1|3=/dev/ttyS9";
    QTest::newRow("interval with a fraction") << QStringList{u"--interval"_s, u"2.5"_s} << "interval" << "2.5";
    QTest::newRow("mqtt default port") << QStringList{u"--mqtt"_s, u"broker.lan"_s} << "mqtt" << "broker.lan:1883";
    QTest::newRow("mqtt with port") << QStringList{u"--mqtt=127.0.0.1:18830"_s} << "mqtt" << "127.0.0.1:18830";
    // Topics are built by putting a slash after the prefix, so a slash kept here would leave an
    // empty level in them.
    QTest::newRow("prefix with levels, trailing slash dropped")
        << QStringList{u"--mqtt"_s, u"h"_s, u"--mqtt-topic"_s, u"site/zarvik/"_s} << "prefix" << "site/zarvik";
    // What is expected back is the path of the password file, not its contents, so the row needs
    // no such file on the machine.
    QTest::newRow("user and password file")
        << QStringList{u"--mqtt"_s, u"h"_s, u"--mqtt-user"_s, u"logger"_s, u"--mqtt-password-file"_s, u"/run/pw"_s} << "user"
        << "logger:/run/pw";
    // The suffix counts in 1024s and may be lower case: 512 * 1024 = 524288.
    QTest::newRow("queue folder and size")
        << QStringList{u"--mqtt"_s, u"h"_s, u"--mqtt-queue-dir"_s, u"/var/q"_s, u"--mqtt-queue-max"_s, u"512k"_s} << "queue"
        << "/var/q:524288";
    // Without a suffix the number is bytes. No folder is given, hence nothing before the colon in
    // the expected text.
    QTest::newRow("queue size in bytes") << QStringList{u"--mqtt"_s, u"h"_s, u"--mqtt-queue-max=100000"_s} << "queue"
                                         << ":100000";
    QTest::newRow("metrics port alone: loopback") << QStringList{u"--metrics"_s, u"9464"_s} << "metrics" << "127.0.0.1:9464";
    QTest::newRow("metrics on every interface") << QStringList{u"--metrics=0.0.0.0:9464"_s} << "metrics" << "0.0.0.0:9464";
    // The brackets are taken off the stored address. The expected "::1:9464" is just how
    // accepted() joins address and port; typed as an argument, that same text is refused.
    QTest::newRow("metrics on IPv6 loopback") << QStringList{u"--metrics"_s, u"[::1]:9464"_s} << "metrics" << "::1:9464";
    QTest::newRow("http port alone: loopback") << QStringList{u"--http"_s, u"8080"_s} << "http" << "127.0.0.1:8080";
    QTest::newRow("http beside metrics") << QStringList{u"--metrics"_s, u"9464"_s, u"--http=0.0.0.0:8080"_s} << "http"
                                         << "0.0.0.0:8080";
    QTest::newRow("http login") << QStringList{u"--http"_s, u"8080"_s, u"--http-user"_s, u"tech"_s,
                                               u"--http-password-file"_s, u"/etc/zarvik/http-password"_s}
                                << "http login" << "tech:/etc/zarvik/http-password";
    // The login needs one of the two servers, not --http in particular. The password file may be
    // left out, which leaves nothing after the colon.
    QTest::newRow("http login for metrics only") << QStringList{u"--metrics"_s, u"9464"_s, u"--http-user"_s, u"tech"_s}
                                                 << "http login" << "tech:";
    // The value of --ha-discovery is optional, which takes three cases to pin down: nothing
    // follows, another option follows, or a prefix follows. In this row and the next the default
    // must be filled in, and --mqtt must not be swallowed as a prefix.
    QTest::newRow("discovery with the default prefix, last")
        << QStringList{u"--mqtt"_s, u"h"_s, u"--ha-discovery"_s} << "discovery" << "homeassistant";
    QTest::newRow("discovery with the default prefix, before an option")
        << QStringList{u"--ha-discovery"_s, u"--mqtt"_s, u"h"_s} << "discovery" << "homeassistant";
    QTest::newRow("discovery with a prefix") << QStringList{u"--mqtt"_s, u"h"_s, u"--ha-discovery"_s, u"ha/site1"_s}
                                             << "discovery" << "ha/site1";
    QTest::newRow("discovery with a prefix after =") << QStringList{u"--mqtt"_s, u"h"_s, u"--ha-discovery=ha"_s}
                                                     << "discovery" << "ha";
    // Blanks around the size are trimmed. 2 * 1024^3 = 2147483648 is one more than a 32-bit int
    // can hold, so the row also fails if the size passes through an int.
    QTest::newRow("queue size in gigabytes") << QStringList{u"--mqtt"_s, u"h"_s, u"--mqtt-queue-max"_s, u" 2G "_s}
                                             << "queue" << ":2147483648";
    // "later" stands for no check at the start, and 2 s is the default tolerance.
    QTest::newRow("clocks daily") << QStringList{u"--sync-clocks"_s, u"02:30"_s} << "clocks" << "02:30 later, 2 s";
    // The hour may have one digit on input; accepted() prints it with two.
    QTest::newRow("clocks daily, one-digit hour")
        << QStringList{u"--sync-clocks=3:05"_s} << "clocks" << "03:05 later, 2 s";
    // No daily time is set, so the expected text starts with the blank before "now".
    QTest::newRow("clocks at start, a tolerance with a fraction")
        << QStringList{u"--sync-clocks-now"_s, u"--clock-tolerance"_s, u"1.5"_s} << "clocks" << " now, 1.5 s";
    QTest::newRow("clocks both") << QStringList{u"--sync-clocks-now"_s, u"--sync-clocks"_s, u"23:59"_s, u"--clock-tolerance=10"_s}
                                 << "clocks" << "23:59 now, 10 s";
}

void test_logger_options::accepted()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    const auto result = parse(arguments);
    // On failure this prints the parser's own error, which tells more than a bare false.
    QVERIFY2(result.options, qPrintable(result.error));
    const logger_options& o = *result.options;
    QString got;
    if (field == QLatin1String("settings"))
        got = o.settings_file;
    else if (field == QLatin1String("meters"))
        got = o.meters.join(u'|');
    else if (field == QLatin1String("ports")) {
        // The pairs follow the order in which port_devices is walked, and the row expects port 1
        // before port 3.
        QStringList pairs;
        for (const auto& [number, device] : o.port_devices)
            pairs.append(QStringLiteral("%1=%2").arg(number).arg(device));
        got = pairs.join(u'|');
    } else if (field == QLatin1String("interval"))
        got = QString::number(o.interval_seconds.value_or(-1));
    else if (field == QLatin1String("mqtt"))
        got = o.mqtt ? QStringLiteral("%1:%2").arg(o.mqtt_host).arg(o.mqtt_port) : QString();
    else if (field == QLatin1String("prefix"))
        got = o.mqtt_prefix;
    else if (field == QLatin1String("user"))
        got = o.mqtt_user + u':' + o.mqtt_password_file;
    else if (field == QLatin1String("metrics"))
        got = o.metrics ? QStringLiteral("%1:%2").arg(o.metrics->first).arg(o.metrics->second) : QString();
    else if (field == QLatin1String("http"))
        got = o.http ? QStringLiteral("%1:%2").arg(o.http->first).arg(o.http->second) : QString();
    else if (field == QLatin1String("http login"))
        got = o.http_user + u':' + o.http_password_file;
    else if (field == QLatin1String("discovery"))
        got = o.ha_discovery_prefix.value_or(QString());
    else if (field == QLatin1String("queue"))
        got = o.mqtt_queue_dir + u':' + QString::number(o.mqtt_queue_max_bytes);
    else if (field == QLatin1String("clocks"))
        got = (o.sync_clocks_at ? o.sync_clocks_at->toString(u"HH:mm"_s) : QString())
            + (o.sync_clocks_now ? u" now"_s : u" later"_s) + QStringLiteral(", %1 s").arg(o.clock_tolerance_seconds);
    // A row whose field matches no branch above arrives here with an empty text and fails, so a
    // misspelt field name does not pass unnoticed.
    QCOMPARE(got, expected);
}

// The second column is a piece of text the error must contain: the option at fault or the reason.
// The rest of the wording is free to change without touching these rows.
void test_logger_options::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error_mentions");
    QTest::newRow("unknown option") << QStringList{u"--verbose"_s} << "verbose";
    // The name is also the start of --mqtt-password-file, so this fails if the parser ever takes
    // shortened option names.
    QTest::newRow("a password option does not exist") << QStringList{u"--mqtt"_s, u"h"_s, u"--mqtt-password"_s, u"x"_s}
                                                      << "mqtt-password";
    QTest::newRow("stray argument") << QStringList{u"meters.txt"_s} << "meters.txt";
    // Blank items are dropped as in the accepted row, but a list with nothing left in it is an
    // error, not an empty list of meters.
    QTest::newRow("meters naming nothing") << QStringList{u"--meters"_s, u" , "_s} << "--meters";
    QTest::newRow("port without device") << QStringList{u"--port"_s, u"1="_s} << "--port";
    QTest::newRow("port number 0") << QStringList{u"--port"_s, u"0=/dev/ttyS0"_s} << "--port";
    QTest::newRow("port without number") << QStringList{u"--port"_s, u"/dev/ttyS0"_s} << "--port";
    // Three ways to miss the range of 1 s to a day: too short, a number with text behind it, and
    // 90000 s where a day has 86400.
    QTest::newRow("interval below 1 s") << QStringList{u"--interval"_s, u"0.5"_s} << "--interval";
    QTest::newRow("interval not a number") << QStringList{u"--interval"_s, u"12s"_s} << "--interval";
    QTest::newRow("interval over a day") << QStringList{u"--interval"_s, u"90000"_s} << "--interval";
    // Ports run from 1 to 65535, and these two rows stand just outside either end.
    QTest::newRow("mqtt port 0") << QStringList{u"--mqtt"_s, u"h:0"_s} << "--mqtt";
    QTest::newRow("mqtt port too big") << QStringList{u"--mqtt"_s, u"h:65536"_s} << "--mqtt";
    QTest::newRow("mqtt empty host") << QStringList{u"--mqtt"_s, u":1883"_s} << "--mqtt";
    // Without brackets the colons of the address cannot be told from the one before a port.
    QTest::newRow("mqtt bare IPv6") << QStringList{u"--mqtt"_s, u"::1"_s} << "--mqtt";
    // In MQTT + and # are wildcards for subscribing and may not appear in a topic that is
    // published to.
    QTest::newRow("prefix with a wildcard")
        << QStringList{u"--mqtt"_s, u"h"_s, u"--mqtt-topic"_s, u"a/+/b"_s} << "+ or #";
    QTest::newRow("prefix with #") << QStringList{u"--mqtt"_s, u"h"_s, u"--mqtt-topic"_s, u"a#"_s} << "+ or #";
    QTest::newRow("prefix with a control character")
        << QStringList{u"--mqtt"_s, u"h"_s, u"--mqtt-topic"_s, u"a\tb"_s} << "control character";
    // Brokers keep topics under $ for themselves and drop what clients publish there.
    QTest::newRow("prefix under $SYS") << QStringList{u"--mqtt"_s, u"h"_s, u"--mqtt-topic"_s, u"$SYS/x"_s} << "$";
    // The first character alone decides; the prefix need not be $SYS.
    QTest::newRow("prefix starting with $") << QStringList{u"--mqtt"_s, u"h"_s, u"--mqtt-topic"_s, u"$zarvik"_s} << "$";
    // Two limits are tried apart. Here a single level has 5000 characters; in the next row no
    // level is over 1000, but five times 1001 makes 5005 in all. Such values also test the cap on
    // the error's length in refused().
    QTest::newRow("prefix level too long")
        << QStringList{u"--mqtt"_s, u"h"_s, u"--mqtt-topic"_s, u"site/"_s + QString(5000, u'a')} << "long";
    QTest::newRow("prefix too long in all")
        << QStringList{u"--mqtt"_s, u"h"_s, u"--mqtt-topic"_s, (QString(1000, u'a') + u'/').repeated(5)} << "long";
    QTest::newRow("empty prefix") << QStringList{u"--mqtt"_s, u"h"_s, u"--mqtt-topic"_s, u""_s} << "empty";
    QTest::newRow("user without broker") << QStringList{u"--mqtt-user"_s, u"u"_s} << "needs --mqtt";
    QTest::newRow("CA file without broker") << QStringList{u"--mqtt-cafile"_s, u"/etc/ca.pem"_s} << "needs --mqtt";
    // Among these are a host name where an address is wanted, addresses without a port, ports 0
    // and 70000, and an IPv6 address without brackets. The value is part of the row's name, so a
    // failure shows which one it was.
    for (const char* metrics : {"broker.lan:9464", "127.0.0.1", "[::1]", "0", "127.0.0.1:70000", "", "::1:9464"})
        QTest::newRow(qPrintable(QStringLiteral("metrics at \"%1\"").arg(QString::fromUtf8(metrics))))
            << QStringList{u"--metrics"_s, QString::fromUtf8(metrics)} << "--metrics";
    for (const char* http : {"broker.lan:8080", "127.0.0.1", "", "8080x"})
        QTest::newRow(qPrintable(QStringLiteral("http at \"%1\"").arg(QString::fromUtf8(http))))
            << QStringList{u"--http"_s, QString::fromUtf8(http)} << "--http";
    QTest::newRow("http user without a server") << QStringList{u"--http-user"_s, u"tech"_s} << "needs --http";
    // A password file alone names nobody to log in, so the error has to point at the user option,
    // not at the server, which is given.
    QTest::newRow("http password without a user")
        << QStringList{u"--http"_s, u"8080"_s, u"--http-password-file"_s, u"/etc/p"_s} << "needs --http-user";
    QTest::newRow("http user with a colon") << QStringList{u"--http"_s, u"8080"_s, u"--http-user"_s, u"a:b"_s}
                                            << "without a colon";
    QTest::newRow("http twice") << QStringList{u"--http"_s, u"8080"_s, u"--http"_s, u"8081"_s} << "more than once";
    QTest::newRow("discovery without broker") << QStringList{u"--ha-discovery"_s} << "needs --mqtt";
    // The discovery prefix is held to the wildcard rule of --mqtt-topic, but the error must name
    // the option that was typed.
    QTest::newRow("discovery prefix with a wildcard") << QStringList{u"--mqtt"_s, u"h"_s, u"--ha-discovery"_s, u"ha/#"_s}
                                                      << "--ha-discovery";
    QTest::newRow("queue without broker") << QStringList{u"--mqtt-queue-dir"_s, u"/var/q"_s} << "needs --mqtt";
    // 63K is 64512 bytes and refused, while 100000 is accepted above, so the lower limit lies
    // between them. Blanks inside, a sign, a two-letter unit and a fraction are refused too, as is
    // 2048G for its size. The last value is 64M in Arabic-Indic digits: only ASCII digits count.
    for (const char* size : {"63K", "1000", "64 M", "-64M", "64MB", "1.5M", "2048G", "", "٦٤M"})
        QTest::newRow(qPrintable(QStringLiteral("queue size \"%1\"").arg(QString::fromUtf8(size))))
            << QStringList{u"--mqtt"_s, u"h"_s, u"--mqtt-queue-max"_s, QString::fromUtf8(size)} << "--mqtt-queue-max";
    QTest::newRow("settings twice") << QStringList{u"--settings"_s, u"a"_s, u"--settings"_s, u"b"_s} << "more than once";
    // The hour takes one or two digits up to 23 and the minutes exactly two up to 59, with nothing
    // after them. That is why 3:05 passes above while 12:3 and 012:30 do not.
    for (const char* time : {"24:00", "12:60", "1230", "12:3", "012:30", "-1:30", "12:30:00", "noon", ""})
        QTest::newRow(qPrintable(QStringLiteral("clocks daily at \"%1\"").arg(QString::fromUtf8(time))))
            << QStringList{u"--sync-clocks"_s, QString::fromUtf8(time)} << "--sync-clocks";
    QTest::newRow("clock tolerance below a second")
        << QStringList{u"--sync-clocks-now"_s, u"--clock-tolerance"_s, u"0.5"_s} << "--clock-tolerance";
    QTest::newRow("clock tolerance not a number")
        << QStringList{u"--sync-clocks-now"_s, u"--clock-tolerance"_s, u"2s"_s} << "--clock-tolerance";
    // Either way of asking for a clock check satisfies this; the accepted rows use the tolerance
    // with --sync-clocks-now alone.
    QTest::newRow("clock tolerance without a clock check")
        << QStringList{u"--clock-tolerance"_s, u"5"_s} << "needs --sync-clocks";
    QTest::newRow("clocks daily twice")
        << QStringList{u"--sync-clocks"_s, u"01:00"_s, u"--sync-clocks"_s, u"02:00"_s} << "more than once";
}

void test_logger_options::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error_mentions);
    const auto result = parse(arguments);
    QVERIFY(!result.options);
    // A mistake must not be answered with the help, which would bury the one line that says what
    // is wrong.
    QVERIFY(!result.show_help);
    QVERIFY2(result.error.contains(error_mentions), qPrintable(result.error));
    QVERIFY(!result.error.contains(u'\n'));
    // A long value does not fill the screen.
    QVERIFY2(result.error.size() < 300, qPrintable(result.error));
}

// An empty host marks a text that must be refused. The 0 beside it only fills the column and is
// not compared.
void test_logger_options::mqtt_address_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("name") << "broker" << "broker" << 1883;
    QTest::newRow("name and port") << "broker:8883" << "broker" << 8883;
    QTest::newRow("IPv4 and port") << "192.0.2.1:1884" << "192.0.2.1" << 1884;
    QTest::newRow("IPv6 in brackets") << "[::1]:1885" << "::1" << 1885;
    QTest::newRow("IPv6 in brackets, no port") << "[::1]" << "::1" << 1883;
    // A colon promises a port, so the default of 1883 does not step in when nothing follows it.
    QTest::newRow("trailing colon") << "broker:" << "" << 0;
    QTest::newRow("letters for a port") << "broker:mqtt" << "" << 0;
    QTest::newRow("unclosed bracket") << "[::1:1883" << "" << 0;
}

void test_logger_options::mqtt_address()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    const auto address = parse_mqtt_address(text);
    if (host.isEmpty()) {
        QVERIFY(!address);
        // Refused rows end here, as there is no address to take apart.
        return;
    }
    QVERIFY(address);
    QCOMPARE(address->host, host);
    // The port column was declared as int, and QCOMPARE needs the same type on both sides.
    QCOMPARE(int(address->port), port);
}

void test_logger_options::help_lists_every_option_and_no_password_option()
{
    // A Linux build with everything.
    const auto result = parse_logger_options({u"zarvik-logger"_s, u"--help"_s}, logger_build{});
    QVERIFY(result.show_help);
    QVERIFY(!result.options);
    // The blank after --mqtt and --sync-clocks matters: without it the longer names, such as
    // --mqtt-topic, would satisfy the check even if the short option were missing. Some items are
    // no options but must be explained in the help as well.
    for (const char* option : {"--meters", "--port", "--log-dir", "--interval", "--settings", "--mqtt ", "--mqtt-topic",
                               "--mqtt-user", "--mqtt-password-file", "--mqtt-cafile", "--mqtt-queue-dir", "--mqtt-queue-max",
                               "--ha-discovery", "--sync-clocks ", "--sync-clocks-now", "--clock-tolerance",
                               "ZARVIK_MQTT_PASSWORD", "clocks.csv", "/clock"})
        QVERIFY2(result.help_text.contains(QLatin1String(option)), option);
    // Again the blank does the work, since --mqtt-password-file is rightly in the text and starts
    // the same way.
    QVERIFY(!result.help_text.contains(QLatin1String("--mqtt-password ")));
    QVERIFY(!result.help_text.contains(QLatin1String("--http-password ")));
    // The HTTP server's options, which a build without it does not offer
    // (help_speaks_of_its_own_system).
    for (const char* option : {"--metrics", "--http ", "--http-user", "--http-password-file", "/api/meters"})
        QVERIFY2(result.help_text.contains(QLatin1String(option)), option);
}

// Each row lists what the help must say and what it must not, and the two rows are mirror images.
// A text meant for one system therefore fails the test when it turns up in the other's help.
void test_logger_options::help_speaks_of_its_own_system_data()
{
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QStringList>("named");
    QTest::addColumn<QStringList>("not_named");
    const QStringList linux_only{u"$STATE_DIRECTORY"_s, u"/dev/ttyUSB0"_s, u"SIGTERM"_s, u"systemd"_s};
    const QStringList windows_only{u"%LOCALAPPDATA%\\Tamsor\\zarvik-logger"_s, u"COM3"_s, u"Ctrl+C"_s};
    // These belong to features the Windows row builds without, so they count as named on Linux and
    // not named there.
    const QStringList left_out_there{u"--metrics"_s, u"--mqtt-cafile"_s, u"--http "_s, u"--http-user"_s,
                                     u"--http-password-file"_s, u"/api/meters"_s};
    QTest::newRow("Linux") << false << linux_only + left_out_there << windows_only;
    QTest::newRow("Windows, without metrics and TLS") << true << windows_only << linux_only + left_out_there;
}

void test_logger_options::help_speaks_of_its_own_system()
{
    QFETCH(bool, windows);
    QFETCH(QStringList, named);
    QFETCH(QStringList, not_named);
    // Filled by position: {false, true, true} for the Linux row and {true, false, false} for the
    // Windows one. A change in the order of the members of logger_build would change what is
    // tested here without an error.
    const logger_build build{windows, !windows, !windows};
    const auto help = parse_logger_options({u"zarvik-logger"_s, u"--help"_s}, build);
    QVERIFY(help.show_help);
    for (const QString& text : named)
        QVERIFY2(help.help_text.contains(text), qPrintable(text));
    for (const QString& text : not_named)
        QVERIFY2(!help.help_text.contains(text), qPrintable(text));
    // Still parsed there, so that the program can say the build lacks them.
    const auto metrics = parse_logger_options({u"zarvik-logger"_s, u"--metrics"_s, u"9100"_s}, build);
    // Both are optional, so this asks first that the line was accepted and then that the metrics
    // address was set.
    QVERIFY(metrics.options && metrics.options->metrics);
}

void test_logger_options::version_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--version") << QStringList{u"--version"_s};
    QTest::newRow("-v") << QStringList{u"-v"_s};
    // Asking for the version wins over whatever else is on the line.
    QTest::newRow("before other options") << QStringList{u"--version"_s, u"--interval"_s, u"5"_s};
}

void test_logger_options::version()
{
    QFETCH(QStringList, arguments);
    const auto result = parse(arguments);
    QVERIFY(result.show_version);
    QVERIFY(!result.options);
    // The macro has to be a string literal, because the compiler joins it with the texts on either
    // side. The line break belongs to the text, ready to be printed as it is.
    QCOMPARE(result.version_text, QStringLiteral("zarvik-logger " ZARVIK_PROGRAM_VERSION "\n"));
}

// Runs the tests without an application object, which is enough as nothing here needs an event
// loop. The moc file is included after it because a Q_OBJECT class is declared in this source
// file.
QTEST_APPLESS_MAIN(test_logger_options)
#include "test_logger_options.moc"
