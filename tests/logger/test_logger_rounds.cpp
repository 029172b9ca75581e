// SPDX-License-Identifier: GPL-3.0-or-later
// The logger's rounds in-process: the engine's serial round-robin against the
// simulated bus on a pty, the LAN meters through one endpoint, and what a
// round turns into (CSV line, reading, status) with a recording publisher.
#include "base/system_clocks.h"
#include "comm/meter_models.h"
#include "comm/meter_poller.h"
#include "comm/port/qt_serial_port.h"
#include "comm/port/qt_udp_endpoint.h"
#include "logs/csv_log.h"
#include "fakes/fake_clocks.h"
#include "fakes/free_loopback_addresses.h"
#include "fakes/rounds_told.h"
#include "logger/logger_run.h"
#include "logger/reading_json.h"
#include "sim_lan_meters.h"
#include "sim_serial_bus.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Tests the way from a meter's answer to a logged line in two halves. The first two tests run
// meter_poller in real time against simulators, over a pty or loopback addresses, and compare the
// rounds it reports with what the simulator holds. The others skip the poller and hand made-up
// readings to logger_run under a fake monotonic clock, then look at the CSV file and the messages
// published. There on_reading takes a round in, while its line is in the file only after
// write_waiting. The moment fixed here is the one both simulators are frozen at.
const QDateTime frozen(QDate(2026, 12, 20), QTime(14, 5, 31));

// One message as logger_run handed it over, copied so that it can be looked at after the call has
// returned.
struct published {
    QString topic;
    QByteArray payload;
    bool retained = false;
};

// Keeps messages in the order they came, which the tests rely on when they look at the front, the
// back or a fixed position. Readings are found here as well as statuses, although publish() is all
// it overrides.
class recording_publisher final : public message_publisher {
public:
    void publish(const QString& topic, const QByteArray& payload, bool retained) override
    {
        messages.push_back({topic, payload, retained});
    }
    std::vector<published> messages;
};

// Fills in what the logger knows of a meter from its settings entry. For a serial meter idp is the
// bus address, so "5" becomes 5; for a LAN meter it is an IP address and the bus address stays 0.
logged_meter meter(int sug, const QString& desc, const QString& idp)
{
    logged_meter m;
    m.entry = meter_entry{sug, desc, idp};
    m.on_lan = is_lan_meter(sug);
    m.bus_address = m.on_lan ? 0 : idp.toInt();
    m.model = meter_model_name(sug);
    return m;
}

// Returns the lines without their ends. A file that does not exist gives an empty list, the same
// as an empty file, and the test of the order of handing on and writing counts on that.
QStringList file_lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // Each line ends in CR LF, so the split leaves an empty piece after the last one. Only that
    // piece is dropped; a last line cut off before its end would still be returned.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Makes the values of one round: the first answered_count quantities get base, base + 1 and so on,
// the others stay stale. With base 20 and a count of 5 that is 20 to 24 and then nothing but
// unknown values. The count must not exceed the size of the catalogue, as the index is not
// checked.
parameter_catalogue answered(double now, float base, int answered_count = 40)
{
    parameter_catalogue values = init_parameter_catalogue();
    // Comes before the loop, so that the values filled in there are the ones that count as fresh.
    mark_all_parameters_stale(values, now);
    for (int i = 0; i < answered_count; ++i) {
        values[static_cast<std::size_t>(i)].current_value = base + static_cast<float>(i);
        values[static_cast<std::size_t>(i)].updated_at = now - 1;
    }
    return values;
}

} // namespace

// Each slot builds its own clocks, publisher and folder or simulator, so the tests share no state
// and may run alone or in another order.
class test_logger_rounds : public QObject {
    Q_OBJECT
private slots:
    void serial_round_robin_skips_a_silent_meter();
    void lan_meters_share_one_endpoint();
    void rounds_become_lines_readings_and_status();
    void a_reading_is_handed_on_before_its_line_is_written();
    void shared_description_shares_the_file_not_the_topic();
    void a_closed_port_takes_its_meters_offline_until_each_answers();
};

