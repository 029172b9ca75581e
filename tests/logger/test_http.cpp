// SPDX-License-Identifier: GPL-3.0-or-later
// The logger's HTTP side: what each request is answered (routes, methods,
// names, logins), the API's JSON and the page, and the server itself under
// requests that are bad, slow or too many.
#include "base/value_text.h"
#include "logger/http_routes.h"
#include "logger/http_server.h"
#include "logger/meters_api.h"
#include "logger/reading_json.h"
#include "logger/status_page.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Three meters, each for a different case: one on the LAN that answers, one on the bus that is
// silent behind a closed port, and one that has had no reply yet. The function itself is handed to
// answer_http() and http_server as their source of figures. Since its time is fixed, two calls
// give the same figures, which the Content-Length check in bad_requests() relies on.
logger_figures sample_figures()
{
    logger_figures figures;
    // The offset of 3600 s is part of the sample: published times must come out with +01:00,
    // whatever the time zone of the machine that runs the tests.
    figures.now = QDateTime(QDate(2027, 1, 4), QTime(10, 0, 30), Qt::OffsetFromUTC, 3600);
    figures.version = u"3.1.0"_s;
    figures.interval_seconds = 5;
    meter_metrics roof;
    roof.meter = u"Roof"_s;
    roof.level = u"Roof"_s;
    roof.address = u"127.0.0.9"_s;
    roof.model = u"Zarvik-N4"_s;
    roof.on_lan = true;
    roof.condition = meter_condition::answering;
    // Only places 0, 12 and 31 get a value. The others keep their default, which the API test
    // expects to be shown as no_value_text.
    roof.values[0] = 230.1f;
    roof.values[12] = 1.2345f;
    roof.values[31] = 12345.67f;
    // Two seconds before now, so the age expected in the API is 2.0 and on the page "2 s".
    roof.last_reply_time = figures.now.addSecs(-2);
    // The same moment as last_reply_time, in seconds with the milliseconds as fraction. Whoever
    // changes one must change the other, as api_follows_each_round() does.
    roof.last_reply_unix_seconds = static_cast<double>(roof.last_reply_time.toMSecsSinceEpoch()) / 1000.0;
    roof.requests = 12;
    roof.replies = 11;
    roof.misses = 1;
    roof.clock_check = u"2027-01-04 02:00:03: set, 31.2 s off"_s;
    meter_metrics pump;
    // Quotes, spaces and angle brackets in one name: it must be escaped as text in HTML,
    // percent-encoded in links and escaped again in JSON. Here the level equals the description.
    pump.meter = u"Pump \"A\" <b>"_s;
    pump.level = pump.meter;
    pump.address = u"5"_s;
    pump.model = u"Zarvik-S1"_s;
    pump.condition = meter_condition::silent;
    meter_metrics cellar;
    cellar.meter = u"Cellar/1"_s;
    // The level differs from the description, so that a test can tell which of the two a path or a
    // link is made from.
    cellar.level = u"Cellar_1"_s;
    cellar.address = u"6"_s;
    cellar.model = u"Zarvik-S1"_s;
    figures.meters = {roof, pump, cellar};
    // The last field says whether the port is open. Closed, it turns the silent pump into "port
    // closed", while the roof, being on the LAN, is not touched by it.
    figures.port = port_metrics{1, u"/dev/ttyUSB0"_s, false};
    return figures;
}

// Asks the routing directly, without a socket. The cache is new for each call, so no answer here
// can depend on an earlier one; the tests that are about the cache keep their own.
http_reply ask(const QByteArray& method, const QByteArray& target, http_routes routes = http_routes::everything,
               const std::optional<http_login>& login = std::nullopt, const QByteArray& authorization = {})
{
    meters_json_cache cache;
    return answer_http({method, target, authorization}, routes, login, sample_figures, cache);
}

// A raw client: sends bytes, collects what comes back until the server
// closes or the time is up.
struct raw_client {
    // Held by pointer so that ask_again() can put a new socket in place of a used one.
    std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
    QByteArray received;
    bool closed = false;

