// SPDX-License-Identifier: GPL-3.0-or-later
// zarvik-logger as a program, as an installer runs it: a real mosquitto, the
// simulated serial bus and a LAN meter, CSV files and MQTT messages compared
// with what the simulator sent. Each case is its own ctest entry.
//
// These cases wait in real time: a serial round is 40 requests 0.2 s apart
// (8 s) on a pty, and the reconnecting to the broker follows the wall clock
// (1, 2, 4 s, then every 5 s). Each case waits for the fewest rounds that
// show its behaviour.
#include "logs/csv_log.h"
#include "fakes/free_loopback_addresses.h"
#include "fakes/quantity_table.h"
#include "fakes/udp_socket_drops.h"
#include "logger/mqtt_publisher.h"
#include "logger/reading_json.h"
#include "mqtt_test_broker.h"
#include "tcp_link.h"
#include "sim_lan_meters.h"
#include "sim_serial_bus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>
#include <QScopeGuard>

#include <cmath>
#include <unistd.h>
#include <map>
#include <memory>
#include <set>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

const QDateTime frozen(QDate(2026, 12, 20), QTime(14, 5, 31));
const QString s1_desc = QStringLiteral("5-Zarvik-S1");
const QString prefix = QStringLiteral("zt");

// The retained status topic of a meter of the test's prefix.
QString status_topic_of(const QString& desc)
{
    return prefix + QStringLiteral("/meters/") + desc + QStringLiteral("/status");
}

QString lan_desc(const QString& address)
{
    return address + QStringLiteral("-Zarvik-N4");
}

QStringList file_lines(const QString& path, bool* whole = nullptr)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (whole)
        *whole = bytes.endsWith("\r\n");
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The shown value of quantity i from the raw value a meter sent, by the
// tests' own table of scales, not the program's.
double shown(std::size_t i, double raw)
{
    return static_cast<double>(test_quantities::shown_value(i, static_cast<float>(raw)));
}

// 7 significant digits, as the CSV and the JSON carry them.
bool same_to_7_digits(double got, double expected)
{
    return std::fabs(got - expected) <= 5.1e-7 * std::fabs(expected) + 1e-30;
}

} // namespace

class test_logger_e2e : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void csv_and_mqtt_match_the_meters();
    void broker_away_and_back();
    void outage_and_restarts_lose_no_reading();
    void sigterm_mid_round();
    void metrics_scraped_by_prometheus();
    void bad_http_requests_leave_logging_alone();
    void bridged_to_a_central_broker_through_an_outage();
    void tls_password_and_refusals();
    void a_meter_without_a_file_name_is_told_and_the_others_logged();
    void every_lan_meter_every_interval_at_scale();
    void clocks_kept_right();
    void status_tells_the_truth();
    void a_port_that_is_no_serial_device_is_told_once();
    void a_full_disk_is_counted_and_told_once();
    void bad_input_ends_with_one_line_data();
    void bad_input_ends_with_one_line();

private:
    // meters.txt with the S1 at 5 (when serial), a LAN meter at lan_address,
    // then the record lines of more_meters.
    void write_settings(bool serial, const QString& lan_address, int interval_seconds,
                        const QByteArray& more_meters = {});
    void start_sim(bool serial, const QString& lan_address);
    // What most cases start from: meters.txt and the simulated meters behind
    // it, the S1 at 5 when serial, and the case's own LAN meter. A failure
    // ends the case (check QTest::currentTestFailed()).
    void set_up_meters(bool serial, int interval_seconds, const QByteArray& more_meters = {});
    // Publishing to `broker` (default: the test broker's one listener).
    void start_logger(const QStringList& extra = {}, const QString& broker = {},
                      const QProcessEnvironment& environment_extra = {});
    int stop_logger(); // SIGTERM; the exit code, -1 when it did not end normally
    QString logger_output() const { return QString::fromUtf8(logger_err_); }
    QString csv(const QString& desc) const { return dir_.filePath(QStringLiteral("logs/") + desc + QStringLiteral(".csv")); }
    void compare_csv_with_sim(const QString& desc, const std::function<std::optional<double>(std::size_t)>& raw);
    void compare_reading_with_sim(const QByteArray& payload, const QString& desc,
                                  const std::function<std::optional<double>(std::size_t)>& raw);

    std::unique_ptr<mqtt_library_scope> library_;
    QTemporaryDir dir_;
    std::unique_ptr<test_broker> broker_;
    std::unique_ptr<sim_serial_bus> bus_;
    std::unique_ptr<sim_lan_meters> lan_;
    QString own_lan_address_; // nobody else's, chosen for each case; the next one is free too
    QProcess logger_;
    QByteArray logger_err_;
    QStringList wrapper_; // a program that runs the logger (its arguments follow)
};

void test_logger_e2e::initTestCase()
{
    library_ = std::make_unique<mqtt_library_scope>();
    QVERIFY(QFileInfo(QStringLiteral(ZARVIK_LOGGER_PROGRAM)).isExecutable());
}

void test_logger_e2e::init()
{
    QVERIFY(dir_.isValid());
    QDir(dir_.path()).removeRecursively();
    QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("logs"))));
    QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("config"))));
    broker_ = std::make_unique<test_broker>();
    const QHostAddress lan = free_loopback_block(2);
    QVERIFY(!lan.isNull());
    own_lan_address_ = lan.toString();
    logger_err_.clear();
    connect(&logger_, &QProcess::readyReadStandardError, this, [this] { logger_err_ += logger_.readAllStandardError(); });
}

void test_logger_e2e::cleanup()
{
    if (logger_.state() != QProcess::NotRunning) {
        logger_.kill();
        logger_.waitForFinished(3000);
    }
    logger_.disconnect(this);
    if (QTest::currentTestFailed()) {
        qWarning("logger said:\n%s", logger_err_.constData());
        if (broker_) {
            broker_->stop(); // it writes its log out as it ends
            qWarning("the broker logged:\n%s", broker_->log().constData());
        }
    }
    broker_.reset();
    bus_.reset();
    lan_.reset();
    wrapper_.clear();
}