// Polls three targets on one bus, the silent one first, and checks three things: the silence costs
// little time, both channels deliver the values that were sent, and requests keep their distance.
void test_logger_rounds::serial_round_robin_skips_a_silent_meter()
{
    // Real time: the pty has no fake clock, and a round is 40 requests 0.2 s
    // apart. One silent meter (0.6 s) and both channels of one meter (16 s).
    sim_serial_options options;
    options.freeze_at = frozen;
    options.n4_address = 0; // nothing answers at 12
    sim_serial_bus sim(options);
    QVERIFY2(sim.start(), qPrintable(sim.error_string()));
    const QString device = sim.device_path();
    // The port asks this function for the device of a port number; whatever the number, the answer
    // is the simulator's pty. The path is captured by value, so the function keeps its own copy.
    qt_serial_port port([device](int) { return device; });
    system_monotonic_clock clock;
    fake_local_clock local;

    QElapsedTimer since;
    since.start();
    std::vector<qint64> request_ms;
    // Connected before polling starts, so that the first answered request is counted. Requests to
    // the silent meter get no answer and leave no time in the list.
    connect(&sim, &sim_serial_bus::request_answered, this, [&] { request_ms.push_back(since.elapsed()); });

    meter_poller engine(&port, nullptr, clock, local, QString());
    // This and the spy must be attached before poll_every_meter, or a round could end without
    // being recorded.
    rounds_told completed(engine);
    QSignalSpy unanswered(&engine, &meter_poller::round_unanswered);
    // The position in this list is the target number reported later: 0 is the silent meter, 1 and
    // 2 are the channels at address 7. With no LAN meter in it there is nothing to bind, and the
    // missing endpoint is no fault.
    QCOMPARE(engine.poll_every_meter({{meter_types::s1, QStringLiteral("12")},
                                      {meter_types::s2a, QStringLiteral("7")},
                                      {meter_types::s2b, QStringLiteral("7")}},
                                     every_meter_policy{}),
             lan_binding::none_needed);
    QVERIFY(QTest::qWaitFor([&] { return unanswered.size() == 1; }, 3000));
    QCOMPARE(unanswered.at(0).at(0).toInt(), 0);
    // Going through all 40 requests at 0.2 s apiece would take 8 s, so a time below 1.5 s shows
    // that the round was given up early.
    QVERIFY2(since.elapsed() < 1500, "the silent meter held up the bus");
    QVERIFY(QTest::qWaitFor([&] { return completed.size() == 2; }, 25000));
    engine.shut_down();

    for (int k = 0; k < 2; ++k) {
        // Target 0 never completes a round, so the first one completed is target 1 and the second
        // target 2.
        QCOMPARE(completed.at(k).target, k + 1);
        const parameter_catalogue& values = completed.at(k).values;
        const double finished = completed.at(k).ended_at;
        // Both channels answer at the same address and differ in the request code: channel B's
        // codes are 2000 above those of channel A.
        const int offset = k == 1 ? 2000 : 0; // channel B
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Judged at the time the round ended, because values go on ageing while the test waits
            // for the other channel.
            QVERIFY(!parameter_is_stale(values[i], finished));
            const auto sent = sim.sent_value(7, sim_request_codes[i] + offset);
            QVERIFY(sent);
            // The value sent is narrowed to float, the type the catalogue stores, before the two
            // are compared.
            QCOMPARE(values[i].current_value, static_cast<float>(*sent));
        }
    }
    // The window's pacing, a request every 0.2 s, as the bus sees it: the
    // simulator's clock adds the pty's and its event loop's jitter to each
    // gap, not to their sum.
    QVERIFY(request_ms.size() >= 80);
    // The gaps add up to the last time minus the first, so jitter in between cancels out. 80 times
    // make 79 gaps, about 15800 ms in all when they are 200 ms each.
    const double mean_gap = static_cast<double>(request_ms.back() - request_ms.front())
        / static_cast<double>(request_ms.size() - 1);
    // The times are whole milliseconds, hence 199 and not 200 as the limit.
    QVERIFY2(mean_gap >= 199.0, qPrintable(QString::number(mean_gap)));
    // A single gap may shrink when the one before it ran late, so each is allowed down to 150 ms
    // while the mean is held tightly.
    for (std::size_t i = 1; i < request_ms.size(); ++i)
        QVERIFY2(request_ms[i] - request_ms[i - 1] >= 150, qPrintable(QString::number(request_ms[i] - request_ms[i - 1])));
}