    // The handlers capture this, so a raw_client must stay where it is once opened. The socket is
    // also the context of each connection, so the handlers go when the socket goes.
    void open(quint16 port)
    {
        QObject::connect(socket.get(), &QTcpSocket::readyRead, socket.get(), [this] { received += socket->readAll(); });
        QObject::connect(socket.get(), &QTcpSocket::disconnected, socket.get(), [this] { closed = true; });
        // A refused connection gives an error but no disconnected signal, so an error has to count
        // as closed too. What is still in the buffer is read first, so that whoever sees closed
        // also finds the last bytes in received.
        QObject::connect(socket.get(), &QTcpSocket::errorOccurred, socket.get(), [this] {
            received += socket->readAll();
            closed = true;
        });
        socket->connectToHost(QHostAddress::LocalHost, port);
    }
};

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name, which then runs once per row. The class has no fields: each test
// builds its own figures, cache, server and clients, so none depends on another having run.
class test_http : public QObject {
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void api_is_the_published_reading();
    void api_follows_each_round();
    void api_shows_the_list_as_it_is_now();
    void api_shows_values_in_the_locale_data();
    void api_shows_values_in_the_locale();
    void statuses_data();
    void statuses();
    void page_is_whole_and_escaped();
    void meter_page_has_every_quantity();
    void bad_requests_data();
    void bad_requests();
    void slow_clients_are_cut_off();
    void many_connections_wait_their_turn();
};

void test_http::answers_data()
{
    // The column names and types must match the QFETCH and QTEST lines in answers(). The routes
    // travel as int and are cast back there.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("routes");
    // An empty value is not the same as "-": a login is then asked for, but the request brings
    // none.
    QTest::addColumn<QByteArray>("authorization"); // "-": no login asked
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("content_type");
    const int all = int(http_routes::everything), metrics = int(http_routes::metrics_only);
    const QByteArray none = "-", html = "text/html; charset=utf-8", json = "application/json",
                     text = "text/plain; charset=utf-8", prom = metrics_content_type;
    // The password has a colon in it. Basic authentication ends the user name at the first colon,
    // so this must be read as the user "tech" and everything after that colon as the password.
    const QByteArray good = "Basic " + QByteArray("tech:s3cret:x").toBase64();
    QTest::newRow("page") << QByteArray("GET") << QByteArray("/") << all << none << 200 << html;
    QTest::newRow("page by HEAD") << QByteArray("HEAD") << QByteArray("/") << all << none << 200 << html;
    QTest::newRow("page with a query") << QByteArray("GET") << QByteArray("/?x=1") << all << none << 200 << html;
    QTest::newRow("API") << QByteArray("GET") << QByteArray("/api/meters") << all << none << 200 << json;
    QTest::newRow("one meter's API") << QByteArray("GET") << QByteArray("/api/meters/Roof") << all << none << 200 << json;
    QTest::newRow("meter page") << QByteArray("GET") << QByteArray("/meter/Roof") << all << none << 200 << html;
    // Decoded, the last part is Pump "A" <b>, the pump's level.
    QTest::newRow("meter by its encoded level") << QByteArray("GET") << QByteArray("/meter/Pump%20%22A%22%20%3Cb%3E")
                                                << all << none << 200 << html;
    QTest::newRow("meter by its level, not its description") << QByteArray("GET") << QByteArray("/meter/Cellar_1")
                                                             << all << none << 200 << html;
    // Decoded this is Cellar/1, a description that exists, yet the answer is 404 because meters
    // are found by level alone.
    QTest::newRow("description is no name") << QByteArray("GET") << QByteArray("/meter/Cellar%2F1") << all << none
                                            << 404 << text;
    QTest::newRow("metrics") << QByteArray("GET") << QByteArray("/metrics") << all << none << 200 << prom;
    QTest::newRow("healthz") << QByteArray("GET") << QByteArray("/healthz") << all << none << 200 << text;
    QTest::newRow("POST") << QByteArray("POST") << QByteArray("/") << all << none << 405 << text;
    QTest::newRow("PUT on the API") << QByteArray("PUT") << QByteArray("/api/meters") << all << none << 405 << text;
    QTest::newRow("DELETE a meter") << QByteArray("DELETE") << QByteArray("/api/meters/Roof") << all << none << 405
                                    << text;
    QTest::newRow("unknown path") << QByteArray("GET") << QByteArray("/index.html") << all << none << 404 << text;
    QTest::newRow("no name") << QByteArray("GET") << QByteArray("/meter/") << all << none << 404 << text;
    QTest::newRow("name in other case") << QByteArray("GET") << QByteArray("/meter/roof") << all << none << 404 << text;
    QTest::newRow("dots") << QByteArray("GET") << QByteArray("/meter/../../etc/passwd") << all << none << 404 << text;
    // The name decodes to one with slashes in it. It is only compared with the levels in the list,
    // and no meter is called that.
    QTest::newRow("encoded dots") << QByteArray("GET") << QByteArray("/meter/%2e%2e%2f%2e%2e%2fetc%2fpasswd") << all
                                  << none << 404 << text;
    // The decoded name is five characters long, "Roof" and a NUL. Were it cut at the NUL as a C
    // string is, it would match the roof and give 200.
    QTest::newRow("NUL in a name") << QByteArray("GET") << QByteArray("/meter/Roof%00") << all << none << 404 << text;
    // The byte FF occurs nowhere in valid UTF-8, so there is no name to look up.
    QTest::newRow("not UTF-8") << QByteArray("GET") << QByteArray("/meter/%FF") << all << none << 404 << text;
    QTest::newRow("a meter page under API") << QByteArray("GET") << QByteArray("/api/meters/Roof/x") << all << none
                                            << 404 << text;
    QTest::newRow("--metrics serves no page") << QByteArray("GET") << QByteArray("/") << metrics << none << 404 << text;
    QTest::newRow("--metrics serves no API") << QByteArray("GET") << QByteArray("/api/meters") << metrics << none
                                             << 404 << text;
    QTest::newRow("--metrics serves metrics") << QByteArray("GET") << QByteArray("/metrics") << metrics << none << 200
                                              << prom;
    QTest::newRow("login missing") << QByteArray("GET") << QByteArray("/") << all << QByteArray() << 401 << text;
    QTest::newRow("login missing for metrics") << QByteArray("GET") << QByteArray("/metrics") << metrics << QByteArray()
                                               << 401 << text;
    // This path is answered without a login even where one is set, as opposed to the two rows
    // before it.
    QTest::newRow("login missing, healthz tells nothing") << QByteArray("GET") << QByteArray("/healthz") << all
                                                          << QByteArray() << 200 << text;
    QTest::newRow("login given") << QByteArray("GET") << QByteArray("/api/meters") << all << good << 200 << json;
    // The name of the scheme is compared without regard to case; user and password are not, as the
    // row "wrong user" shows with its capital T.
    QTest::newRow("login scheme in lower case") << QByteArray("GET") << QByteArray("/") << all
                                                << "basic " + QByteArray("tech:s3cret:x").toBase64() << 200 << html;
    // The password here stops before its second colon. It must be compared whole, so a matching
    // beginning is not enough.
    QTest::newRow("wrong password") << QByteArray("GET") << QByteArray("/") << all
                                    << "Basic " + QByteArray("tech:s3cret").toBase64() << 401 << text;
    QTest::newRow("wrong user") << QByteArray("GET") << QByteArray("/") << all
                                << "Basic " + QByteArray("Tech:s3cret:x").toBase64() << 401 << text;
    QTest::newRow("not base64") << QByteArray("GET") << QByteArray("/") << all << QByteArray("Basic ***") << 401 << text;
    QTest::newRow("another scheme") << QByteArray("GET") << QByteArray("/") << all
                                    << "Bearer " + QByteArray("tech:s3cret:x").toBase64() << 401 << text;
    // Without a login this could be 401 or 405. The 405 fixes the order: the method is checked
    // first.
    QTest::newRow("method before login") << QByteArray("POST") << QByteArray("/") << all << QByteArray() << 405 << text;
}