void test_logger_e2e::write_settings(bool serial, const QString& lan_address, int interval_seconds,
                                     const QByteArray& more_meters)
{
    QByteArray meters;
    int n = static_cast<int>(more_meters.count('\n'));
    if (serial) {
        meters += "5,  0, " + s1_desc.toUtf8() + "\r\n";
        ++n;
    }
    if (!lan_address.isEmpty()) {
        meters += lan_address.toUtf8() + ",  4, " + lan_desc(lan_address).toUtf8() + "\r\n";
        ++n;
    }
    const QByteArray text = "DO NOT EDIT THIS FILE!\r\nlog file name, " + dir_.filePath(QStringLiteral("logs")).toUtf8()
        + "\r\nlog interval, " + QByteArray::number(interval_seconds)
        + ", True\r\nlocale_ip, \r\ncomm number, 1\r\nserial line settings,\"4800,e,8,1\"\r\n"
          "view trend, False\r\nview voltage,  1,  1,  1,  1\r\nview current,  0,  1,  1,  1\r\n"
          "voltage scale,  260,  0\r\ncurrent scale,  200,  0\r\nlist_length, active_meter\r\n "
        + QByteArray::number(n) + "             1 \r\nIDP, Sug, Desc\r\n" + meters + more_meters;
    QFile file(dir_.filePath(QStringLiteral("meters.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text), text.size());
}

void test_logger_e2e::start_sim(bool serial, const QString& lan_address)
{
    if (serial) {
        sim_serial_options options;
        options.freeze_at = frozen;
        options.s2_address = 0;
        options.n4_address = 0;
        bus_ = std::make_unique<sim_serial_bus>(options);
        QVERIFY2(bus_->start(), qPrintable(bus_->error_string()));
    }
    if (!lan_address.isEmpty()) {
        sim_lan_options options;
        options.first_address = QHostAddress(lan_address);
        options.answer_discovery = false;
        options.freeze_at = frozen;
        lan_ = std::make_unique<sim_lan_meters>(options);
        QVERIFY2(lan_->start(), qPrintable(lan_->error_string()));
    }
}

void test_logger_e2e::set_up_meters(bool serial, int interval_seconds, const QByteArray& more_meters)
{
    write_settings(serial, own_lan_address_, interval_seconds, more_meters);
    if (QTest::currentTestFailed())
        return;
    start_sim(serial, own_lan_address_);
}

void test_logger_e2e::start_logger(const QStringList& extra, const QString& broker,
                                   const QProcessEnvironment& environment_extra)
{
    QStringList arguments{QStringLiteral("--settings"), dir_.filePath(QStringLiteral("meters.txt")),
                          QStringLiteral("--mqtt"), broker.isEmpty() ? broker_->address() : broker,
                          QStringLiteral("--mqtt-topic"), prefix};
    if (bus_)
        arguments << QStringLiteral("--port") << QStringLiteral("1=") + bus_->device_path();
    arguments << extra;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), dir_.filePath(QStringLiteral("state")));
    environment.remove(QStringLiteral("STATE_DIRECTORY"));
    environment.remove(QStringLiteral("ZARVIK_MQTT_PASSWORD"));
    environment.insert(environment_extra);
    logger_.setProcessEnvironment(environment);
    if (wrapper_.isEmpty())
        logger_.start(QStringLiteral(ZARVIK_LOGGER_PROGRAM), arguments);
    else
        logger_.start(wrapper_.first(), wrapper_.mid(1) + QStringList{QStringLiteral(ZARVIK_LOGGER_PROGRAM)} + arguments);
    QVERIFY(logger_.waitForStarted(5000));
}

int test_logger_e2e::stop_logger()
{
    logger_.terminate(); // SIGTERM
    // The simulator lives in this process: keep its event loop running.
    if (!QTest::qWaitFor([&] { return logger_.state() == QProcess::NotRunning; }, 5000))
        return -1;
    logger_err_ += logger_.readAllStandardError();
    return logger_.exitStatus() == QProcess::NormalExit ? logger_.exitCode() : -1;
}

void test_logger_e2e::compare_csv_with_sim(const QString& desc,
                                           const std::function<std::optional<double>(std::size_t)>& raw)
{
    bool whole = false;
    const QStringList lines = file_lines(csv(desc), &whole);
    QVERIFY2(lines.size() >= 2, qPrintable(csv(desc)));
    QVERIFY(whole);
    QCOMPARE(lines.first(), csv_log_header());
    for (qsizetype k = 1; k < lines.size(); ++k) {
        const QStringList fields = lines[k].split(u',');
        QCOMPARE(fields.size(), qsizetype(42));
        for (std::size_t i = 0; i < test_quantities::count; ++i) {
            const QString field = fields[static_cast<qsizetype>(i) + 2].trimmed();
            const auto sent = raw(i);
            QVERIFY(sent);
            bool ok = false;
            const double logged = field.toDouble(&ok);
            QVERIFY2(ok, qPrintable(QStringLiteral("%1 line %2 column %3: %4").arg(desc).arg(k).arg(i).arg(field)));
            QVERIFY2(same_to_7_digits(logged, shown(i, *sent)),
                     qPrintable(QStringLiteral("%1 column %2: %3, sent %4").arg(desc).arg(i).arg(logged).arg(shown(i, *sent))));
        }
    }
}

void test_logger_e2e::compare_reading_with_sim(const QByteArray& payload, const QString& desc,
                                               const std::function<std::optional<double>(std::size_t)>& raw)
{
    QJsonParseError error{};
    const QJsonObject o = QJsonDocument::fromJson(payload, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(o.value(QLatin1String("meter")).toString(), desc);
    QVERIFY(QDateTime::fromString(o.value(QLatin1String("time")).toString(), Qt::ISODate).isValid());
    const QJsonObject values = o.value(QLatin1String("values")).toObject();
    const QStringList& names = csv_column_names();
    for (std::size_t i = 0; i < test_quantities::count; ++i) {
        const QJsonValue v = values.value(names[static_cast<qsizetype>(i)]);
        QVERIFY2(v.isDouble(), qPrintable(names[static_cast<qsizetype>(i)]));
        QVERIFY2(same_to_7_digits(v.toDouble(), shown(i, *raw(i))), qPrintable(names[static_cast<qsizetype>(i)]));
    }
}

void test_logger_e2e::csv_and_mqtt_match_the_meters()
{
    const QString lan_address = own_lan_address_;
    set_up_meters(true, 2);
    if (QTest::currentTestFailed())
        return;
    QString error;
    QVERIFY2(broker_->start(error), qPrintable(error));
    test_subscriber subscriber(broker_->port(), prefix + QStringLiteral("/#"));
    QFile settings_file(dir_.filePath(QStringLiteral("meters.txt")));
    QVERIFY(settings_file.open(QIODevice::ReadOnly));
    const QByteArray settings_before = settings_file.readAll();
    settings_file.close();
    const QDateTime settings_time = QFileInfo(settings_file).lastModified();
    start_logger();
    if (QTest::currentTestFailed())
        return;

    const QString s1_values = prefix + QStringLiteral("/meters/") + s1_desc + QStringLiteral("/values");
    const QString lan_values = prefix + QStringLiteral("/meters/") + lan_desc(lan_address) + QStringLiteral("/values");
    // One serial round (8 s) and the LAN readings of that time.
    QVERIFY(QTest::qWaitFor([&] { return !subscriber.on_topic(s1_values).empty(); }, 15000));
    QVERIFY(QTest::qWaitFor([&] { return subscriber.on_topic(lan_values).size() >= 3; }, 5000));
    QCOMPARE(stop_logger(), 0);
    // meters.txt is read, never written.
    QVERIFY(settings_file.open(QIODevice::ReadOnly));
    QCOMPARE(settings_file.readAll(), settings_before);
    QCOMPARE(QFileInfo(settings_file).lastModified(), settings_time);

    const auto s1_raw = [&](std::size_t i) { return bus_->sent_value(5, sim_request_codes[i]); };
    const auto lan_raw = [&](std::size_t i) -> std::optional<double> {
        const auto values = lan_->values(QHostAddress(lan_address));
        if (!values)
            return std::nullopt;
        return static_cast<double>((*values)[i]);
    };
    compare_csv_with_sim(s1_desc, s1_raw);
    compare_csv_with_sim(lan_desc(lan_address), lan_raw);
    compare_reading_with_sim(subscriber.on_topic(s1_values).front().payload, s1_desc, s1_raw);
    for (const received_message& m : subscriber.on_topic(lan_values))
        compare_reading_with_sim(m.payload, lan_desc(lan_address), lan_raw);

    // The statuses: the meters online, the logger online and then offline at its stop.
    // Online while read; offline, like the logger, after a clean stop.
    const QString s1_status_topic = status_topic_of(s1_desc);
    QVERIFY(QTest::qWaitFor([&] {
        const auto s1_status = subscriber.on_topic(s1_status_topic);
        return !s1_status.empty() && s1_status.back().payload == "offline";
    }, 3000));
    QCOMPARE(subscriber.on_topic(s1_status_topic).front().payload, QByteArray("online"));
    QCOMPARE(subscriber.on_topic(status_topic_of(lan_desc(lan_address))).back().payload,
             QByteArray("offline"));
    QVERIFY(QTest::qWaitFor([&] {
        const auto logger_status = subscriber.on_topic(prefix + QStringLiteral("/logger/status"));
        return !logger_status.empty() && logger_status.back().payload == "offline";
    }, 3000));
    QCOMPARE(subscriber.on_topic(prefix + QStringLiteral("/logger/status")).front().payload, QByteArray("online"));
    // Retained: a subscriber that comes later still learns it.
    test_subscriber later(broker_->port(), prefix + QStringLiteral("/logger/status"));
    QVERIFY(QTest::qWaitFor([&] { return !later.messages().empty(); }, 3000));
    QCOMPARE(later.messages().front().payload, QByteArray("offline"));
    QVERIFY(later.messages().front().retained);
}

void test_logger_e2e::broker_away_and_back()
{
    const QString lan_address = own_lan_address_;
    set_up_meters(false, 1);
    if (QTest::currentTestFailed())
        return;
    const QString values_topic = prefix + QStringLiteral("/meters/") + lan_desc(lan_address) + QStringLiteral("/values");
    const auto lines_now = [&] { return file_lines(csv(lan_desc(lan_address))).size(); };

    // No broker at the start: logging goes on, the failure is told once.
    broker_->choose_port();
    QString error;
    start_logger(); // nothing listens on the port yet
    if (QTest::currentTestFailed())
        return;
    QTest::qWait(3500); // attempts at 0, 1 and 3 s
    QVERIFY2(lines_now() >= 3, qPrintable(QString::number(lines_now())));
    QCOMPARE(logger_output().count(QLatin1String("MQTT: cannot connect")), qsizetype(1));

    // The broker comes: publishing within 5 s (the next attempt is due at 7 s).
    QVERIFY2(broker_->start(error), qPrintable(error));
    test_subscriber subscriber(broker_->port(), prefix + QStringLiteral("/#"));
    QVERIFY(QTest::qWaitFor([&] { return !subscriber.on_topic(values_topic).empty(); }, 7000));

    // It goes away for a while and comes back without persistence: the
    // logger reconnects, publishes again and restores the retained statuses.
    broker_->stop();
    const qsizetype lines_before = lines_now();
    QTest::qWait(2500);
    QVERIFY(lines_now() >= lines_before + 2); // the CSV never waits for the broker
    QVERIFY2(broker_->start(error), qPrintable(error));
    subscriber.clear();
    QElapsedTimer since_back;
    since_back.start();
    QVERIFY(QTest::qWaitFor([&] { return !subscriber.on_topic(values_topic).empty(); }, 8000));
    qInfo("publishing again %lld ms after the broker's return", static_cast<long long>(since_back.elapsed()));
    QVERIFY2(since_back.elapsed() <= 6500, "publishing resumes within 5 s (and a round) of the broker's return");
    QVERIFY(logger_output().contains(QLatin1String("MQTT: lost the connection")));
    test_subscriber later(broker_->port(), prefix + QStringLiteral("/+/status"));
    QVERIFY(QTest::qWaitFor([&] { return !later.messages().empty(); }, 3000));
    QCOMPARE(later.messages().front().payload, QByteArray("online"));
    QVERIFY(later.messages().front().retained);

    QCOMPARE(stop_logger(), 0);
    compare_csv_with_sim(lan_desc(lan_address), [&](std::size_t i) -> std::optional<double> {
        return static_cast<double>((*lan_->values(QHostAddress(lan_address)))[i]);
    });
}

namespace {

// A reading's meter and time, in the digits the CSV line and the JSON share.
QDateTime reading_time(const QByteArray& payload)
{
    const QJsonObject o = QJsonDocument::fromJson(payload).object();
    return QDateTime::fromString(o.value(QLatin1String("time")).toString(), Qt::ISODate);
}

QString reading_key(const QByteArray& payload)
{
    const QJsonObject o = QJsonDocument::fromJson(payload).object();
    return o.value(QLatin1String("meter")).toString() + u' ' + reading_time(payload).toString(QStringLiteral("ddMMyyyyHHmmss"));
}

QString csv_line_key(const QString& desc, const QString& line)
{
    const QStringList fields = line.split(u',');
    QString digits;
    for (const QChar c : fields.value(0) + fields.value(1)) {
        if (c.isDigit())
            digits += c;
    }
    return desc + u' ' + digits;
}

} // namespace

// The broker away for a while, the logger stopped with SIGTERM and killed
// with SIGKILL inside that time: every reading of the CSV file reaches a
// subscriber of values and backlog, the old ones on backlog only, oldest
// first. The outage is about 20 s here rather than minutes: what matters is
// that it spans restarts and several readings, not its length.
void test_logger_e2e::outage_and_restarts_lose_no_reading()
{
    const QString lan_address = own_lan_address_;
    set_up_meters(false, 2);
    if (QTest::currentTestFailed())
        return;
    // The broker keeps its state across its restart, and so the subscriber's
    // session: what the logger sends before the subscriber is back waits.
    broker_->choose_port();
    broker_->set_configuration(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence true\n"
                                              "persistence_location %2/\n")
                                   .arg(broker_->port())
                                   .arg(broker_->folder()));
    QString error;
    QVERIFY2(broker_->start(error), qPrintable(error));
    const QString meter = prefix + QStringLiteral("/meters/") + lan_desc(lan_address);
    test_subscriber subscriber(broker_->port(), meter + QStringLiteral("/+"), "zarvik-test-outage");
    const QStringList queue{u"--mqtt-queue-dir"_s, dir_.filePath(u"queue"_s)};
    start_logger(queue);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QTest::qWaitFor([&] { return subscriber.on_topic(meter + u"/values"_s).size() >= 2; }, 10000));

    broker_->stop();
    QTest::qWait(5000);
    QCOMPARE(stop_logger(), 0); // SIGTERM, the broker away
    start_logger(queue);
    if (QTest::currentTestFailed())
        return;
    QTest::qWait(5000);
    logger_.kill(); // SIGKILL
    QVERIFY(QTest::qWaitFor([&] { return logger_.state() == QProcess::NotRunning; }, 5000));
    start_logger(queue);
    if (QTest::currentTestFailed())
        return;
    QTest::qWait(5000);
    QVERIFY(logger_output().contains(QLatin1String("reading(s) from before wait")));
    QVERIFY2(broker_->start(error), qPrintable(error));

    const QString desc = lan_desc(lan_address);
    const auto missing = [&] {
        QSet<QString> got;
        for (const received_message& m : subscriber.messages())
            got.insert(reading_key(m.payload));
        QStringList lost;
        const QStringList lines = file_lines(csv(desc));
        for (qsizetype k = 1; k < lines.size(); ++k) {
            if (!got.contains(csv_line_key(desc, lines[k])))
                lost.append(lines[k].left(20));
        }
        return lost;
    };
    // The backlog: some 25 readings at 50 a second, once the logger is back.
    static_cast<void>(QTest::qWaitFor([&] { return missing().isEmpty(); }, 20000)); // compared below
    QCOMPARE(stop_logger(), 0);
    QTest::qWait(500);
    QCOMPARE(missing(), QStringList());

    const std::vector<received_message> live = subscriber.on_topic(meter + u"/values"_s);
    const std::vector<received_message> backlog = subscriber.on_topic(meter + u"/backlog"_s);
    QVERIFY(!backlog.empty());
    const auto in_time_order = [](const std::vector<received_message>& messages) {
        for (std::size_t k = 1; k < messages.size(); ++k) {
            if (reading_time(messages[k].payload) < reading_time(messages[k - 1].payload))
                return false;
        }
        return true;
    };
    QVERIFY(in_time_order(live));    // values never goes back in time
    QVERIFY(in_time_order(backlog)); // oldest first
    QSet<QString> seen;
    int duplicates = 0;
    for (const received_message& m : subscriber.messages()) {
        if (m.topic.endsWith(u"/status"_s))
            continue;
        if (seen.contains(reading_key(m.payload)))
            ++duplicates;
        seen.insert(reading_key(m.payload));
        compare_reading_with_sim(m.payload, desc, [&](std::size_t i) -> std::optional<double> {
            return static_cast<double>((*lan_->values(QHostAddress(lan_address)))[i]);
        });
    }
    qInfo("%lld CSV lines, %zu live and %zu backlog messages, %d duplicate(s)",
          static_cast<long long>(file_lines(csv(desc)).size() - 1), live.size(), backlog.size(), duplicates);
}