void test_logger_rounds::lan_meters_share_one_endpoint()
{
    // Three addresses of our own; the third has no meter.
    const QHostAddress first = free_loopback_block(3);
    QVERIFY(!first.isNull());
    // The block is consecutive, so the other two addresses are found by adding to the first one as
    // a number.
    const QHostAddress meter_at[3] = {first, QHostAddress(first.toIPv4Address() + 1),
                                      QHostAddress(first.toIPv4Address() + 2)};
    sim_lan_options options;
    options.count = 2;
    options.first_address = first;
    // The meters are given to the engine by address, so the test does not need them to be found by
    // discovery.
    options.answer_discovery = false;
    // The values are read from the simulator after the rounds are over, so they have to be the
    // same then as when they were sent.
    options.freeze_at = frozen;
    sim_lan_meters sim(options);
    QVERIFY2(sim.start(), qPrintable(sim.error_string()));
    qt_udp_endpoint endpoint;
    system_monotonic_clock monotonic;
    fake_local_clock local;
    // The third's rounds go unanswered and hold up nobody.
    meter_poller engine(nullptr, &endpoint, monotonic, local, QString());
    rounds_told completed(engine);
    QSignalSpy unanswered(&engine, &meter_poller::round_unanswered);
    every_meter_policy policy;
    // With a round every second, several from each meter fit into the 5 s the test waits.
    policy.lan_interval_seconds = 1.0;
    QCOMPARE(engine.poll_every_meter({{meter_types::n4_lan, meter_at[0].toString()},
                                      {meter_types::n4_lan, meter_at[1].toString()},
                                      {meter_types::n4_lan, meter_at[2].toString()}},
                                     policy),
             lan_binding::bound);
    // Asks for at least two unanswered rounds, which shows that the absent meter is tried again
    // while the others go on being read.
    QVERIFY(QTest::qWaitFor([&] { return completed.size() >= 4 && unanswered.size() >= 2; }, 5000));
    engine.shut_down();

    int per_meter[2] = {0, 0};
    for (const told_round& round : completed) {
        const int m = round.target;
        // Makes sure the target fits the two-element array below; a round reported for the third
        // address would be a failure in itself.
        QVERIFY(m == 0 || m == 1);
        ++per_meter[m];
        const auto sent = sim.values(meter_at[m]);
        QVERIFY(sent);
        for (std::size_t i = 0; i < round.values.size(); ++i)
            QCOMPARE(round.values[i].current_value, (*sent)[i]);
    }
    // Four rounds could all have come from one meter, so each is asked for at least one of its
    // own.
    QVERIFY(per_meter[0] >= 1 && per_meter[1] >= 1);
    for (const QList<QVariant>& round : unanswered)
        QCOMPARE(round.at(0).toInt(), 2);
}

