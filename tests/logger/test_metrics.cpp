// SPDX-License-Identifier: GPL-3.0-or-later
// The metrics page: the quantities' kinds and units, the exposition text
// (checked by promtool when it is there), and the HTTP side on loopback.
#include "logger/http_server.h"
#include "logger/metrics_text.h"
#include "logger/quantity_kinds.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// A meter whose name holds a quote, a backslash and a line break, the three characters a label
// value must escape. Five values are set; the rest stay unset and must give no sample.
meter_metrics sample_meter()
{
    meter_metrics m;
    m.meter = u"Roof \"East\"\\1\nB"_s;
    m.address = u"10.0.0.7"_s;
    m.model = u"Zarvik-N4"_s;
    m.values[0] = 230.1f;
    m.values[9] = 1.234f;
    m.values[21] = 0.98f;
    m.values[28] = 12345.67f;
    // Not a number is still a value that was set, so it is expected in the text as NaN, unlike the
    // places left unset.
    m.values[1] = std::numeric_limits<float>::quiet_NaN();
    // A quarter is exact in binary, so the printed timestamp can be compared digit for digit.
    m.last_reply_unix_seconds = 1797771931.25;
    m.requests = 12;
    m.replies = 10;
    m.misses = 2;
    return m;
}

// Wraps meters in otherwise fixed figures. The port is left unset; tests that want one add it to
// the result.
logger_figures figures_of(std::vector<meter_metrics> meters, std::optional<mqtt_metrics> mqtt)
{
    logger_figures figures;
    figures.version = u"1.2.3"_s;
    figures.interval_seconds = 5;
    figures.meters = std::move(meters);
    figures.mqtt = mqtt;
    return figures;
}

// Picks the samples of one family, in the order of the text. Requiring a brace or a space after
// the name keeps out families whose names merely begin the same way, and the HELP and TYPE lines
// drop out because they start with a hash sign.
QStringList sample_lines(const QByteArray& text, const QByteArray& family)
{
    QStringList lines;
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith(family + '{') || line.startsWith(family + ' '))
            lines.append(QString::fromUtf8(line));
    }
    return lines;
}

// Fetches a page and waits for it in a local event loop, without which the request would make no
// progress. After five seconds it gives up; with no answer the status attribute is empty and
// becomes 0, which fails the callers' checks for 200 or 404.
QByteArray http_get(QNetworkAccessManager& network, const QString& url, int* status)
{
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(url)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop is the timer's context object, so a timer still pending when this function returns
    // is dropped with the loop.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

} // namespace

// Checks the page from the inside out: the description of a quantity, the decimal scaling, one
// family at a time, the whole text, and last the text served over HTTP. The tests from
// metrics_text() outwards build their input with figures_of(), and those that look at single
// samples pick them out with sample_lines().
class test_metrics : public QObject {
    Q_OBJECT
private slots:
    void quantity_kinds_data();
    void quantity_kinds();
    void every_quantity_has_its_csv_unit();
    void scaled_decimals_data();
    void scaled_decimals();
    void base_unit_families_data();
    void base_unit_families();
    void exposition_text();
    void without_mqtt_or_replies();
    void promtool_accepts_the_text();
    void served_over_http();
};

// The rows pin the index layout. From active power at 9 on, a group takes four places, L1 to L3
// and the total, but frequency has no total and takes 25 to 27, so real energy starts at 28.
void test_metrics::quantity_kinds_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("slug");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("phase");
    QTest::newRow("first voltage") << 0 << u"v1"_s << u"V"_s << u"v1"_s << int(quantity_kind::voltage) << u"L1"_s;
    QTest::newRow("first line voltage") << 3 << u"v12"_s << u"V"_s << u"v12"_s << int(quantity_kind::voltage)
                                        << u"L1-L2"_s;
    // The name and the phase differ in direction here: v13 is described as L3-L1, closing the
    // circle after L1-L2 and L2-L3.
    QTest::newRow("line voltage") << 5 << u"v13"_s << u"V"_s << u"v13"_s << int(quantity_kind::voltage) << u"L3-L1"_s;
    QTest::newRow("current") << 8 << u"i3"_s << u"A"_s << u"i3"_s << int(quantity_kind::current) << u"L3"_s;
    QTest::newRow("active power") << 9 << u"Active Power L1"_s << u"kW"_s << u"active_power_l1"_s
                                  << int(quantity_kind::active_power) << u"L1"_s;
    QTest::newRow("reactive power total") << 16 << u"Reactive Power Total"_s << u"kvar"_s << u"reactive_power_total"_s
                                          << int(quantity_kind::reactive_power) << u"total"_s;
    QTest::newRow("apparent power") << 17 << u"Apparent Power L1"_s << u"kVA"_s << u"apparent_power_l1"_s
                                    << int(quantity_kind::apparent_power) << u"L1"_s;
    QTest::newRow("power factor, no unit") << 24 << u"Power Factor Total"_s << u""_s << u"power_factor_total"_s
                                           << int(quantity_kind::power_factor) << u"total"_s;
    QTest::newRow("frequency, no total") << 27 << u"Frequency L3"_s << u"Hz"_s << u"frequency_l3"_s
                                         << int(quantity_kind::frequency) << u"L3"_s;
    QTest::newRow("real energy") << 28 << u"Real Energy L1"_s << u"kWh"_s << u"real_energy_l1"_s
                                 << int(quantity_kind::active_energy) << u"L1"_s;
    QTest::newRow("reactive energy") << 35 << u"Reactive Energy Total"_s << u"kvarh"_s << u"reactive_energy_total"_s
                                     << int(quantity_kind::reactive_energy) << u"total"_s;
    QTest::newRow("last") << 39 << u"Apparent Energy Total"_s << u"kVAh"_s << u"apparent_energy_total"_s
                          << int(quantity_kind::apparent_energy) << u"total"_s;
}