void test_logger_e2e::sigterm_mid_round()
{
    const QString lan_address = own_lan_address_;
    set_up_meters(true, 1);
    if (QTest::currentTestFailed())
        return;
    QString error;
    QVERIFY2(broker_->start(error), qPrintable(error));
    test_subscriber subscriber(broker_->port(), prefix + QStringLiteral("/logger/status"));
    start_logger();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QTest::qWaitFor([&] { return !subscriber.messages().empty(); }, 5000));
    // Half way through the first serial round; the LAN meter has lines by now.
    QTest::qWait(4000);
    QElapsedTimer stopping;
    stopping.start();
    QCOMPARE(stop_logger(), 0);
    QVERIFY(stopping.elapsed() < 3000);
    QVERIFY(logger_output().contains(QLatin1String("SIGTERM: stopping")));

    bool whole = false;
    const QStringList lan_lines = file_lines(csv(lan_desc(lan_address)), &whole);
    QVERIFY(lan_lines.size() >= 3);
    QVERIFY(whole);
    for (const QString& line : lan_lines)
        QCOMPARE(line.count(u','), qsizetype(41));
    // The interrupted serial round left nothing behind: no half a line, no file.
    QVERIFY(!QFileInfo::exists(csv(s1_desc)));
    QVERIFY(QTest::qWaitFor([&] { return subscriber.messages().back().payload == "offline"; }, 3000));
}