void test_http::answers()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(int, routes);
    QFETCH(QByteArray, authorization);
    // The mark "-" gives no login at all, so answer_http() asks for none. Every other row runs
    // against the same login, whatever it sends.
    const std::optional<http_login> login =
        authorization == "-" ? std::nullopt : std::optional(http_login{u"tech"_s, "s3cret:x"});
    const http_reply reply = ask(method, target, http_routes(routes), login, authorization == "-" ? QByteArray() : authorization);
    QTEST(reply.status, "status");
    QTEST(reply.content_type, "content_type");
    // Compares the name exactly, case included, and gives an empty value for a header that is not
    // there, which then fails the check that asked for it.
    const auto header = [&](const QByteArray& name) {
        for (const auto& [key, value] : reply.headers) {
            if (key == name)
                return value;
        }
        return QByteArray();
    };
    // HTTP requires a 405 to name the methods that are allowed.
    if (reply.status == 405)
        QCOMPARE(header("Allow"), QByteArray("GET, HEAD"));
    // The challenge is what makes a browser ask for the login. The body must not give away the
    // password that was expected.
    if (reply.status == 401) {
        QVERIFY(header("WWW-Authenticate").startsWith("Basic realm="));
        QVERIFY(!reply.body.contains("s3cret"));
    }
    // This holds for the HEAD row too: the routing returns the full body, and leaving it out is
    // the server's part, which bad_requests() checks on the wire.
    QVERIFY(!reply.body.isEmpty());
}