void test_metrics::quantity_kinds()
{
    QFETCH(int, index);
    const quantity_description& q = describe_quantity(static_cast<std::size_t>(index));
    QTEST(q.name, "name");
    QTEST(q.unit, "unit");
    QTEST(q.slug, "slug");
    QTEST(int(q.kind), "kind");
    QTEST(q.phase, "phase");
}

void test_metrics::every_quantity_has_its_csv_unit()
{
    // The CSV spells the units its own way; each must be the one described.
    const QHash<QString, QString> spelled{{u"Volt"_s, u"V"_s}, {u"Amp"_s, u"A"_s},    {u"KW"_s, u"kW"_s},
                                          {u"KVAR"_s, u"kvar"_s}, {u"KVA"_s, u"kVA"_s}, {u"Hz"_s, u"Hz"_s},
                                          {u"KWh"_s, u"kWh"_s}, {u"KVARh"_s, u"kvarh"_s}, {u"KVAh"_s, u"kVAh"_s}};
    QSet<QString> slugs;
    for (std::size_t i = 0; i < parameter_count; ++i) {
        const quantity_description& q = describe_quantity(i);
        // The unit is taken from the brackets at the end of the key: what follows the opening one,
        // less the closing one, so a key ending in (KW) gives KW and must be described as kW. A
        // key without brackets gives an empty string, for which the lookup also returns an empty
        // one, matching a quantity without a unit.
        const qsizetype open = q.key.indexOf(u'(');
        const QString csv_unit = open < 0 ? QString() : q.key.mid(open + 1).chopped(1);
        QCOMPARE(spelled.value(csv_unit), q.unit);
        // Two quantities with the same slug could not be told apart by it, so a repeat fails and
        // names the slug.
        QVERIFY2(!slugs.contains(q.slug), qPrintable(q.slug));
        slugs.insert(q.slug);
    }
}

// Each row expects shown × factor × 10^power10, written as a decimal text. The comparison is
// between texts, so a digit gained or lost by binary rounding fails the row.
void test_metrics::scaled_decimals_data()
{
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<int>("factor");
    QTest::addColumn<int>("power10");
    QTest::addColumn<QByteArray>("scaled");
    QTest::newRow("kW to W") << QByteArray("1.2345") << 1 << 3 << QByteArray("1234.5");
    QTest::newRow("whole") << QByteArray("230.1") << 1 << 0 << QByteArray("230.1");
    // One kWh is 3.6 million joules, given as 36 and a power of 5 so that both stay whole:
    // 12345.67 × 36 is 444444.12, and moving the point five places gives 44444412000.
    QTest::newRow("kWh to J") << QByteArray("12345.67") << 36 << 5 << QByteArray("44444412000");
    QTest::newRow("small kWh to J") << QByteArray("0.0001") << 36 << 5 << QByteArray("360");
    QTest::newRow("negative") << QByteArray("-0.25") << 1 << 3 << QByteArray("-250");
    QTest::newRow("still a fraction") << QByteArray("0.001234") << 1 << 3 << QByteArray("1.234");
    QTest::newRow("zero") << QByteArray("0") << 36 << 5 << QByteArray("0");
    // An exponent in the input is worked into the result: 1.234568e+07 times a thousand is written
    // out as 12345680000.
    QTest::newRow("exponent") << QByteArray("1.234568e+07") << 1 << 3 << QByteArray("12345680000");
    // Near the top of the float range the result keeps an exponent behind whole digits: 3402823 ×
    // 36 is 122501628, and the powers 32 and 5 add up to 37.
    QTest::newRow("large exponent") << QByteArray("3.402823e+38") << 36 << 5 << QByteArray("122501628e37");
    // The same form holds at the small end: 1.5e-30 is 15e-31, and three more powers of ten make
    // it 15e-28.
    QTest::newRow("tiny") << QByteArray("1.5e-30") << 1 << 3 << QByteArray("15e-28");
}