namespace {

// GET on loopback, in the test's event loop (the simulator answers meanwhile).
QByteArray http_get(const QUrl& url)
{
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(url));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
        return {};
    const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    delete reply;
    return body;
}

// The first sample's value of a Prometheus instant query, nothing when there is none.
std::optional<double> prometheus_value(quint16 port, const QString& query)
{
    QUrl url(QStringLiteral("http://127.0.0.1:%1/api/v1/query").arg(port));
    QUrlQuery parameters;
    parameters.addQueryItem(QStringLiteral("query"), query);
    url.setQuery(parameters);
    const QJsonObject answer = QJsonDocument::fromJson(http_get(url)).object();
    const QJsonArray result = answer.value(QLatin1String("data")).toObject().value(QLatin1String("result")).toArray();
    if (result.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = result.first().toObject().value(QLatin1String("value")).toArray().at(1).toString().toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

// A real Prometheus scrapes the logger every second; what it stores is what
// the meter sent.
void test_logger_e2e::metrics_scraped_by_prometheus()
{
    const QString prometheus = QStandardPaths::findExecutable(QStringLiteral("prometheus"));
    if (prometheus.isEmpty())
        QSKIP("needs prometheus (Debian package prometheus)");
    const QString lan_address = own_lan_address_;
    set_up_meters(false, 1);
    if (QTest::currentTestFailed())
        return;
    QString error;
    QVERIFY2(broker_->start(error), qPrintable(error));
    const quint16 metrics_port = test_broker::free_port();
    start_logger({u"--metrics"_s, QString::number(metrics_port)}); // loopback when no address is given
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QTest::qWaitFor([&] { return logger_output().contains(QLatin1String("metrics on http://127.0.0.1:")); }, 5000));
    QCOMPARE(http_get(QUrl(QStringLiteral("http://127.0.0.1:%1/healthz").arg(metrics_port))), QByteArray("ok\n"));

    const quint16 prometheus_port = test_broker::free_port();
    QFile config(dir_.filePath(u"prometheus.yml"_s));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\nscrape_configs:\n"
                                "  - job_name: zarvik\n    static_configs:\n      - targets: ['127.0.0.1:%1']\n")
                     .arg(metrics_port)
                     .toUtf8());
    config.close();
    QProcess server;
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setStandardErrorFile(dir_.filePath(u"prometheus.log"_s));
    server.start(prometheus, {u"--config.file="_s + config.fileName(), u"--storage.tsdb.path="_s + dir_.filePath(u"tsdb"_s),
                              u"--web.listen-address=127.0.0.1:%1"_s.arg(prometheus_port)});
    QVERIFY(server.waitForStarted(5000));
    const auto stop_server = qScopeGuard([&] {
        server.terminate();
        if (!server.waitForFinished(5000))
            server.kill();
    });

    const auto sent = [&](std::size_t i) { return shown(i, static_cast<double>((*lan_->values(QHostAddress(lan_address)))[i])); };
    const QString labels = QStringLiteral("meter=\"%1\",address=\"%2\",model=\"Zarvik-N4\"").arg(lan_desc(lan_address), lan_address);
    std::optional<double> v1;
    QVERIFY2(QTest::qWaitFor([&] {
        v1 = prometheus_value(prometheus_port, u"zarvik_meter_value{%1,quantity=\"v1\",unit=\"V\"}"_s.arg(labels));
        return v1.has_value();
    }, 30000), "Prometheus never stored v1");
    QVERIFY(same_to_7_digits(*v1, sent(0)));
    const auto energy = prometheus_value(prometheus_port, u"zarvik_meter_value{%1,quantity=\"Real Energy Total\",unit=\"kWh\"}"_s.arg(labels));
    QVERIFY(energy && same_to_7_digits(*energy, sent(31)));
    // The names in base units: volts as shown, kWh as joules, kW as watts.
    const auto volts = prometheus_value(prometheus_port, u"zarvik_voltage_volts{%1,phase=\"L1\"}"_s.arg(labels));
    QVERIFY(volts && same_to_7_digits(*volts, sent(0)));
    const auto joules = prometheus_value(prometheus_port, u"zarvik_active_energy_joules_total{%1,phase=\"total\"}"_s.arg(labels));
    QVERIFY(joules && same_to_7_digits(*joules, sent(31) * 3.6e6));
    const auto watts = prometheus_value(prometheus_port, u"sum(zarvik_active_power_watts{phase=\"total\"})"_s);
    QVERIFY(watts && same_to_7_digits(*watts, sent(12) * 1000));
    const auto up = prometheus_value(prometheus_port, u"zarvik_meter_up{%1}"_s.arg(labels));
    QVERIFY(up && *up == 1);
    const auto connected = prometheus_value(prometheus_port, u"zarvik_mqtt_connected"_s);
    QVERIFY(connected && *connected == 1);
    const auto replies = prometheus_value(prometheus_port, u"zarvik_meter_replies_total{%1}"_s.arg(labels));
    QVERIFY(replies && *replies >= 1);
    const auto last_reply = prometheus_value(prometheus_port, u"time() - zarvik_meter_last_reply_timestamp_seconds"_s);
    QVERIFY(last_reply && *last_reply >= -1 && *last_reply < 10);
    QVERIFY(QTest::qWaitFor([&] {
        const auto published = prometheus_value(prometheus_port, u"zarvik_mqtt_published_total"_s);
        return published && *published >= 1;
    }, 10000));
    QCOMPARE(stop_logger(), 0);
}

void test_logger_e2e::bad_http_requests_leave_logging_alone()
{
    const QString lan_address = own_lan_address_;
    set_up_meters(false, 1);
    if (QTest::currentTestFailed())
        return;
    QString error;
    QVERIFY2(broker_->start(error), qPrintable(error));
    test_subscriber subscriber(broker_->port(), prefix + QStringLiteral("/#"));
    const QString values = prefix + QStringLiteral("/meters/") + lan_desc(lan_address) + QStringLiteral("/values");
    const quint16 port = test_broker::free_port();
    start_logger({u"--http"_s, QString::number(port)});
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QTest::qWaitFor([&] { return logger_output().contains(u"page on http://127.0.0.1:"_s); }, 5000));
    QVERIFY(QTest::qWaitFor([&] { return !subscriber.on_topic(values).empty(); }, 10000));

    // Every bad request at once, and held for a while: a crowd of slow
    // clients, a crowd that asks, each kind of bad request many times.
    const std::size_t published_before = subscriber.on_topic(values).size();
    const qsizetype lines_before = file_lines(csv(lan_desc(lan_address))).size();
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    const auto send = [&](const QByteArray& bytes) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        QTcpSocket* raw = socket.get();
        connect(raw, &QTcpSocket::connected, raw, [raw, bytes] { raw->write(bytes); });
        connect(raw, &QTcpSocket::readyRead, raw, [raw] { raw->readAll(); });
        clients.push_back(std::move(socket));
    };
    const QList<QByteArray> bad{
        "POST /api/meters HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc",
        "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + QByteArray(1 << 20, 'a') + "\r\n\r\n",
        "GET /meter/../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n",
        "GET /meter/x%00 HTTP/1.1\r\nHost: x\r\n\r\n",
        "GET / HTT", // and nothing more: a slow client
    };
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 6000) {
        for (int i = 0; i < 40; ++i)
            send(bad[i % bad.size()]);
        QTest::qWait(500);
        clients.erase(std::remove_if(clients.begin(), clients.end(),
                                     [](const auto& c) { return c->state() == QAbstractSocket::UnconnectedState; }),
                      clients.end());
    }
    QVERIFY(logger_.state() == QProcess::Running);
    // The meter was read each second all along, and every reading published.
    QVERIFY2(subscriber.on_topic(values).size() >= published_before + 4,
             qPrintable(QString::number(subscriber.on_topic(values).size() - published_before)));
    QVERIFY(file_lines(csv(lan_desc(lan_address))).size() >= lines_before + 4);
    clients.clear();
    QVERIFY(QTest::qWaitFor([&] { return http_get(QUrl(u"http://127.0.0.1:%1/healthz"_s.arg(port))) == "ok\n"; }, 15000));
    const QJsonObject api = QJsonDocument::fromJson(http_get(QUrl(u"http://127.0.0.1:%1/api/meters"_s.arg(port)))).object();
    QCOMPARE(api.value(u"meters").toArray().first().toObject().value(u"status").toString(), u"answering"_s);
    QVERIFY(!logger_output().contains(u"device not open"_s));
    QCOMPARE(stop_logger(), 0);
}