void test_http::api_is_the_published_reading()
{
    const logger_figures figures = sample_figures();
    meters_json_cache cache;
    const QByteArray all = meters_json(figures, cache);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(all, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    const QJsonArray meters = document.object().value(u"meters").toArray();
    QCOMPARE(meters.size(), qsizetype(3));
    QCOMPARE(document.object().value(u"interval_s").toDouble(), 5.0);

    // The reading inside is the MQTT payload, byte for byte.
    const meter_metrics& roof = figures.meters[0];
    meter_reading published;
    // Assigns only the base part of the reading, its time and the meter's texts; the values follow
    // separately.
    static_cast<reading_source&>(published) = {roof.last_reply_time, roof.meter, roof.address, roof.model};
    published.values = roof.values;
    const QByteArray payload = reading_json(published);
    // The brace after the payload closes the meter's object, so the reading has to stay the last
    // field for this to match.
    QVERIFY(all.contains(",\"reading\":" + payload + '}'));
    // One meter asked for alone must be the same object as its entry in the list, here with the
    // cache that the list has already filled.
    const QJsonObject first = QJsonDocument::fromJson(meter_json(figures, 0, cache)).object();
    QCOMPARE(first, meters[0].toObject());
    // The float nearest to 230.1 is about 230.100006. The comparison is finer than that, so the
    // JSON must carry the short decimal and not the float widened to double.
    QCOMPARE(first.value(u"reading").toObject().value(u"values").toObject().value(u"v1 (Volt)").toDouble(), 230.1);
    // "name" is the level, the part used in paths; "meter" is the description. For the roof they
    // are equal, for the cellar they are not.
    QCOMPARE(first.value(u"name").toString(), u"Roof"_s);
    QCOMPARE(first.value(u"status").toString(), u"answering"_s);
    QCOMPARE(first.value(u"age_s").toDouble(), 2.0);
    QCOMPARE(first.value(u"requests").toInt(), 12);
    QCOMPARE(first.value(u"misses").toInt(), 1);
    const QJsonArray shown = first.value(u"shown").toArray();
    // One text for each quantity, also for those without a value, so that a place in the array is
    // the place of the quantity.
    QCOMPARE(shown.size(), qsizetype(parameter_count));
    QCOMPARE(shown[0].toString(), format_table_value(230.1f, QLocale()));
    QCOMPARE(shown[12].toString(), format_table_value(1.2345f, QLocale()));
    QCOMPARE(shown[1].toString(), QString::fromLatin1(no_value_text));

    // Before its first reading a meter has none, and no age.
    const QJsonObject cellar = meters[2].toObject();
    // isNull() is true for a JSON null but not for a missing key, so these fields must be present
    // even when there is nothing to tell.
    QVERIFY(cellar.value(u"reading").isNull());
    QVERIFY(cellar.value(u"age_s").isNull());
    QVERIFY(cellar.value(u"clock_check").isNull());
    QCOMPARE(meters[1].toObject().value(u"meter").toString(), u"Pump \"A\" <b>"_s);
}

void test_http::api_follows_each_round()
{
    // Kept between requests, the readings' part is new with each round and
    // the rest (age, status, counters) with each request.
    logger_figures figures = sample_figures();
    // The count of rounds tells the cache whether the readings are still the ones it holds. Its
    // start value does not matter here, only that it stays for the second request and grows for
    // the third.
    figures.meters[0].rounds = 7;
    meters_json_cache cache;
    const QJsonObject first = QJsonDocument::fromJson(meter_json(figures, 0, cache)).object();
    QCOMPARE(first.value(u"shown").toArray()[0].toString(), format_table_value(230.1f, QLocale()));
    figures.meters[0].requests = 13;
    // The age was 2 s; 3 s later, with no new reply, it must be 5 s although the round is the
    // same.
    figures.now = figures.now.addSecs(3);
    // The roof is on the LAN, so it becomes "silent" and not "port closed", although the sample's
    // port is closed.
    figures.meters[0].condition = meter_condition::silent;
    const QJsonObject same_round = QJsonDocument::fromJson(meter_json(figures, 0, cache)).object();
    QCOMPARE(same_round.value(u"requests").toInt(), 13);
    QCOMPARE(same_round.value(u"age_s").toDouble(), 5.0);
    QCOMPARE(same_round.value(u"status").toString(), u"silent"_s);
    figures.meters[0].values[0] = 231.5f;
    figures.meters[0].last_reply_time = figures.now;
    figures.meters[0].last_reply_unix_seconds = static_cast<double>(figures.now.toMSecsSinceEpoch()) / 1000.0;
    // Has to go with the new values: this is what makes the kept texts and reading out of date.
    ++figures.meters[0].rounds;
    // Asks by the other function with the same cache, so both must agree on when an entry is out
    // of date.
    const QJsonObject next = QJsonDocument::fromJson(meters_json(figures, cache)).object()[u"meters"][0].toObject();
    QCOMPARE(next.value(u"shown").toArray()[0].toString(), format_table_value(231.5f, QLocale()));
    QCOMPARE(next.value(u"reading").toObject().value(u"values").toObject().value(u"v1 (Volt)").toDouble(), 231.5);
    QCOMPARE(next.value(u"reading").toObject().value(u"time").toString(), u"2027-01-04T10:00:33+01:00"_s);
}

void test_http::api_shows_the_list_as_it_is_now()
{
    // A cache kept by place in the list must not lend one meter's texts or
    // reading to another that came to stand in that place.
    logger_figures figures = sample_figures();
    figures.meters[0].rounds = 3;
    // A payload kept from publishing is given out as it stands and not built again from the
    // values; the text is one that could not come from them.
    figures.meters[0].published_reading = QByteArrayLiteral("{\"time\":\"as published\"}");
    meters_json_cache cache;
    const QByteArray all = meters_json(figures, cache);
    // The first brace ends the payload, the second ends the meter's object.
    QVERIFY(all.contains(",\"reading\":{\"time\":\"as published\"}}"));

    // A new payload in the same count of rounds is still a new reading.
    figures.meters[0].published_reading = QByteArrayLiteral("{\"time\":\"next\"}");
    // The count of rounds is still 3, so a cache that compared the count alone would give the old
    // payload here.
    QVERIFY(meters_json(figures, cache).contains(",\"reading\":{\"time\":\"next\"}}"));

    // The clock's check is shown as soon as it is made.
    figures.meters[0].clock_check = u"2027-01-04 10:00:31: within tolerance"_s;
    QCOMPARE(QJsonDocument::fromJson(meter_json(figures, 0, cache)).object().value(u"clock_check").toString(),
             figures.meters[0].clock_check);

    // The first meter off the list: gone, and the next in its place is itself.
    figures.meters.erase(figures.meters.begin());
    const QByteArray fewer = meters_json(figures, cache);
    QVERIFY(!fewer.contains("Roof"));
    QVERIFY(!fewer.contains("as published"));
    QVERIFY(!fewer.contains("next"));
    const QJsonArray meters = QJsonDocument::fromJson(fewer).object().value(u"meters").toArray();
    QCOMPARE(meters.size(), qsizetype(2));
    const QJsonObject pump = meters[0].toObject();
    QCOMPARE(pump.value(u"name").toString(), u"Pump \"A\" <b>"_s);
    QCOMPARE(pump.value(u"address").toString(), u"5"_s);
    // The pump's own status, worked out from its being on the bus and the port being closed. The
    // roof would have been "answering".
    QCOMPARE(pump.value(u"status").toString(), u"port closed"_s);
    QVERIFY(pump.value(u"reading").isNull());
    QVERIFY(pump.value(u"clock_check").isNull());
    QCOMPARE(pump.value(u"shown").toArray()[0].toString(), QString::fromLatin1(no_value_text));
    QCOMPARE(meters[1].toObject().value(u"name").toString(), u"Cellar_1"_s);
}

void test_http::api_shows_values_in_the_locale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("point");
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << u","_s;
    // This separator takes two bytes in UTF-8, so the row also fails if the texts are treated as
    // one byte per character.
    QTest::newRow("Arabic, a point beyond ASCII") << QLocale(QLocale::Arabic, QLocale::Egypt) << u"\u066b"_s;
}