void test_metrics::scaled_decimals()
{
    QFETCH(QByteArray, shown);
    QFETCH(int, factor);
    QFETCH(int, power10);
    QTEST(scaled_decimal(shown, factor, power10), "scaled");
}

void test_metrics::base_unit_families_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("sample");
    const QString labels = u"meter=\"Pump\",address=\"7\",model=\"Zarvik-S1\""_s;
    // Builds the full expected line from the family, the labels of the one meter and the phase, so
    // a row gives just what differs. The labels must match the meter set up in
    // base_unit_families().
    const auto row = [&](const char* name, int index, float value, const QString& family, const char* phase,
                         const char* text) {
        QTest::newRow(name) << index << value << family + u'{' + labels + u",phase=\""_s + QLatin1String(phase)
                + u"\"} "_s + QLatin1String(text);
    };
    row("volts", 0, 230.1f, u"zarvik_voltage_volts"_s, "L1", "230.1");
    row("line volts", 4, 398.7f, u"zarvik_voltage_volts"_s, "L2-L3", "398.7");
    row("amperes", 7, 12.5f, u"zarvik_current_amperes"_s, "L2", "12.5");
    // The value goes in as the meter gives it, in kW, and must come out in watts: 1.2345 becomes
    // 1234.5.
    row("watts from kW", 12, 1.2345f, u"zarvik_active_power_watts"_s, "total", "1234.5");
    row("vars from kvar", 13, -0.5f, u"zarvik_reactive_power_vars"_s, "L1", "-500");
    row("voltamperes from kVA", 19, 2.25f, u"zarvik_apparent_power_voltamperes"_s, "L3", "2250");
    row("power factor", 24, 0.98f, u"zarvik_power_factor"_s, "total", "0.98");
    row("hertz", 26, 49.99f, u"zarvik_frequency_hertz"_s, "L2", "49.99");
    row("joules from kWh", 31, 12345.67f, u"zarvik_active_energy_joules_total"_s, "total", "44444412000");
    // Reactive energy is not turned into joules as active energy is; it is only scaled by a
    // thousand, so 1.5 kvarh becomes 1500 varhours.
    row("varhours from kvarh", 32, 1.5f, u"zarvik_reactive_energy_varhours_total"_s, "L1", "1500");
    row("voltamperehours from kVAh", 39, 0.001f, u"zarvik_apparent_energy_voltamperehours_total"_s, "total", "1");
    row("not a number stays so", 25, std::numeric_limits<float>::quiet_NaN(), u"zarvik_frequency_hertz"_s, "L1", "NaN");
}

void test_metrics::base_unit_families()
{
    QFETCH(int, index);
    QFETCH(float, value);
    QFETCH(QString, sample);
    meter_metrics m;
    m.meter = u"Pump"_s;
    m.address = u"7"_s;
    m.model = u"Zarvik-S1"_s;
    // A single value is set, so the whole text may hold exactly one sample of the expected family.
    // Comparing complete lists also fails on a stray second line.
    m.values[static_cast<std::size_t>(index)] = value;
    const QByteArray text = metrics_text(figures_of({m}, std::nullopt));
    const QString family = sample.left(sample.indexOf(u'{'));
    QCOMPARE(sample_lines(text, family.toUtf8()), QStringList(sample));
    const quantity_metric& metric = metric_of(describe_quantity(static_cast<std::size_t>(index)).kind);
    // The name and type found through the quantity's kind must be the ones announced in the text,
    // and announced once.
    QCOMPARE(text.count(QByteArray("# TYPE ") + metric.name + ' ' + metric.type + '\n'), qsizetype(1));
    // The old form still carries the value as shown.
    QCOMPARE(sample_lines(text, "zarvik_meter_value").size(), qsizetype(1));
}