void test_logger_e2e::bridged_to_a_central_broker_through_an_outage()
{
    const QString lan_address = own_lan_address_;
    set_up_meters(false, 1);
    if (QTest::currentTestFailed())
        return;
    // The centre stays up; the site's line to it goes down and comes back.
    // The link keeps its port through the outage, so no other test's broker
    // or connection can take it meanwhile.
    test_broker central;
    QString error;
    QVERIFY2(central.start(error), qPrintable(error));
    tcp_link line(central.port());
    QVERIFY(line.listen());
    // The site's broker, as the README's "Many sites" has it.
    broker_->choose_port();
    broker_->set_configuration(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\n"
                                              "max_queued_messages 0\n"
                                              "connection central\naddress 127.0.0.1:%2\ntopic %3/# out 1\n"
                                              "cleansession false\nlocal_clientid site-bridge-%4\n"
                                              "remote_clientid site-bridge-%4\nrestart_timeout 1\n")
                                   .arg(broker_->port())
                                   .arg(line.port())
                                   .arg(prefix)
                                   .arg(QCoreApplication::applicationPid()));
    QVERIFY2(broker_->start(error), qPrintable(error));
    const QString values = prefix + QStringLiteral("/meters/") + lan_desc(lan_address) + QStringLiteral("/values");
    test_subscriber at_site(broker_->port(), values);
    test_subscriber at_centre(central.port(), values);
    start_logger();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QTest::qWaitFor([&] { return at_centre.on_topic(values).size() >= 2; }, 15000));

    line.cut();
    const std::size_t before_outage = at_site.on_topic(values).size();
    QTest::qWait(6000);
    QVERIFY(at_site.on_topic(values).size() >= before_outage + 4); // the site went on
    line.mend();
    QTest::qWait(3000);
    QCOMPARE(stop_logger(), 0);

    // Every reading the site broker took reached the centre (QoS 1: at
    // least once).
    const auto readings = [](const std::vector<received_message>& messages) {
        std::set<QByteArray> seen;
        for (const received_message& m : messages)
            seen.insert(m.payload);
        return seen;
    };
    QTest::qWait(500); // the site's subscriber may still be taking the last one
    const std::set<QByteArray> sent = readings(at_site.on_topic(values));
    QVERIFY(sent.size() >= 8);
    std::size_t missing = sent.size();
    QVERIFY2(QTest::qWaitFor([&] {
                 const std::set<QByteArray> arrived = readings(at_centre.on_topic(values));
                 missing = static_cast<std::size_t>(std::count_if(sent.begin(), sent.end(), [&](const QByteArray& r) {
                     return !arrived.count(r);
                 }));
                 return missing == 0;
             }, 30000),
             qPrintable(u"%1 of %2 readings never reached the centre"_s.arg(missing).arg(sent.size())));
}

namespace {

// A CA and a server certificate for 127.0.0.1, and a CA that did not sign
// it, made with openssl.
bool make_certificates(const QString& folder, QString& error)
{
    const auto run = [&](const QStringList& arguments) {
        QProcess openssl;
        openssl.setWorkingDirectory(folder);
        openssl.start(QStringLiteral("openssl"), arguments);
        if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0) {
            error = QStringLiteral("openssl %1: %2").arg(arguments.first(), QString::fromUtf8(openssl.readAllStandardError()));
            return false;
        }
        return true;
    };
    QFile extensions(QDir(folder).filePath(QStringLiteral("server.ext")));
    if (!extensions.open(QIODevice::WriteOnly) || extensions.write("subjectAltName=IP:127.0.0.1\n") < 0)
        return false;
    extensions.close();
    const QStringList ec{u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s};
    return run(QStringList{u"req"_s, u"-x509"_s} + ec
               + QStringList{u"-keyout"_s, u"ca.key"_s, u"-out"_s, u"ca.pem"_s, u"-days"_s, u"2"_s, u"-subj"_s,
                             u"/CN=zarvik test CA"_s})
        && run(QStringList{u"req"_s} + ec
               + QStringList{u"-keyout"_s, u"server.key"_s, u"-out"_s, u"server.csr"_s, u"-subj"_s, u"/CN=127.0.0.1"_s})
        && run({u"x509"_s, u"-req"_s, u"-in"_s, u"server.csr"_s, u"-CA"_s, u"ca.pem"_s, u"-CAkey"_s, u"ca.key"_s,
                u"-CAcreateserial"_s, u"-out"_s, u"server.pem"_s, u"-days"_s, u"2"_s, u"-extfile"_s, u"server.ext"_s})
        && run(QStringList{u"req"_s, u"-x509"_s} + ec
               + QStringList{u"-keyout"_s, u"other.key"_s, u"-out"_s, u"other.pem"_s, u"-days"_s, u"2"_s, u"-subj"_s,
                             u"/CN=another CA"_s});
}

} // namespace