void test_http::api_shows_values_in_the_locale()
{
    // As the window's cells show them, with the separator of the locale.
    QFETCH(QLocale, locale);
    QFETCH(QString, point);
    // Checks the ground the test stands on: that Qt's locale data has the separator the row names.
    QCOMPARE(locale.decimalPoint(), point);
    // Keeps the default locale, which is shared by the whole process.
    const QLocale before;
    QLocale::setDefault(locale);
    logger_figures figures = sample_figures();
    // Rounded to two decimals this is zero, and it must be shown without a minus sign, as 00.00
    // with the locale's separator.
    figures.meters[0].values[1] = -0.001f;
    // Too large for plain digits, so it is expected in exponent form.
    figures.meters[0].values[2] = 1e20f;
    meters_json_cache cache;
    const QJsonArray shown = QJsonDocument::fromJson(meter_json(figures, 0, cache)).object().value(u"shown").toArray();
    // Put back before the first comparison: a QCOMPARE that fails leaves the function at once, and
    // the later tests would run in the wrong locale.
    QLocale::setDefault(before);
    QCOMPARE(shown[0].toString(), "230" + point + "10");
    QCOMPARE(shown[1].toString(), "00" + point + "00");
    QCOMPARE(shown[2].toString(), "1" + point + "00E+20");
    // 1.2345 is cut to two decimals and filled to two digits before the separator, giving 01.23
    // with a point.
    QCOMPARE(shown[12].toString(), "01" + point + "23");
    QCOMPARE(shown[0].toString(), format_table_value(230.1f, locale));
}