void test_metrics::exposition_text()
{
    // The three counts differ so that a mix-up shows: the checks below expect 41 published, 7
    // queued and 3 dropped.
    mqtt_metrics mqtt{41, 7, 3, true};
    // The two meters differ in name and condition alone, so the up samples of 1 and 0 can come
    // from nothing but the condition.
    meter_metrics silent = sample_meter();
    silent.meter = u"Cellar"_s;
    silent.condition = meter_condition::silent;
    meter_metrics answering = sample_meter();
    answering.condition = meter_condition::answering;
    logger_figures figures = figures_of({answering, silent}, mqtt);
    figures.port = port_metrics{3, u"/dev/ttyUSB0"_s, false};
    const QByteArray both = metrics_text(figures);
    QCOMPARE(sample_lines(both, "zarvik_build_info"), QStringList(u"zarvik_build_info{version=\"1.2.3\"} 1"_s));
    const QString roof_labels = uR"(meter="Roof \"East\"\\1\nB",address="10.0.0.7",model="Zarvik-N4")"_s;
    QCOMPARE(sample_lines(both, "zarvik_meter_up"),
             QStringList({u"zarvik_meter_up{"_s + roof_labels + u"} 1"_s,
                          u"zarvik_meter_up{meter=\"Cellar\",address=\"10.0.0.7\",model=\"Zarvik-N4\"} 0"_s}));
    QCOMPARE(sample_lines(both, "zarvik_port_open"), QStringList(u"zarvik_port_open{port=\"3\",device=\"/dev/ttyUSB0\"} 0"_s));
    QCOMPARE(sample_lines(both, "zarvik_mqtt_connected"), QStringList(u"zarvik_mqtt_connected 1"_s));
    QVERIFY(both.contains("# HELP zarvik_meter_value Deprecated"));

    // A second text with one meter, so that each family of the meter checked below has a single
    // label set.
    const QByteArray text = metrics_text(figures_of({sample_meter()}, mqtt));
    const QString labels = uR"(meter="Roof \"East\"\\1\nB",address="10.0.0.7",model="Zarvik-N4")"_s;
    // The samples come in index order and keep the units as shown, kW and kWh, without scaling.
    // Five lines for five set values also proves that unset ones are left out.
    QCOMPARE(sample_lines(text, "zarvik_meter_value"),
             QStringList({u"zarvik_meter_value{"_s + labels + uR"(,quantity="v1",unit="V"} 230.1)"_s,
                          u"zarvik_meter_value{"_s + labels + uR"(,quantity="v2",unit="V"} NaN)"_s,
                          u"zarvik_meter_value{"_s + labels + uR"(,quantity="Active Power L1",unit="kW"} 1.234)"_s,
                          u"zarvik_meter_value{"_s + labels + uR"(,quantity="Power Factor L1",unit=""} 0.98)"_s,
                          u"zarvik_meter_value{"_s + labels + uR"(,quantity="Real Energy L1",unit="kWh"} 12345.67)"_s}));
    QCOMPARE(sample_lines(text, "zarvik_meter_last_reply_timestamp_seconds"),
             QStringList(u"zarvik_meter_last_reply_timestamp_seconds{"_s + labels + u"} 1797771931.25"_s));
    QCOMPARE(sample_lines(text, "zarvik_meter_requests_total"), QStringList(u"zarvik_meter_requests_total{"_s + labels + u"} 12"_s));
    QCOMPARE(sample_lines(text, "zarvik_meter_replies_total"), QStringList(u"zarvik_meter_replies_total{"_s + labels + u"} 10"_s));
    QCOMPARE(sample_lines(text, "zarvik_meter_misses_total"), QStringList(u"zarvik_meter_misses_total{"_s + labels + u"} 2"_s));
    QCOMPARE(sample_lines(text, "zarvik_mqtt_published_total"), QStringList(u"zarvik_mqtt_published_total 41"_s));
    QCOMPARE(sample_lines(text, "zarvik_mqtt_queued_readings"), QStringList(u"zarvik_mqtt_queued_readings 7"_s));
    QCOMPARE(sample_lines(text, "zarvik_mqtt_dropped_total"), QStringList(u"zarvik_mqtt_dropped_total 3"_s));
    // Every family is announced once, before its samples.
    for (const char* family : {"zarvik_meter_value gauge", "zarvik_meter_requests_total counter",
                               "zarvik_mqtt_queued_readings gauge", "zarvik_mqtt_dropped_total counter",
                               "zarvik_voltage_volts gauge", "zarvik_active_energy_joules_total counter"}) {
        QCOMPARE(text.count(QByteArray("# TYPE ") + family + '\n'), qsizetype(1));
    }
    // The exposition format wants the last line ended by a line feed too.
    QVERIFY(text.endsWith('\n'));
}