// Follows two meters through a whole run: lines at the log interval, a reading for each round, a
// status when it changes, and the farewell at the stop.
void test_logger_rounds::rounds_become_lines_readings_and_status()
{
    QTemporaryDir dir;
    logger_config config;
    config.meters = {meter(0, QStringLiteral("Pump"), QStringLiteral("5")),
                     meter(4, QStringLiteral("Roof/East"), QStringLiteral("127.0.3.1"))};
    config.log_directory = dir.path();
    // Chosen so that it does not fit the 8 s rounds. If the interval were counted from the last
    // line written, the one at 8 s would put the next off to 20 s, and the round ending at 16 s
    // would get no line.
    config.interval_seconds = 12;
    fake_monotonic_clock mono;
    fake_local_clock local;
    recording_publisher publisher;
    logger_run run(config, mono, local, &publisher, QStringLiteral("z"));
    const double start = mono.seconds();

    // Rounds end at 8, 16, 24, 32 s: lines at 8 (first), 16 (due 12), 24 (due 24); 32 waits for 36.
    for (int k = 1; k <= 4; ++k) {
        // The clock moves first, because both the age of the values and the end of the round are
        // read from it. Times count from start, as the fake clock need not begin at 0.
        mono.set(start + 8 * k);
        run.on_reading(0, poll_reading{answered(mono.seconds(), 10.0f * static_cast<float>(k), k == 2 ? 5 : 40), mono.seconds()});
    }
    // One call writes the three lines that have gathered. Each still holds the values of its own
    // round, as the checks below show.
    run.write_waiting(); // as the event loop's pass ends
    const QStringList lines = file_lines(dir.filePath(QStringLiteral("Pump.csv")));
    // The header and three lines, for four rounds.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], csv_log_header());
    QVERIFY(lines[1].startsWith(QStringLiteral("20/12/2026, 14:05:31,  10,  11,  12")));
    QVERIFY(lines[2].contains(QStringLiteral(",  24 , ???"))); // round 2 answered 5 quantities
    QVERIFY(lines[2].endsWith(QStringLiteral(" , ???")));
    // Round 3 starts at 30; a line starting at 40 would mean that round 4 had been written before
    // its time.
    QVERIFY(lines[3].startsWith(QStringLiteral("20/12/2026, 14:05:31,  30,")));

    // A reading per round, not per line; then the retained status.
    std::vector<published> values;
    // The status messages are in the same list, so the readings are picked out by their topic.
    for (const published& p : publisher.messages) {
        if (p.topic == QLatin1String("z/meters/Pump/values"))
            values.push_back(p);
    }
    QCOMPARE(values.size(), std::size_t(4));
    // A retained message would be given to anyone who subscribes later, long after the reading was
    // taken.
    QVERIFY(!values[0].retained);
    // The API shows the payload that went out, not one built again.
    QCOMPARE(run.published_reading(0), values.back().payload);
    // The second meter has had no round yet, so there is no payload to show for it.
    QVERIFY(run.published_reading(1).isEmpty());
    const QJsonObject second = QJsonDocument::fromJson(values[1].payload).object();
    QCOMPARE(second.value(QLatin1String("values")).toObject().value(QLatin1String("v1 (Volt)")).toDouble(), 20.0);
    // A missing key would be undefined, for which isNull() is false. The unanswered quantity must
    // therefore be in the reading, with null as its value.
    QVERIFY(second.value(QLatin1String("values")).toObject().value(QLatin1String("Apparent Energy Total (KVAh)")).isNull());
    QCOMPARE(second.value(QLatin1String("model")).toString(), QStringLiteral("Zarvik-S1"));
    // The status goes out before the first reading, so a listener knows that the meter is online
    // when values arrive.
    QCOMPARE(publisher.messages.front().topic, QStringLiteral("z/meters/Pump/status"));
    QCOMPARE(publisher.messages.front().payload, QByteArray("online"));
    QVERIFY(publisher.messages.front().retained);

    // The LAN meter: its description cannot name a file, MQTT still carries it.
    publisher.messages.clear();
    run.on_reading(1, poll_reading{answered(mono.seconds(), 1.0f), mono.seconds()});
    run.write_waiting();
    // No second file appears, not even under a changed name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"Pump.csv"_s});
    // A slash would split the topic into one more level, so the description's slash becomes an
    // underscore.
    QCOMPARE(publisher.messages.back().topic, QStringLiteral("z/meters/Roof_East/values"));

    // Offline after three unanswered rounds in a row, once; online again with the next answer.
    publisher.messages.clear();
    run.on_round_unanswered(1);
    run.on_round_unanswered(1);
    // Two misses are not enough yet; the third brings the message, and the fourth must not repeat
    // it.
    QVERIFY(publisher.messages.empty());
    run.on_round_unanswered(1);
    run.on_round_unanswered(1);
    QCOMPARE(publisher.messages.size(), std::size_t(1));
    QCOMPARE(publisher.messages[0].topic, QStringLiteral("z/meters/Roof_East/status"));
    QCOMPARE(publisher.messages[0].payload, QByteArray("offline"));
    QVERIFY(publisher.messages[0].retained);
    // Values told as they arrive are no round: still offline, nothing published.
    run.on_reading(1, poll_reading{answered(mono.seconds(), 1.0f), std::nullopt});
    QCOMPARE(publisher.messages.size(), std::size_t(1));
    // The same values with an end time make a complete round, and that is what brings the meter
    // back.
    run.on_reading(1, poll_reading{answered(mono.seconds(), 1.0f), mono.seconds()});
    run.write_waiting();
    // Message 0 is still the offline one, so the online status comes next, ahead of the reading.
    QCOMPARE(publisher.messages[1].payload, QByteArray("online"));

    // A clean stop takes every meter offline.
    publisher.messages.clear();
    run.on_stopping();
    QCOMPARE(publisher.messages.size(), std::size_t(2));
    for (const published& p : publisher.messages) {
        // Either order of the two meters is accepted.
        QVERIFY(p.topic == u"z/meters/Pump/status"_s || p.topic == u"z/meters/Roof_East/status"_s);
        QCOMPARE(p.payload, QByteArray("offline"));
        QVERIFY(p.retained);
    }
}

