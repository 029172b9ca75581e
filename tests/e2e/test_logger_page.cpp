// SPDX-License-Identifier: GPL-3.0-or-later
// The logger's page in a real browser: zarvik-logger with --http reads a
// serial and two LAN simulated meters, Debian's headless Chromium loads the
// page, and what it rendered after a few intervals must be what the meters
// sent last, the LAN meters' new values brought by the page's own updates. Run in a network namespace
// with loopback only where the system allows one (in_loopback_namespace.sh);
// Chromium resolves no name in any case.
#include "comm/parameter_catalogue.h"
#include "base/value_text.h"
#include "fakes/free_loopback_addresses.h"
#include "sim_lan_meters.h"
#include "sim_serial_bus.h"
#include "sim_value_model.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QDateTime moment_a(QDate(2026, 12, 20), QTime(14, 5, 31));
const QDateTime moment_b = moment_a.addSecs(4000);
// The quantities the test reads off the page: V L1 and the total active power.
constexpr std::size_t checked[] = {0, 12};

QString shown_text(std::size_t i, double raw)
{
    static const parameter_catalogue catalogue = init_parameter_catalogue();
    parameter_entry entry = catalogue[i];
    entry.current_value = static_cast<float>(raw);
    return format_table_value(parameter_shown_value(entry), QLocale());
}

quint16 free_port()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

QJsonObject api(quint16 port)
{
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(u"http://127.0.0.1:%1/api/meters"_s.arg(port))));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
        return {};
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    delete reply;
    return answer;
}

} // namespace

class test_logger_page : public QObject {
    Q_OBJECT
private slots:
    void page_follows_the_meters();

private:
    // By description: the texts the page should show of the checked quantities.
    std::map<QString, QStringList> sent() const;
    bool api_shows(quint16 port, const std::map<QString, QStringList>& wanted) const;

    std::unique_ptr<sim_serial_bus> bus_;
    std::unique_ptr<sim_lan_meters> lan_;
    QList<QHostAddress> lan_addresses_;
};

std::map<QString, QStringList> test_logger_page::sent() const
{
    std::map<QString, QStringList> texts;
    for (const std::size_t i : checked) {
        const std::optional<double> raw = bus_->sent_value(5, sim_request_codes[i]);
        texts[u"bus meter"_s].append(raw ? shown_text(i, *raw) : QString());
        for (const QHostAddress& address : lan_addresses_)
            texts[u"lan "_s + address.toString()].append(shown_text(i, static_cast<double>((*lan_->values(address))[i])));
    }
    return texts;
}

bool test_logger_page::api_shows(quint16 port, const std::map<QString, QStringList>& wanted) const
{
    const QJsonArray meters = api(port).value(u"meters").toArray();
    if (meters.size() != qsizetype(wanted.size()))
        return false;
    for (const QJsonValue& m : meters) {
        const auto found = wanted.find(m[u"meter"].toString());
        if (found == wanted.end())
            return false;
        for (std::size_t k = 0; k < std::size(checked); ++k) {
            if (m[u"shown"][static_cast<qsizetype>(checked[k])].toString() != found->second[static_cast<qsizetype>(k)])
                return false;
        }
    }
    return true;
}