void test_logger_e2e::tls_password_and_refusals()
{
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("mosquitto_passwd")).isEmpty())
        QSKIP("needs openssl and mosquitto_passwd");
    const QString lan_address = own_lan_address_;
    set_up_meters(false, 1);
    if (QTest::currentTestFailed())
        return;

    // The broker: TLS with a password on one listener, plain and anonymous
    // (for this test's subscriber) on another. mosquitto may give up root
    // and read its files as another user: they are readable to all here.
    const QString folder = broker_->folder();
    QString error;
    QVERIFY2(make_certificates(folder, error), qPrintable(error));
    QProcess passwd;
    passwd.start(QStringLiteral("mosquitto_passwd"), {u"-c"_s, u"-b"_s, QDir(folder).filePath(u"passwords"_s), u"logger"_s, u"right"_s});
    QVERIFY(passwd.waitForFinished(10000) && passwd.exitCode() == 0);
    QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::ReadOther | QFileDevice::ExeOther);
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        QFile::setPermissions(QDir(folder).filePath(name), QFile::permissions(QDir(folder).filePath(name)) | QFileDevice::ReadOther);
    broker_->choose_port();
    const quint16 tls_port = test_broker::free_port();
    broker_->set_configuration(QStringLiteral("per_listener_settings true\npersistence false\n"
                                              "listener %1 127.0.0.1\ncafile %3/ca.pem\ncertfile %3/server.pem\n"
                                              "keyfile %3/server.key\nallow_anonymous false\npassword_file %3/passwords\n"
                                              "listener %2 127.0.0.1\nallow_anonymous true\n")
                                   .arg(tls_port)
                                   .arg(broker_->port())
                                   .arg(folder));
    QVERIFY2(broker_->start(error), qPrintable(error));
    test_subscriber subscriber(broker_->port(), prefix + QStringLiteral("/#"));
    const QString tls_broker = QStringLiteral("127.0.0.1:%1").arg(tls_port);
    const QString cafile = QDir(folder).filePath(QStringLiteral("ca.pem"));
    const QString values_topic = prefix + QStringLiteral("/meters/") + lan_desc(lan_address) + QStringLiteral("/values");
    const auto lines_now = [&] { return file_lines(csv(lan_desc(lan_address))).size(); };

    // A wrong password, a broker without TLS, a CA that did not sign the
    // broker's certificate, a host name the certificate does not name, all
    // before any broker took the logger: only the settings can be wrong, so
    // each is told once with its cause and the logger ends with status 2 (a
    // service shows failed instead of retrying).
    QProcessEnvironment wrong;
    wrong.insert(QStringLiteral("ZARVIK_MQTT_PASSWORD"), QStringLiteral("wrong"));
    struct refusal {
        QString broker;
        QString cafile;
        QString cause;
    };
    const QString other_ca = QDir(folder).filePath(QStringLiteral("other.pem"));
    for (const refusal& r :
         {refusal{tls_broker, cafile, u"not authorised"_s}, refusal{broker_->address(), cafile, u"TLS"_s},
          refusal{tls_broker, other_ca, u"unknown CA"_s},
          refusal{QStringLiteral("localhost:%1").arg(tls_port), cafile, u"host name mismatch"_s}}) {
        logger_err_.clear();
        start_logger({u"--mqtt-cafile"_s, r.cafile, u"--mqtt-user"_s, u"logger"_s}, r.broker, wrong);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QTest::qWaitFor([&] { return logger_.state() == QProcess::NotRunning; }, 8000));
        logger_err_ += logger_.readAllStandardError();
        QCOMPARE(logger_.exitStatus(), QProcess::NormalExit);
        QCOMPARE(logger_.exitCode(), 2);
        QCOMPARE(logger_output().count(QLatin1String("MQTT: cannot connect")), qsizetype(1));
        QVERIFY2(logger_output().contains(r.cause), qPrintable(logger_output()));
        QVERIFY(logger_output().contains(QLatin1String("stopping")));
        QVERIFY(!logger_output().contains(QLatin1String("retrying")));
    }
    QVERIFY(subscriber.on_topic(values_topic).empty());

    // Plain MQTT to the TLS port: told once what it likely is, then retried quietly.
    logger_err_.clear();
    start_logger({}, tls_broker);
    if (QTest::currentTestFailed())
        return;
    const QString tls_hint =
        u"the broker closed the connection before answering: is it a TLS port? (use --mqtt-cafile)"_s;
    QVERIFY(QTest::qWaitFor([&] { return logger_output().contains(tls_hint); }, 8000));
    QTest::qWait(3500); // the retries after 1 and 2 s
    QCOMPARE(logger_.state(), QProcess::Running);
    QCOMPARE(stop_logger(), 0);
    QCOMPARE(logger_output().count(tls_hint), qsizetype(1));

    // The right password, from a file, over TLS.
    const QString password_file = QDir(dir_.path()).filePath(QStringLiteral("password"));
    QFile password(password_file);
    QVERIFY(password.open(QIODevice::WriteOnly) && password.write("right\n") == 6);
    password.close();
    logger_err_.clear();
    start_logger({u"--mqtt-cafile"_s, cafile, u"--mqtt-user"_s, u"logger"_s, u"--mqtt-password-file"_s, password_file},
                 tls_broker, wrong);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QTest::qWaitFor([&] { return subscriber.on_topic(values_topic).size() >= 2; }, 5000));

    // Once the broker has taken the logger, the same refusal is the broker's
    // own change (here: another password, and a restart): waited out, and
    // the CSV goes on meanwhile.
    const qsizetype lines_before = lines_now();
    passwd.start(QStringLiteral("mosquitto_passwd"), {u"-b"_s, QDir(folder).filePath(u"passwords"_s), u"logger"_s, u"changed"_s});
    QVERIFY(passwd.waitForFinished(10000) && passwd.exitCode() == 0);
    broker_->stop();
    QVERIFY2(broker_->start(error), qPrintable(error));
    QVERIFY(QTest::qWaitFor([&] { return logger_output().contains(QLatin1String("not authorised")); }, 10000));
    QTest::qWait(1500);
    QCOMPARE(logger_.state(), QProcess::Running);
    QVERIFY(logger_output().contains(QLatin1String("retrying")));
    QVERIFY(lines_now() >= lines_before + 2);
    passwd.start(QStringLiteral("mosquitto_passwd"), {u"-b"_s, QDir(folder).filePath(u"passwords"_s), u"logger"_s, u"right"_s});
    QVERIFY(passwd.waitForFinished(10000) && passwd.exitCode() == 0);
    broker_->stop();
    QVERIFY2(broker_->start(error), qPrintable(error));
    subscriber.clear();
    QVERIFY(QTest::qWaitFor([&] { return subscriber.on_topic(values_topic).size() >= 2; }, 15000));

    QCOMPARE(stop_logger(), 0);
    QVERIFY(!logger_output().contains(QLatin1String("right")));
    compare_reading_with_sim(subscriber.on_topic(values_topic).back().payload, lan_desc(lan_address),
                             [&](std::size_t i) -> std::optional<double> {
                                 return static_cast<double>((*lan_->values(QHostAddress(lan_address)))[i]);
                             });
}

void test_logger_e2e::a_meter_without_a_file_name_is_told_and_the_others_logged()
{
    const QString lan_address = own_lan_address_;
    const QString unnamed = QHostAddress(QHostAddress(lan_address).toIPv4Address() + 1).toString();
    set_up_meters(false, 1, unnamed.toUtf8() + ",  4, Roof/East\r\n");
    if (QTest::currentTestFailed())
        return;
    broker_->choose_port(); // no broker there: the CSV goes on without one
    start_logger();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QTest::qWaitFor([&] { return file_lines(csv(lan_desc(lan_address))).size() >= 3; }, 10000));
    QCOMPARE(stop_logger(), 0);

    // Which meter, where, why, and what to do, once.
    const QString told =
        QStringLiteral("no CSV file for meter \"Roof/East\" at %1: its description holds \"/\"").arg(unnamed);
    QCOMPARE(logger_output().count(told), qsizetype(1));
    QCOMPARE(QDir(dir_.filePath(u"logs"_s)).entryList(QDir::Files | QDir::Hidden),
             QStringList{lan_desc(lan_address) + u".csv"_s});
}

void test_logger_e2e::every_lan_meter_every_interval_at_scale()
{
    // Many LAN meters on the one endpoint, at a short interval: the replies
    // of all of them come back within the interval.
    constexpr int meter_count = 250;
    constexpr int interval_s = 2;
    const QHostAddress first = free_loopback_block(meter_count);
    QVERIFY(!first.isNull());
    QStringList addresses;
    QByteArray more_meters;
    for (int i = 0; i < meter_count; ++i) {
        addresses << QHostAddress(first.toIPv4Address() + static_cast<quint32>(i)).toString();
        if (i > 0)
            more_meters += addresses.last().toUtf8() + ",  4, " + lan_desc(addresses.last()).toUtf8() + "\r\n";
    }
    write_settings(false, addresses.first(), interval_s, more_meters);
    if (QTest::currentTestFailed())
        return;
    sim_lan_options options;
    options.count = meter_count;
    options.first_address = first;
    options.answer_discovery = false;
    lan_ = std::make_unique<sim_lan_meters>(options);
    QVERIFY2(lan_->start(), qPrintable(lan_->error_string()));
    std::map<QString, int> replies;
    connect(lan_.get(), &sim_lan_meters::request_answered, this, [&](const QHostAddress& meter, int code) {
        if (code == 3)
            ++replies[meter.toString()];
    });
    QString error;
    QVERIFY2(broker_->start(error), qPrintable(error));
    start_logger();
    if (QTest::currentTestFailed())
        return;

    // Ten intervals from the first reply on.
    QVERIFY(QTest::qWaitFor([&] { return !replies.empty(); }, 10000));
    QElapsedTimer running;
    running.start();
    QTest::qWait(10 * interval_s * 1000);
    // The meters fall silent, so that no reply is on its way when the lines are counted.
    lan_->stop();
    const double ran_s = static_cast<double>(running.elapsed()) / 1000.0;
    QTest::qWait(1000);
    const auto sockets = udp_sockets_of_process(logger_.processId());
    QVERIFY(sockets);
    QCOMPARE(sockets->size(), std::size_t(1));
    const qint64 drops = sockets->front().drops;
    QCOMPARE(stop_logger(), 0);

    QCOMPARE(drops, qint64(0));
    QVERIFY2(!logger_output().contains(QLatin1String("does not answer")), qPrintable(logger_output()));
    const int intervals = static_cast<int>(ran_s / interval_s);
    for (const QString& address : std::as_const(addresses)) {
        // Every meter asked every interval, and every reply a line.
        const int answered = replies[address];
        QVERIFY2(answered >= intervals, qPrintable(QStringLiteral("%1: %2 requests in %3 intervals")
                                                       .arg(address).arg(answered).arg(intervals)));
        const qsizetype lines = file_lines(csv(lan_desc(address))).size() - 1;
        QVERIFY2(lines == answered,
                 qPrintable(QStringLiteral("%1: %2 lines for %3 replies").arg(address).arg(lines).arg(answered)));
    }
}