void test_http::statuses_data()
{
    QTest::addColumn<bool>("on_lan");
    QTest::addColumn<int>("condition");
    QTest::addColumn<bool>("port_open");
    QTest::addColumn<QString>("status");
    QTest::newRow("LAN answering") << true << int(meter_condition::answering) << false << u"answering"_s;
    QTest::newRow("LAN silent, port is not its") << true << int(meter_condition::silent) << false << u"silent"_s;
    QTest::newRow("bus silent, port open") << false << int(meter_condition::silent) << true << u"silent"_s;
    // The one case where the port decides: a bus meter that is silent while the port is closed.
    // The next row shows that a meter that answered keeps its status even then.
    QTest::newRow("bus silent, port closed") << false << int(meter_condition::silent) << false << u"port closed"_s;
    QTest::newRow("bus answering") << false << int(meter_condition::answering) << false << u"answering"_s;
    QTest::newRow("not yet") << false << int(meter_condition::waiting) << true << u"waiting"_s;
}

void test_http::statuses()
{
    QFETCH(bool, on_lan);
    QFETCH(int, condition);
    QFETCH(bool, port_open);
    meter_metrics m;
    m.on_lan = on_lan;
    m.condition = meter_condition(condition);
    QTEST(meter_status_text(m, port_metrics{1, u"/dev/ttyS0"_s, port_open}), "status");
}

void test_http::page_is_whole_and_escaped()
{
    const logger_figures figures = sample_figures();
    const QString page = QString::fromUtf8(status_page_html(figures));
    QVERIFY(page.startsWith(u"<!DOCTYPE html>"));
    QVERIFY(page.contains(u"<style>") && page.contains(u"fetch(api"));
    // Nothing comes from elsewhere: no file, script or style is fetched.
    QVERIFY(!page.contains(u" src="));
    QVERIFY(!page.contains(u"<link"));
    QVERIFY(!page.contains(u"http://") && !page.contains(u"https://"));
    // No placeholder of the template may be left unfilled.
    QVERIFY(!page.contains(u"{{"));
    // A description is text, never markup; its link is its encoded level.
    QVERIFY(!page.contains(u"<b>"));
    QVERIFY(page.contains(u"Pump &quot;A&quot; &lt;b&gt;"));
    QVERIFY(page.contains(u"href=\"/meter/Pump%20%22A%22%20%3Cb%3E\""));
    QVERIFY(page.contains(u"href=\"/meter/Cellar_1\""));
    // The values as the window shows them, each where the script finds it.
    QVERIFY(page.contains(u"data-q=\"0\">"_s + format_table_value(230.1f, QLocale()) + u"</td>"_s));
    QVERIFY(page.contains(u"data-q=\"12\">"_s + format_table_value(1.2345f, QLocale()) + u"</td>"_s));
    QVERIFY(page.contains(u"data-q=\"31\">"_s + format_table_value(12345.67f, QLocale()) + u"</td>"_s));
    QVERIFY(page.contains(u"data-f=\"status\">port closed</td>"));
    QVERIFY(page.contains(u"data-f=\"age_s\">2 s</td>"));
    QCOMPARE(page.count(u"<tr data-meter="), qsizetype(3));
    // A meter without a reading for two intervals is marked old.
    QCOMPARE(page.count(u"class=\"old\""), qsizetype(2));

    // A description that looks like one of the page's fields stays text.
    logger_figures tricky = figures;
    tricky.meters[0].meter = u"{{script}}"_s;
    const QString other = QString::fromUtf8(status_page_html(tricky));
    // Text that has been put in must not be searched for placeholders again, or this name would be
    // replaced by the script.
    QVERIFY(other.contains(u">{{script}}</a>"));
}