void test_logger_page::page_follows_the_meters()
{
    const QString chromium = QStandardPaths::findExecutable(u"chromium"_s);
    if (chromium.isEmpty())
        QSKIP("needs Chromium (Debian package chromium)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir().mkpath(dir.filePath(u"logs"_s)));

    // Every value stands still at moment A, later at moment B.
    sim_serial_options serial;
    serial.freeze_at = moment_a;
    serial.s2_address = 0;
    serial.n4_address = 0;
    bus_ = std::make_unique<sim_serial_bus>(serial);
    QVERIFY2(bus_->start(), qPrintable(bus_->error_string()));
    const QHostAddress first = free_loopback_block(2);
    QVERIFY(!first.isNull());
    sim_lan_options lan;
    lan.count = 2;
    lan.first_address = first;
    lan.answer_discovery = false;
    lan.freeze_at = moment_a;
    lan_ = std::make_unique<sim_lan_meters>(lan);
    QVERIFY2(lan_->start(), qPrintable(lan_->error_string()));
    lan_addresses_ = lan_->addresses();

    QByteArray meters = "5,  0, bus meter\r\n";
    for (const QHostAddress& address : lan_addresses_)
        meters += address.toString().toUtf8() + ",  4, lan " + address.toString().toUtf8() + "\r\n";
    const QByteArray settings = "DO NOT EDIT THIS FILE!\r\nlog file name, " + dir.filePath(u"logs"_s).toUtf8()
        + "\r\nlog interval, 1, True\r\nlocale_ip, \r\ncomm number, 1\r\nserial line settings,\"4800,e,8,1\"\r\n"
          "view trend, False\r\nview voltage,  1,  1,  1,  1\r\nview current,  0,  1,  1,  1\r\n"
          "voltage scale,  260,  0\r\ncurrent scale,  200,  0\r\nlist_length, active_meter\r\n 3             1 \r\n"
          "IDP, Sug, Desc\r\n"
        + meters;
    QFile file(dir.filePath(u"meters.txt"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(settings), settings.size());
    file.close();

    const quint16 port = free_port();
    QVERIFY(port != 0);
    QProcess logger;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
    environment.insert(u"XDG_STATE_HOME"_s, dir.filePath(u"state"_s));
    logger.setProcessEnvironment(environment);
    logger.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    logger.start(QStringLiteral(ZARVIK_LOGGER_PROGRAM),
                 {u"--settings"_s, file.fileName(), u"--port"_s, u"1="_s + bus_->device_path(), u"--http"_s,
                  QString::number(port)});
    QVERIFY(logger.waitForStarted(5000));
    const auto stop_logger = qScopeGuard([&] {
        logger.terminate();
        if (!logger.waitForFinished(5000))
            logger.kill();
    });
    // A bus round of 40 requests takes 8 s.
    QVERIFY2(QTest::qWaitFor([&] { return api_shows(port, sent()); }, 30000), "the logger never showed moment A");
    const std::map<QString, QStringList> at_a = sent();

    // The page is loaded while the logger has A; then the LAN meters move on
    // to B, which the logger has within a second or two, while the page
    // updates itself (a bus round would take 8 s).
    QProcess browser;
    QStringList arguments{u"--headless"_s, u"--no-first-run"_s, u"--disable-background-networking"_s,
                          u"--disable-component-update"_s, u"--disable-sync"_s, u"--disable-gpu"_s,
                          u"--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"_s,
                          u"--user-data-dir="_s + dir.filePath(u"chromium"_s),
                          // Virtual time runs as fast as the page's updates come: some
                          // thousand intervals take Chromium some 10 s of real time.
                          u"--virtual-time-budget=10000000"_s, u"--dump-dom"_s,
                          u"http://127.0.0.1:%1/"_s.arg(port)};
    if (::getuid() == 0)
        arguments.prepend(u"--no-sandbox"_s); // its sandbox refuses to run as root
    browser.setStandardErrorFile(dir.filePath(u"chromium.log"_s));
    browser.start(chromium, arguments);
    QVERIFY(browser.waitForStarted(10000));
    const auto stop_browser = qScopeGuard([&] {
        if (browser.state() != QProcess::NotRunning) {
            browser.kill();
            browser.waitForFinished(5000);
        }
    });
    QTest::qWait(1000);
    lan_->model_time().freeze_at(moment_b);
    const auto lan_moved = [&] {
        const std::map<QString, QStringList> now = sent();
        for (const QHostAddress& address : lan_addresses_) {
            const QString meter = u"lan "_s + address.toString();
            for (qsizetype k = 0; k < now.at(meter).size(); ++k) {
                if (now.at(meter)[k] == at_a.at(meter)[k])
                    return false;
            }
        }
        return api_shows(port, now);
    };
    QVERIFY2(QTest::qWaitFor(lan_moved, 30000), "the logger never showed the LAN meters' move");
    const bool browser_still_ran = browser.state() != QProcess::NotRunning;
    // Waited for with the event loop running: the simulated meters live in it.
    QVERIFY2(QTest::qWaitFor([&] { return browser.state() == QProcess::NotRunning; }, 180000), "Chromium did not finish");
    QVERIFY2(browser_still_ran, "Chromium ended before the logger had the LAN meters' move: no update to check");
    const QString dom = QString::fromUtf8(browser.readAllStandardOutput());

    const std::map<QString, QStringList> at_b = sent();
    QVERIFY(at_a != at_b); // else a page that never updated would pass
    const QRegularExpression updates_seen(u"id=\"updates\">(\\d+)<"_s);
    const QRegularExpressionMatch updates = updates_seen.match(dom);
    QVERIFY2(updates.hasMatch(), qPrintable(dom.left(2000)));
    QVERIFY2(updates.captured(1).toInt() >= 2, qPrintable(updates.captured(1)));
    QVERIFY2(dom.contains(u"<span id=\"stale\" hidden"_s), "the page says its data is old");
    const QRegularExpression row(u"<tr data-meter=\"[^\"]*\"[^>]*><td><a href=\"[^\"]*\">([^<]*)</a></td>(.*?)</tr>"_s);
    int rows = 0;
    for (const QRegularExpressionMatch& m : row.globalMatch(dom)) {
        ++rows;
        const auto wanted = at_b.find(m.captured(1));
        QVERIFY2(wanted != at_b.end(), qPrintable(m.captured(1)));
        for (std::size_t k = 0; k < std::size(checked); ++k) {
            const QRegularExpression cell(u"data-q=\"%1\">([^<]*)<"_s.arg(checked[k]));
            const QString shown = cell.match(m.captured(2)).captured(1);
            QVERIFY2(shown == wanted->second[static_cast<qsizetype>(k)],
                     qPrintable(u"%1, quantity %2: the page shows %3, the meter sent %4 (at its load: %5)"_s.arg(m.captured(1))
                                    .arg(checked[k])
                                    .arg(shown, wanted->second[static_cast<qsizetype>(k)],
                                         at_a.at(m.captured(1))[static_cast<qsizetype>(k)])));
        }
        QVERIFY2(m.captured(2).contains(u"data-f=\"status\">answering<"_s), qPrintable(m.captured(2)));
    }
    QCOMPARE(rows, 3);
}

QTEST_GUILESS_MAIN(test_logger_page)
#include "test_logger_page.moc"