// The publisher looks into the CSV file at the moment it is handed a reading, so the order of the
// two steps shows in the number of lines it finds.
void test_logger_rounds::a_reading_is_handed_on_before_its_line_is_written()
{
    // So that a kill between the two never leaves a line whose reading is lost.
    QTemporaryDir dir;
    logger_config config;
    config.meters = {meter(0, QStringLiteral("Pump"), QStringLiteral("5"))};
    config.log_directory = dir.path();
    config.interval_seconds = 1;
    fake_monotonic_clock mono;
    fake_local_clock local;
    struct line_counting_publisher final : public message_publisher {
        QString csv;
        std::vector<qsizetype> lines_when_handed_on;
        std::vector<QString> backlog_topics;
        // Statuses pass through here and are ignored, as they have no line in the file.
        void publish(const QString&, const QByteArray&, bool) override {}
        void publish_reading(const QString&, const QString& backlog_topic, const QByteArray&) override
        {
            lines_when_handed_on.push_back(file_lines(csv).size());
            backlog_topics.push_back(backlog_topic);
        }
    } publisher;
    // Must be set before the first reading, since publish_reading opens this path.
    publisher.csv = dir.filePath(QStringLiteral("Pump.csv"));
    logger_run run(config, mono, local, &publisher, QStringLiteral("z"));
    for (int k = 1; k <= 2; ++k) {
        mono.set(mono.seconds() + 8);
        run.on_reading(0, poll_reading{answered(mono.seconds(), 1.0f), mono.seconds()});
        // Called in each pass, so that the first line is in the file when the second reading is
        // handed on.
        run.write_waiting();
    }
    QCOMPARE(publisher.lines_when_handed_on, (std::vector<qsizetype>{0, 2})); // nothing, then header and one line
    // The header and two lines: the second line did follow its reading.
    QCOMPARE(file_lines(publisher.csv).size(), qsizetype(3));
    QCOMPARE(publisher.backlog_topics.front(), u"z/meters/Pump/backlog"_s);
}

// Two meters of one name may write to one file, but on one topic their readings could not be told
// apart.
void test_logger_rounds::shared_description_shares_the_file_not_the_topic()
{
    QTemporaryDir dir;
    logger_config config;
    config.meters = {meter(0, QStringLiteral("Main"), QStringLiteral("5")),
                     meter(4, QStringLiteral("Main"), QStringLiteral("127.0.3.1"))};
    config.log_directory = dir.path();
    fake_monotonic_clock mono;
    fake_local_clock local;
    recording_publisher publisher;
    logger_run run(config, mono, local, &publisher, QStringLiteral("zarvik"));
    run.on_reading(0, poll_reading{answered(mono.seconds(), 1.0f), mono.seconds()});
    run.on_reading(1, poll_reading{answered(mono.seconds(), 2.0f), mono.seconds()});
    run.write_waiting();
    const QStringList lines = file_lines(dir.filePath(QStringLiteral("Main.csv")));
    QCOMPARE(lines.size(), 3); // one header
    // The clash changes the topics of both meters, not just of the second: each gets its address
    // added to the name.
    QCOMPARE(run.values_topic(0), QStringLiteral("zarvik/meters/Main-5/values"));
    QCOMPARE(run.values_topic(1), QStringLiteral("zarvik/meters/Main-127.0.3.1/values"));
}

