// The logger's command line: what each option takes, and the one-line errors.
#include "base/program_version.h"
#include "logger/logger_options.h"

#include <QTest>

using namespace Qt::StringLiterals;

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
    void version_data();
    void version();
};

namespace {

logger_options_result parse(QStringList arguments)
{
    arguments.prepend(QStringLiteral("zarvik-logger"));
    return parse_logger_options(arguments);
}

} // namespace

void test_logger_options::defaults()
{
    const auto result = parse({});
    QVERIFY(result.options);
    const logger_options& o = *result.options;
    QVERIFY(o.settings_file.isEmpty());
    QVERIFY(o.meters.isEmpty());
    QVERIFY(o.port_devices.empty());
    QVERIFY(o.log_dir.isEmpty());
    QVERIFY(!o.interval_seconds);
    QVERIFY(!o.mqtt);
    QCOMPARE(o.mqtt_prefix, QStringLiteral("zarvik"));
}

void test_logger_options::accepted_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::newRow("settings") << QStringList{u"--settings"_s, u"/etc/zarvik/meters.txt"_s} << "settings"
                              << "/etc/zarvik/meters.txt";
    QTest::newRow("meters, blanks and empty items dropped")
        << QStringList{u"--meters"_s, u" 5-Zarvik-S1 ,, 10.0.0.7,"_s} << "meters" << "5-Zarvik-S1|10.0.0.7";
    QTest::newRow("ports repeat, the last of one number wins")
        << QStringList{u"--port"_s, u"1=/dev/ttyUSB0"_s, u"--port"_s, u"3=/dev/ttyS9"_s, u"--port"_s, u"1=/dev/ttyUSB1"_s} << "ports"
        << "1=/dev/ttyUSB1|3=/dev/ttyS9";
    QTest::newRow("interval with a fraction") << QStringList{u"--interval"_s, u"2.5"_s} << "interval" << "2.5";
    QTest::newRow("mqtt default port") << QStringList{u"--mqtt"_s, u"broker.lan"_s} << "mqtt" << "broker.lan:1883";
    QTest::newRow("mqtt with port") << QStringList{u"--mqtt=127.0.0.1:18830"_s} << "mqtt" << "127.0.0.1:18830";
    QTest::newRow("prefix with levels, trailing slash dropped")
        << QStringList{u"--mqtt"_s, u"h"_s, u"--mqtt-topic"_s, u"site/zarvik/"_s} << "prefix" << "site/zarvik";
    QTest::newRow("user and password file")
        << QStringList{u"--mqtt"_s, u"h"_s, u"--mqtt-user"_s, u"logger"_s, u"--mqtt-password-file"_s, u"/run/pw"_s} << "user"
        << "logger:/run/pw";
}

void test_logger_options::accepted()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    const auto result = parse(arguments);
    QVERIFY2(result.options, qPrintable(result.error));
    const logger_options& o = *result.options;
    QString got;
    if (field == QLatin1String("settings"))
        got = o.settings_file;
    else if (field == QLatin1String("meters"))
        got = o.meters.join(u'|');
    else if (field == QLatin1String("ports")) {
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
    QCOMPARE(got, expected);
}

void test_logger_options::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error_mentions");
    QTest::newRow("unknown option") << QStringList{u"--verbose"_s} << "verbose";
    QTest::newRow("a password option does not exist") << QStringList{u"--mqtt"_s, u"h"_s, u"--mqtt-password"_s, u"x"_s}
                                                      << "mqtt-password";
    QTest::newRow("stray argument") << QStringList{u"meters.txt"_s} << "meters.txt";
    QTest::newRow("meters naming nothing") << QStringList{u"--meters"_s, u" , "_s} << "--meters";
    QTest::newRow("port without device") << QStringList{u"--port"_s, u"1="_s} << "--port";
    QTest::newRow("port number 0") << QStringList{u"--port"_s, u"0=/dev/ttyS0"_s} << "--port";
    QTest::newRow("port without number") << QStringList{u"--port"_s, u"/dev/ttyS0"_s} << "--port";
    QTest::newRow("interval below 1 s") << QStringList{u"--interval"_s, u"0.5"_s} << "--interval";
    QTest::newRow("interval not a number") << QStringList{u"--interval"_s, u"12s"_s} << "--interval";
    QTest::newRow("interval over a day") << QStringList{u"--interval"_s, u"90000"_s} << "--interval";
    QTest::newRow("mqtt port 0") << QStringList{u"--mqtt"_s, u"h:0"_s} << "--mqtt";
    QTest::newRow("mqtt port too big") << QStringList{u"--mqtt"_s, u"h:65536"_s} << "--mqtt";
    QTest::newRow("mqtt empty host") << QStringList{u"--mqtt"_s, u":1883"_s} << "--mqtt";
    QTest::newRow("mqtt bare IPv6") << QStringList{u"--mqtt"_s, u"::1"_s} << "--mqtt";
    QTest::newRow("prefix with a wildcard") << QStringList{u"--mqtt"_s, u"h"_s, u"--mqtt-topic"_s, u"a/+/b"_s} << "--mqtt-topic";
    QTest::newRow("prefix with #") << QStringList{u"--mqtt"_s, u"h"_s, u"--mqtt-topic"_s, u"a#"_s} << "--mqtt-topic";
    QTest::newRow("prefix with a control character")
        << QStringList{u"--mqtt"_s, u"h"_s, u"--mqtt-topic"_s, u"a\tb"_s} << "--mqtt-topic";
    QTest::newRow("user without broker") << QStringList{u"--mqtt-user"_s, u"u"_s} << "needs --mqtt";
    QTest::newRow("CA file without broker") << QStringList{u"--mqtt-cafile"_s, u"/etc/ca.pem"_s} << "needs --mqtt";
    QTest::newRow("settings twice") << QStringList{u"--settings"_s, u"a"_s, u"--settings"_s, u"b"_s} << "more than once";
}

void test_logger_options::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error_mentions);
    const auto result = parse(arguments);
    QVERIFY(!result.options);
    QVERIFY(!result.show_help);
    QVERIFY2(result.error.contains(error_mentions), qPrintable(result.error));
    QVERIFY(!result.error.contains(u'\n'));
}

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
        return;
    }
    QVERIFY(address);
    QCOMPARE(address->host, host);
    QCOMPARE(int(address->port), port);
}

void test_logger_options::help_lists_every_option_and_no_password_option()
{
    const auto result = parse({QStringLiteral("--help")});
    QVERIFY(result.show_help);
    QVERIFY(!result.options);
    for (const char* option : {"--meters", "--port", "--log-dir", "--interval", "--settings", "--mqtt ", "--mqtt-topic",
                               "--mqtt-user", "--mqtt-password-file", "--mqtt-cafile", "ZARVIK_MQTT_PASSWORD"})
        QVERIFY2(result.help_text.contains(QLatin1String(option)), option);
    QVERIFY(!result.help_text.contains(QLatin1String("--mqtt-password ")));
}

void test_logger_options::version_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--version") << QStringList{u"--version"_s};
    QTest::newRow("-v") << QStringList{u"-v"_s};
    QTest::newRow("before other options") << QStringList{u"--version"_s, u"--interval"_s, u"5"_s};
}

void test_logger_options::version()
{
    QFETCH(QStringList, arguments);
    const auto result = parse(arguments);
    QVERIFY(result.show_version);
    QVERIFY(!result.options);
    QCOMPARE(result.version_text, QStringLiteral("zarvik-logger " ZARVIK_PROGRAM_VERSION "\n"));
}

QTEST_APPLESS_MAIN(test_logger_options)
#include "test_logger_options.moc"