void test_logger_e2e::clocks_kept_right()
{
    // A bus meter and a LAN meter whose clocks run fast, and a LAN meter
    // that answers a setting without taking it.
    const QString fast = own_lan_address_;
    const QString stubborn = QHostAddress(QHostAddress(fast).toIPv4Address() + 1).toString();
    write_settings(true, fast, 2, stubborn.toUtf8() + ",  4, " + lan_desc(stubborn).toUtf8() + "\r\n");
    if (QTest::currentTestFailed())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    sim_serial_options serial;
    serial.s2_address = 0;
    serial.n4_address = 0;
    serial.clock_start = now.addSecs(40);
    serial.clock_drift_seconds_per_hour = 60;
    bus_ = std::make_unique<sim_serial_bus>(serial);
    QVERIFY2(bus_->start(), qPrintable(bus_->error_string()));
    sim_lan_options lan;
    lan.count = 2;
    lan.first_address = QHostAddress(fast);
    lan.answer_discovery = false;
    lan.clock_start = now.addSecs(-75);
    lan.clock_drift_seconds_per_hour = 60;
    lan_ = std::make_unique<sim_lan_meters>(lan);
    QVERIFY2(lan_->start(), qPrintable(lan_->error_string()));
    QVERIFY(lan_->set_clock_faults(QHostAddress(stubborn), 0, true));
    QVERIFY(lan_->set_meter_clock(QHostAddress(stubborn), now.addSecs(50)));
    // Every request the bus gets, and when.
    QElapsedTimer since_start;
    since_start.start();
    std::vector<std::pair<qint64, QByteArray>> bus_requests;
    connect(bus_.get(), &sim_serial_bus::request_answered, this,
            [&](int, const QByteArray& request) { bus_requests.emplace_back(since_start.elapsed(), request); });
    QString error;
    QVERIFY2(broker_->start(error), qPrintable(error));
    test_subscriber subscriber(broker_->port(), prefix + u"/meters/+/clock"_s);
    start_logger({u"--sync-clocks-now"_s, u"--clock-tolerance"_s, u"2"_s});
    if (QTest::currentTestFailed())
        return;

    // The LAN meters after their first reply, the bus meter after its first round.
    const QString clocks_csv = dir_.filePath(u"logs/clocks.csv"_s);
    QVERIFY2(QTest::qWaitFor([&] { return file_lines(clocks_csv).size() >= 4; }, 25000), qPrintable(logger_output()));
    // A round of the bus meter after its check.
    const qsizetype s1_lines = file_lines(csv(s1_desc)).size();
    QVERIFY(QTest::qWaitFor([&] { return file_lines(csv(s1_desc)).size() > s1_lines; }, 12000));
    QCOMPARE(stop_logger(), 0);

    // Set right, within the tolerance, by the PC's clock.
    const QDateTime after = QDateTime::currentDateTime();
    QVERIFY2(std::llabs(after.msecsTo(*bus_->meter_clock(5))) <= 2000, qPrintable(bus_->meter_clock(5)->toString()));
    QVERIFY(std::llabs(after.msecsTo(*lan_->meter_clock(QHostAddress(fast)))) <= 2000);
    QVERIFY(std::llabs(after.msecsTo(*lan_->meter_clock(QHostAddress(stubborn))) - 50000) <= 1000);

    bool whole = false;
    const QStringList lines = file_lines(clocks_csv, &whole);
    QVERIFY(whole);
    QCOMPARE(lines.size(), qsizetype(4));
    const auto line_of = [&](const QString& desc) {
        for (const QString& line : lines)
            if (line.contains(u", "_s + desc + u", "_s))
                return line;
        return QString();
    };
    // Each line: how far off it was (about as far as the test put it), set, how far off after.
    for (const auto& [desc, ahead, result] : {std::tuple{s1_desc, 40.0, u"set"_s}, std::tuple{lan_desc(fast), -75.0, u"set"_s},
                                              std::tuple{lan_desc(stubborn), 50.0, u"set not taken"_s}}) {
        const QStringList fields = line_of(desc).split(u", "_s);
        QVERIFY2(fields.size() == 10, qPrintable(line_of(desc)));
        QVERIFY2(std::fabs(fields[5].toDouble() - ahead) <= 1.5, qPrintable(line_of(desc)));
        QCOMPARE(fields[6], u"yes"_s);
        QVERIFY2(std::fabs(fields[8].toDouble() - (result == u"set"_s ? 0.0 : ahead)) <= 1.5, qPrintable(line_of(desc)));
        QCOMPARE(fields[9], result);
    }
    QVERIFY(logger_output().contains(
        u"meter \"%1\": clock "_s.arg(lan_desc(stubborn))));
    QVERIFY(logger_output().contains(u" s ahead and set to the PC's time, but the setting did not take"_s));

    // The same on MQTT, one message per meter.
    QVERIFY(QTest::qWaitFor([&] { return subscriber.messages().size() >= 3; }, 3000));
    QCOMPARE(subscriber.messages().size(), std::size_t(3));
    for (const auto& [desc, result] : {std::pair{s1_desc, u"set"_s}, std::pair{lan_desc(fast), u"set"_s},
                                       std::pair{lan_desc(stubborn), u"set_not_taken"_s}}) {
        const auto messages = subscriber.on_topic(prefix + u"/meters/"_s + desc + u"/clock"_s);
        QCOMPARE(messages.size(), std::size_t(1));
        const QJsonObject o = QJsonDocument::fromJson(messages.front().payload).object();
        QCOMPARE(o.value(u"meter"_s).toString(), desc);
        QCOMPARE(o.value(u"result"_s).toString(), result);
    }

    // On the bus: read, set, read back, once, between two rounds, and the
    // pacing of the rounds kept (0.2 s a request; a little less as the
    // simulator sees them arrive).
    QStringList clock_requests;
    for (std::size_t i = 0; i < bus_requests.size(); ++i) {
        const QByteArray& request = bus_requests[i].second;
        if (i > 0)
            QVERIFY2(bus_requests[i].first - bus_requests[i - 1].first >= 150,
                     qPrintable(u"request %1: %2 ms after the one before"_s.arg(i).arg(bus_requests[i].first - bus_requests[i - 1].first)));
        if (request.size() == 6)
            clock_requests << u"read"_s;
        else if (request.size() == 13)
            clock_requests << u"set"_s;
        else if (!clock_requests.isEmpty() && clock_requests.size() < 3)
            QFAIL("a value request inside the clock check");
    }
    QCOMPARE(clock_requests, QStringList({u"read"_s, u"set"_s, u"read"_s}));
}

// A meter behind a port that closed is offline within an interval, with the
// port's reason in the journal, while the LAN meter stays online; a meter
// taken off the list loses its retained status.
void test_logger_e2e::status_tells_the_truth()
{
    const QString lan_address = own_lan_address_;
    set_up_meters(true, 1);
    if (QTest::currentTestFailed())
        return;
    QString error;
    QVERIFY2(broker_->start(error), qPrintable(error));
    const QString serial_status = status_topic_of(s1_desc);
    const QString lan_status = status_topic_of(lan_desc(lan_address));
    test_subscriber subscriber(broker_->port(), prefix + QStringLiteral("/meters/+/status"));
    const auto last_on = [&](const QString& topic) {
        const std::vector<received_message> said = subscriber.on_topic(topic);
        return said.empty() ? QByteArray("(nothing)") : said.back().payload;
    };
    const quint16 metrics_port = test_broker::free_port();
    start_logger({u"--metrics"_s, QString::number(metrics_port)});
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QTest::qWaitFor([&] { return last_on(serial_status) == "online" && last_on(lan_status) == "online"; }, 20000));
    // /metrics says the same as the status topics: up while answering.
    const QUrl metrics(QStringLiteral("http://127.0.0.1:%1/metrics").arg(metrics_port));
    const auto up_of = [&](const QString& desc) {
        const QByteArray text = http_get(metrics);
        const QRegularExpression line(QStringLiteral("^zarvik_meter_up\\{meter=\"%1\"[^}]*\\} ([01])$")
                                          .arg(QRegularExpression::escape(desc)),
                                      QRegularExpression::MultilineOption);
        const QRegularExpressionMatch found = line.match(QString::fromUtf8(text));
        return found.hasMatch() ? found.captured(1) : QStringLiteral("(none)");
    };
    QVERIFY(QTest::qWaitFor([&] { return up_of(s1_desc) == u"1"_s && up_of(lan_desc(lan_address)) == u"1"_s; }, 5000));

    // The serial line goes (the adapter pulled): offline within an interval.
    QElapsedTimer since;
    since.start();
    bus_.reset();
    QVERIFY(QTest::qWaitFor([&] { return last_on(serial_status) == "offline"; }, 4000));
    qInfo("offline %lld ms after the port went", static_cast<long long>(since.elapsed()));
    QVERIFY(QTest::qWaitFor([&] { return logger_output().contains(QLatin1String("serial port 1: Cannot open")); }, 3000));
    QCOMPARE(up_of(s1_desc), u"0"_s);
    QTest::qWait(1500);
    QCOMPARE(last_on(lan_status), QByteArray("online"));
    QCOMPARE(up_of(lan_desc(lan_address)), u"1"_s);
    QCOMPARE(stop_logger(), 0);

    // Taken off the list: its retained status goes.
    write_settings(false, lan_address, 1);
    subscriber.clear();
    start_logger();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QTest::qWaitFor([&] { return last_on(serial_status).isEmpty(); }, 10000));
    QVERIFY(QTest::qWaitFor([&] { return last_on(lan_status) == "online"; }, 10000));
    test_subscriber later(broker_->port(), prefix + QStringLiteral("/meters/+/status"));
    QTest::qWait(1000);
    QCOMPARE(later.on_topic(serial_status).size(), std::size_t(0));
    QCOMPARE(later.on_topic(lan_status).size(), std::size_t(1));
    QCOMPARE(stop_logger(), 0);
}