// A meter that was asked three times and did not answer keeps its counters on the page, but has no
// value samples and no time of a last reply.
void test_metrics::without_mqtt_or_replies()
{
    meter_metrics silent;
    silent.meter = u"Pump"_s;
    silent.address = u"7"_s;
    silent.model = u"Zarvik-S1"_s;
    silent.requests = 3;
    silent.misses = 3;
    const QByteArray text = metrics_text(figures_of({silent}, std::nullopt));
    QVERIFY(sample_lines(text, "zarvik_meter_value").isEmpty());
    QVERIFY(sample_lines(text, "zarvik_meter_last_reply_timestamp_seconds").isEmpty());
    QCOMPARE(sample_lines(text, "zarvik_meter_misses_total"),
             QStringList(uR"(zarvik_meter_misses_total{meter="Pump",address="7",model="Zarvik-S1"} 3)"_s));
    // Searching the whole text, not just the samples, also rules out HELP and TYPE lines for a
    // broker that is not configured.
    QVERIFY(!text.contains("zarvik_mqtt"));
}

void test_metrics::promtool_accepts_the_text()
{
    const QString promtool = QStandardPaths::findExecutable(u"promtool"_s);
    if (promtool.isEmpty())
        QSKIP("needs promtool (Debian package prometheus)");
    meter_metrics other = sample_meter();
    other.meter = u"Cellar"_s;
    // Minus infinity takes the place where the other meter has NaN, so promtool sees both special
    // values in one family.
    other.values[1] = -std::numeric_limits<float>::infinity();
    // Checked once without the broker's figures and once with them, since its families are present
    // in just one of the cases.
    for (const auto& mqtt : {std::optional<mqtt_metrics>{}, std::optional(mqtt_metrics{1, 2, 3, true})}) {
        QProcess check;
        check.start(promtool, {u"check"_s, u"metrics"_s});
        QVERIFY(check.waitForStarted(5000));
        logger_figures figures = figures_of({sample_meter(), other}, mqtt);
        figures.port = port_metrics{1, u"/dev/ttyS0"_s, true};
        check.write(metrics_text(figures));
        // promtool reads its input to the end, so without closing the channel it would go on
        // waiting and the check below would time out.
        check.closeWriteChannel();
        QVERIFY(check.waitForFinished(20000));
        const QByteArray said = check.readAllStandardOutput() + check.readAllStandardError();
        QVERIFY2(check.exitCode() == 0, said.constData());
        QVERIFY2(said.trimmed().isEmpty(), said.constData()); // not even a lint remark
    }
}

void test_metrics::served_over_http()
{
    if (!http_server_in_this_build())
        QSKIP("this build has no HTTP server (the logger refuses --metrics)");
    int asked = 0;
    // The callback counts its calls, which lets the test see when the page is built. The figures
    // it returns are fixed, so the body can be compared with a text made directly from the same
    // ones.
    http_server server(http_routes::metrics_only, std::nullopt, [&asked] {
        ++asked;
        return figures_of({}, std::nullopt);
    });
    QString error;
    // Port 0 lets the system choose a free one, so the test does not clash with other programs;
    // the address used below is made from the port the server reports.
    QVERIFY2(server.listen(QHostAddress(u"127.0.0.1"_s), 0, error), qPrintable(error));
    QVERIFY(server.port() != 0);
    const QString base = u"http://127.0.0.1:%1"_s.arg(server.port());
    QNetworkAccessManager network;
    int status = 0;
    QCOMPARE(http_get(network, base + u"/metrics"_s, &status), metrics_text(figures_of({}, std::nullopt)));
    QCOMPARE(status, 200);
    QCOMPARE(asked, 1); // built for each scrape, not before
    QCOMPARE(http_get(network, base + u"/healthz"_s, &status), QByteArray("ok\n"));
    QCOMPARE(status, 200);
    http_get(network, base + u"/metrics/../etc"_s, &status);
    QCOMPARE(status, 404);
    http_get(network, base + u"/"_s, &status);
    QCOMPARE(status, 404);

    // A port that is taken is told, with the system's reason.
    http_server second(http_routes::metrics_only, std::nullopt, [] { return logger_figures(); });
    // The first server still holds the port, so listening must fail, and the message must name the
    // port.
    QVERIFY(!second.listen(QHostAddress(u"127.0.0.1"_s), server.port(), error));
    QVERIFY2(error.contains(QString::number(server.port())), qPrintable(error));
}

// Gives the tests an application object without a GUI, which the event loop, the network access
// and the child process build on.
QTEST_GUILESS_MAIN(test_metrics)
#include "test_metrics.moc"