void test_http::meter_page_has_every_quantity()
{
    const QString page = QString::fromUtf8(meter_page_html(sample_figures(), 0));
    // Goes through all the quantities, as the sample has values for three only: one without a
    // value must still have its cell, or the script could not fill it later. The message of a
    // failure is the missing number.
    for (std::size_t i = 0; i < parameter_count; ++i)
        QVERIFY2(page.contains(u"data-q=\"%1\">"_s.arg(i)), qPrintable(QString::number(i)));
    QVERIFY(page.contains(u"<title>Roof</title>"));
    QVERIFY(page.contains(u"data-f=\"requests\">12</td>"));
    QVERIFY(page.contains(u"data-f=\"misses\">1</td>"));
    QVERIFY(page.contains(u"31.2 s off"));
    QVERIFY(page.contains(u"href=\"/\""));
    QVERIFY(page.contains(u"href=\"/api/meters/Roof\""));
    QVERIFY(page.contains(u"href=\"/meter/Pump%20%22A%22%20%3Cb%3E\"")); // the next meter
    QVERIFY(page.contains(u"data-api=\"/api/meters/Roof\""));
}

void test_http::bad_requests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer"); // the status line's start; empty: the server closes
    QTest::newRow("GET") << QByteArray("GET /api/meters HTTP/1.1\r\nHost: x\r\n\r\n") << QByteArray("HTTP/1.1 200");
    QTest::newRow("POST") << QByteArray("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nabcd")
                          << QByteArray("HTTP/1.1 405");
    // 1 << 20 is 1,048,576 bytes. The server has to give up on such a header or request line and
    // close, not collect it to the end.
    QTest::newRow("a 1 MB header") << "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + QByteArray(1 << 20, 'a') + "\r\n\r\n"
                                   << QByteArray();
    QTest::newRow("a 1 MB request line") << "GET /" + QByteArray(1 << 20, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n"
                                         << QByteArray();
    QTest::newRow("dots") << QByteArray("GET /meter/../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n")
                          << QByteArray("HTTP/1.1 404");
    QTest::newRow("NUL in a name") << QByteArray("GET /meter/Roof%00 HTTP/1.1\r\nHost: x\r\n\r\n")
                                   << QByteArray("HTTP/1.1 404");
    QTest::newRow("a file's path") << QByteArray("GET /etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n")
                                   << QByteArray("HTTP/1.1 404");
    QTest::newRow("WebSocket upgrade") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: "
                                                     "Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                                     "Sec-WebSocket-Version: 13\r\n\r\n")
                                       << QByteArray("HTTP/1.1 400");
    // The length is given because the bytes contain NULs; without it the array would end at the
    // fifth byte.
    QTest::newRow("garbage") << QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11) << QByteArray();
}

void test_http::bad_requests()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    http_limits limits;
    // Garbage may look like a request that is not finished yet. This deadline ends it well within
    // the 10 s the test waits for the close.
    limits.request_deadline_ms = 2000;
    http_server server(http_routes::everything, std::nullopt, sample_figures, limits);
    QString error;
    // Port 0 lets the system choose a free one, so runs side by side do not collide; server.port()
    // tells which it was.
    QVERIFY2(server.listen(QHostAddress::LocalHost, 0, error), qPrintable(error));
    raw_client client;
    client.open(server.port());
    QVERIFY(client.socket->waitForConnected(5000));
    client.socket->write(request);
    if (answer.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(client.closed, 10000);
        // The server may close without a word or after an error in the 4xx range, but it must not
        // have served anything.
        QVERIFY2(client.received.isEmpty() || client.received.startsWith("HTTP/1.1 4"), client.received.left(200).constData());
    } else {
        // The empty line ends the headers. TCP may deliver an answer in pieces, so the start is
        // compared only once the headers are complete.
        QTRY_VERIFY_WITH_TIMEOUT(client.received.contains("\r\n\r\n"), 5000);
        QVERIFY2(client.received.startsWith(answer), client.received.left(200).constData());
    }
    // The server is none the worse for it, and keeps no connection for it.
    raw_client next;
    next.open(server.port());
    QVERIFY(next.socket->waitForConnected(5000));
    next.socket->write("HEAD / HTTP/1.1\r\nHost: x\r\n\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(next.received.contains("\r\n\r\n"), 5000);
    QVERIFY(next.received.startsWith("HTTP/1.1 200"));
    // HEAD: the length of the page, not the page.
    QVERIFY(next.received.contains("Content-Length: " + QByteArray::number(status_page_html(sample_figures()).size())));
    QVERIFY(next.received.endsWith("\r\n\r\n"));
    // Nothing is kept for them once they go.
    client.socket->abort();
    next.socket->abort();
    // The server learns of the aborted connections only through events, so the count is polled and
    // not read once.
    QTRY_COMPARE_WITH_TIMEOUT(server.open_connections(), 0, 5000);
}