void test_logger_e2e::a_port_that_is_no_serial_device_is_told_once()
{
    const QString lan_address = own_lan_address_;
    write_settings(true, lan_address, 1);
    if (QTest::currentTestFailed())
        return;
    start_sim(false, lan_address);
    if (QTest::currentTestFailed())
        return;
    QString error;
    QVERIFY2(broker_->start(error), qPrintable(error));
    const QString serial_status = status_topic_of(s1_desc);
    const QString lan_status = status_topic_of(lan_desc(lan_address));
    test_subscriber subscriber(broker_->port(), prefix + QStringLiteral("/meters/+/status"));
    start_logger({QStringLiteral("--port"), QStringLiteral("1=/dev/null")});
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QTest::qWaitFor([&] {
        const auto s = subscriber.on_topic(serial_status);
        const auto l = subscriber.on_topic(lan_status);
        return !s.empty() && s.back().payload == "offline" && !l.empty() && l.back().payload == "online";
    }, 10000));
    QTest::qWait(2000);
    QCOMPARE(stop_logger(), 0);
    QCOMPARE(logger_output().count(QLatin1String("/dev/null is not a terminal device, no serial port")), qsizetype(1));
    QVERIFY(!logger_output().contains(QLatin1String("retrying with every request")));
    QVERIFY(file_lines(csv(lan_desc(lan_address))).size() >= 3);
}

// The logs and the queue on a file system of their own that fills up while
// the broker is away: the readings that could not be stored are counted in
// dropped, and the journal says how many once the disk takes them again.
void test_logger_e2e::a_full_disk_is_counted_and_told_once()
{
    if (geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        QSKIP("needs root and unshare for a file system of its own");
    const QString lan_address = own_lan_address_;
    set_up_meters(false, 1);
    if (QTest::currentTestFailed())
        return;
    const QString disk = dir_.filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkpath(disk));
    // Mounted in the logger's own mount namespace only; reached from here
    // through /proc/PID/root.
    wrapper_ = {QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                QStringLiteral("mount -t tmpfs -o size=2m none \"$0\" && mkdir \"$0/logs\" && exec \"$@\""), disk};
    broker_->choose_port(); // away for now
    start_logger({QStringLiteral("--log-dir"), disk + QStringLiteral("/logs"), QStringLiteral("--mqtt-queue-dir"),
                  disk + QStringLiteral("/queue")});
    if (QTest::currentTestFailed())
        return;
    const QString seen = QStringLiteral("/proc/%1/root%2").arg(logger_.processId()).arg(disk);
    const QString csv_file = seen + QStringLiteral("/logs/") + lan_desc(lan_address) + QStringLiteral(".csv");
    QVERIFY(QTest::qWaitFor([&] { return file_lines(csv_file).size() >= 3; }, 10000));

    // The disk fills up, for a few rounds.
    QFile filler(seen + QStringLiteral("/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray chunk(4096, 'x');
    while (filler.write(chunk) == chunk.size() && filler.flush()) {
    }
    filler.close();
    QVERIFY(QTest::qWaitFor([&] { return logger_output().contains(QLatin1String("No space left on device")); }, 5000));
    QTest::qWait(3000);
    QVERIFY(filler.remove());
    QVERIFY(QTest::qWaitFor([&] { return logger_output().contains(QLatin1String("MQTT: the queue is written again")); },
                            5000));

    // The broker comes: the count is there, retained.
    QString error;
    QVERIFY2(broker_->start(error), qPrintable(error));
    test_subscriber subscriber(broker_->port(), prefix + QStringLiteral("/logger/dropped"));
    QVERIFY(QTest::qWaitFor([&] { return !subscriber.messages().empty(); }, 10000));
    QCOMPARE(stop_logger(), 0);

    const QString said = logger_output();
    QCOMPARE(said.count(QLatin1String("MQTT: queue: cannot write")), qsizetype(1));
    QCOMPARE(said.count(QLatin1String("MQTT: the queue is written again")), qsizetype(1));
    const QRegularExpression summary(QStringLiteral("(\\d+) reading\\(s\\) could not be stored meanwhile, (\\d+) of them never "
                                                    "reached the broker"));
    const QRegularExpressionMatch counted = summary.match(said);
    QVERIFY2(counted.hasMatch(), qPrintable(said));
    const int lost = counted.captured(2).toInt();
    QVERIFY2(lost >= 2 && lost == counted.captured(1).toInt(), qPrintable(counted.captured(0)));
    QCOMPARE(subscriber.messages().back().payload, QByteArray::number(lost));
    test_subscriber later(broker_->port(), prefix + QStringLiteral("/logger/dropped"));
    QVERIFY(QTest::qWaitFor([&] { return !later.messages().empty(); }, 5000));
    QCOMPARE(later.messages().back().payload, QByteArray::number(lost));
    QVERIFY(later.messages().back().retained);
}

void test_logger_e2e::bad_input_ends_with_one_line_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown meter") << QStringList{u"--meters"_s, u"Cellar"_s} << u"no meter \"Cellar\""_s;
    QTest::newRow("unreadable password file")
        << QStringList{u"--mqtt"_s, u"127.0.0.1:1"_s, u"--mqtt-user"_s, u"u"_s, u"--mqtt-password-file"_s, u"/no/pw"_s}
        << u"/no/pw"_s;
    QTest::newRow("unreadable CA file") << QStringList{u"--mqtt"_s, u"127.0.0.1:1"_s, u"--mqtt-cafile"_s, u"/no/ca"_s}
                                        << u"/no/ca"_s;
    QTest::newRow("a CA file that is no certificate")
        << QStringList{u"--mqtt"_s, u"127.0.0.1:1"_s, u"--mqtt-cafile"_s, u"@SETTINGS@"_s} << u"holds no certificate"_s;
    QTest::newRow("a password on the command line") << QStringList{u"--mqtt-password"_s, u"secret"_s}
                                                    << u"mqtt-password"_s;
    QTest::newRow("a prefix under $SYS, where nothing would arrive")
        << QStringList{u"--mqtt"_s, u"127.0.0.1:1"_s, u"--mqtt-topic"_s, u"$SYS/x"_s} << u"starts with $"_s;
}

void test_logger_e2e::bad_input_ends_with_one_line()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    arguments.replaceInStrings(u"@SETTINGS@"_s, dir_.filePath(u"meters.txt"_s));
    write_settings(true, QString(), 1);
    if (QTest::currentTestFailed())
        return;
    QProcess logger;
    logger.start(QStringLiteral(ZARVIK_LOGGER_PROGRAM),
                 QStringList{u"--settings"_s, dir_.filePath(u"meters.txt"_s)} + arguments);
    QVERIFY(logger.waitForFinished(10000));
    QCOMPARE(logger.exitStatus(), QProcess::NormalExit);
    QCOMPARE(logger.exitCode(), 2);
    const QString said = QString::fromUtf8(logger.readAllStandardError());
    QCOMPARE(said.count(u'\n'), qsizetype(1));
    QVERIFY2(said.contains(error), qPrintable(said));
    QVERIFY(!said.contains(QLatin1String("secret")));
    QVERIFY(!QFileInfo::exists(csv(s1_desc)));
}

QTEST_GUILESS_MAIN(test_logger_e2e)
#include "test_logger_e2e.moc"