// When the port fails, its meters go offline together, but they come back one by one, each with
// its own answer. A LAN meter does not depend on the port and must not be affected.
void test_logger_rounds::a_closed_port_takes_its_meters_offline_until_each_answers()
{
    QTemporaryDir dir;
    logger_config config;
    config.meters = {meter(0, QStringLiteral("Pump"), QStringLiteral("5")), meter(0, QStringLiteral("Fan"), QStringLiteral("6")),
                     meter(4, QStringLiteral("Roof"), QStringLiteral("127.0.3.1"))};
    config.log_directory = dir.path();
    config.interval_seconds = 12;
    fake_monotonic_clock mono;
    fake_local_clock local;
    recording_publisher publisher;
    logger_run run(config, mono, local, &publisher, QStringLiteral("z"));
    // Each status told since the last look, retained (a "!" when not).
    const auto statuses = [&] {
        QStringList said;
        for (const published& p : publisher.messages) {
            // Readings are passed over here but still cleared below, so each call starts from an
            // empty list.
            if (p.topic.endsWith(QLatin1String("/status")))
                said << p.topic.section(u'/', 2, 2) + u'=' + QString::fromUtf8(p.payload) + (p.retained ? u""_s : u"!"_s);
        }
        publisher.messages.clear();
        return said;
    };
    // The port fails before anything answered: the serial meters say so at once.
    run.on_serial_port_failed(true);
    QCOMPARE(statuses(), (QStringList{u"Pump=offline"_s, u"Fan=offline"_s}));
    QCOMPARE(run.state_of(0), logger_run::meter_state::port_closed);
    // The LAN meter has neither answered nor missed a round, so nothing is claimed about it.
    QCOMPARE(run.state_of(2), logger_run::meter_state::unknown);
    for (int m = 0; m < 3; ++m)
        run.on_reading(m, poll_reading{answered(mono.seconds(), 1), mono.seconds()});
    // An answer is proof enough: the serial meters come online without the port having been
    // reported open first.
    QCOMPARE(statuses(), (QStringList{u"Pump=online"_s, u"Fan=online"_s, u"Roof=online"_s}));
    QCOMPARE(run.answering_count(), 3);

    // Closed under them: both offline, the LAN meter untouched; unanswered
    // rounds while it is closed change nothing more.
    run.on_serial_port_failed(true);
    // Three misses would take an answering meter offline. Here they must neither publish a second
    // offline nor replace port_closed as the reason.
    run.on_round_unanswered(0);
    run.on_round_unanswered(0);
    run.on_round_unanswered(0);
    QCOMPARE(statuses(), (QStringList{u"Pump=offline"_s, u"Fan=offline"_s}));
    QCOMPARE(run.state_of(0), logger_run::meter_state::port_closed);
    QCOMPARE(run.state_of(2), logger_run::meter_state::answering);
    QCOMPARE(run.answering_count(), 1);
    // Open again: each meter is online at its own first reply, not before.
    run.on_serial_port_failed(false);
    // An open port says nothing about whether a meter answers, so no status goes out yet.
    QCOMPARE(statuses(), QStringList());
    run.on_reading(1, poll_reading{answered(mono.seconds(), 1), mono.seconds()});
    QCOMPARE(statuses(), QStringList{u"Fan=online"_s});
    // Fan's answer does not speak for Pump, which keeps its state until it replies itself.
    QCOMPARE(run.state_of(0), logger_run::meter_state::port_closed);
}

// Provides a core application without a GUI, as the first two tests need an event loop for the
// serial port, the sockets and the waiting.
QTEST_GUILESS_MAIN(test_logger_rounds)
#include "test_logger_rounds.moc"