void test_http::slow_clients_are_cut_off()
{
    http_limits limits;
    // Both deadlines are short to keep the test quick, and differ so that a request in progress
    // and an idle connection are timed apart.
    limits.request_deadline_ms = 300;
    limits.idle_deadline_ms = 600;
    http_server server(http_routes::everything, std::nullopt, sample_figures, limits);
    QString error;
    QVERIFY2(server.listen(QHostAddress::LocalHost, 0, error), qPrintable(error));
    // One sends its request a byte at a time, too slowly; one sends nothing.
    raw_client slow, silent;
    slow.open(server.port());
    silent.open(server.port());
    QVERIFY(slow.socket->waitForConnected(5000) && silent.socket->waitForConnected(5000));
    const QByteArray request = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
    QElapsedTimer clock;
    clock.start();
    // The request has 27 bytes, so at 50 ms each it would take about 1350 ms against a deadline of
    // 300 ms. The bytes keep coming, so a deadline that began anew with each byte would not cut it
    // off.
    for (qsizetype i = 0; i < request.size() && !slow.closed; ++i) {
        slow.socket->write(request.mid(i, 1));
        QTest::qWait(50);
    }
    QTRY_VERIFY_WITH_TIMEOUT(slow.closed && silent.closed, 5000);
    // The request was not complete, so there must be no answer, not even an error.
    QVERIFY(slow.received.isEmpty());
    QVERIFY(clock.elapsed() < 3000);
    // A connection that was answered is closed when it idles on.
    raw_client kept;
    kept.open(server.port());
    QVERIFY(kept.socket->waitForConnected(5000));
    kept.socket->write(request);
    QTRY_VERIFY_WITH_TIMEOUT(kept.received.startsWith("HTTP/1.1 200"), 5000);
    // Directly after the answer the connection must still be open for another request; only the
    // idle deadline of 600 ms may close it.
    QVERIFY(!kept.closed);
    QTRY_VERIFY_WITH_TIMEOUT(kept.closed, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(server.open_connections(), 0, 5000);
}

void test_http::many_connections_wait_their_turn()
{
    http_limits limits;
    // The idle clients hold their places until this deadline, so it sets how soon the asking ones
    // get a turn.
    limits.request_deadline_ms = 500;
    http_server server(http_routes::everything, std::nullopt, sample_figures, limits);
    QString error;
    QVERIFY2(server.listen(QHostAddress::LocalHost, 0, error), qPrintable(error));
    // 200 that send nothing, then 200 with a request at once; those refused
    // try again, as a browser does.
    std::vector<raw_client> asking(200), idle(200);
    for (raw_client& c : idle)
        c.open(server.port());
    int tries = 0;
    // Starts one client afresh. The fields are cleared after the old socket is gone, so nothing it
    // did last is taken for the new attempt. It is called from the loop and the poll, not from a
    // socket's handler, so no socket is destroyed while it emits.
    const auto ask_again = [&](raw_client& c) {
        ++tries;
        c.socket = std::make_unique<QTcpSocket>();
        c.received.clear();
        c.closed = false;
        c.open(server.port());
        // "Connection: close" makes the server close after the answer, so closed together with a
        // 200 means that this client is done.
        QObject::connect(c.socket.get(), &QTcpSocket::connected, c.socket.get(),
                         [&c] { c.socket->write("GET /api/meters HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"); });
    };
    for (raw_client& c : asking)
        ask_again(c);
    int most_open = 0;
    // QTRY calls this again and again, and it does the work as well as the checking: each call
    // notes the number of open connections and starts again the clients that were closed without a
    // 200.
    const auto all_answered = [&] {
        most_open = std::max(most_open, server.open_connections());
        bool all = true;
        for (raw_client& c : asking) {
            if (c.closed && !c.received.startsWith("HTTP/1.1 200"))
                ask_again(c);
            // A client just started again has closed set to false, so it keeps the result false
            // until a later poll. The loop runs on after that, so one poll restarts every refused
            // client.
            all = all && c.closed;
        }
        return all;
    };
    QTRY_VERIFY_WITH_TIMEOUT(all_answered(), 120000);
    QVERIFY(tries >= 200);
    // The highest count seen at the polls, against the default limit, which this test leaves as it
    // is.
    QVERIFY2(most_open <= limits.most_connections, qPrintable(QString::number(most_open)));
    // And the server serves on.
    raw_client next;
    next.open(server.port());
    QVERIFY(next.socket->waitForConnected(5000));
    next.socket->write("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(next.received.contains("ok\n"), 10000);
}

// The tests run without a GUI, on a core application that has the event loop the sockets need. The
// class with Q_OBJECT is defined in a source file, so its moc output has to be included below.
QTEST_GUILESS_MAIN(test_http)
#include "test_http.moc"
