// SPDX-License-Identifier: GPL-3.0-or-later
// The real UDP endpoint and LAN protocol against simulated meters on loopback.
#include "comm/lan_protocol.h"
#include "comm/port/qt_udp_endpoint.h"
#include "fakes/fake_clocks.h"
#include "fakes/free_loopback_addresses.h"
#include "base/wine.h"
#include "sim_lan_meters.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

const QDateTime frozen(QDate(2026, 12, 20), QTime(14, 5, 31)); // a Sunday
const QString broadcast = QStringLiteral("127.255.255.255");

// Sunday counts as 1 here, as in the clock replies. Qt counts Monday as 1 and Sunday as 7, so
// Sunday gives 7 % 7 + 1 = 1, Thursday 4 % 7 + 1 = 5 and Saturday 6 % 7 + 1 = 7.
int sunday_first(const QDate& date)
{
    return date.dayOfWeek() % 7 + 1;
}

} // namespace

// Each test sends its request through a real endpoint and lets the event loop bring the answer.
// The arrival handler connected in init() decodes it against selected_ and appends it to replies_,
// which the test polls for up to 10 seconds before comparing the content with the simulator's own
// state. Meters and endpoint are built anew for each test, so a clock set in one does not show in
// the next.
class test_e2e_lan : public QObject {
    Q_OBJECT
private slots:
    // Wine binds a socket on a loopback address to the whole loopback
    // network: LAN meters on one port at several addresses cannot start there
    // (Windows binds each address apart). The Windows tests read a LAN meter
    // of the Linux simulator instead (scripts/test-windows.sh).
    void initTestCase()
    {
        // A skip in initTestCase() skips every test of the class, so init() never tries to start
        // the meters there.
        if (running_under_wine())
            QSKIP("Wine binds a loopback address as the whole loopback network");
    }
    void init();
    void cleanup();

    void discovery_finds_the_meters();
    void values_request_fills_the_forty_values();
    void values_from_another_meter_are_dropped();
    void clock_read();
    void clock_write();

private:
    std::unique_ptr<sim_lan_meters> meters_;
    std::unique_ptr<qt_udp_endpoint> endpoint_;
    fake_local_clock clock_;
    QString meter_a;
    QString meter_b;
    // The arrival handler reads this when a datagram comes, not when the request goes out, so a
    // test sets it before sending. Discovery leaves it empty.
    QString selected_;
    std::vector<lan_reply> replies_;
    int arrivals_ = 0;
};

void test_e2e_lan::init()
{
    sim_lan_options options;
    options.count = 2;
    options.first_address = free_loopback_block(2);
    QVERIFY(!options.first_address.isNull());
    meter_a = options.first_address.toString();
    // The meters sit on consecutive addresses, so the second is the first plus one, counted on the
    // integer form.
    meter_b = QHostAddress(options.first_address.toIPv4Address() + 1).toString();
    // The clock tests compare to the second, which holds only while meter time stands still
    // between the reply and the check.
    options.freeze_at = frozen;
    options.clock_start = frozen;
    meters_ = std::make_unique<sim_lan_meters>(options);
    QVERIFY2(meters_->start(), qPrintable(meters_->error_string()));
    endpoint_ = std::make_unique<qt_udp_endpoint>();
    replies_.clear();
    arrivals_ = 0;
    selected_.clear();
    // As the window's arrival handler does.
    connect(endpoint_.get(), &udp_endpoint::data_arrival, this, [this](qint64 bytes_total) {
        // Counted before decoding, so a datagram that yields no reply still shows that it arrived.
        ++arrivals_;
        if (auto reply = lan_datagram_arrived(*endpoint_, bytes_total, selected_))
            replies_.push_back(std::move(*reply));
    });
}

void test_e2e_lan::cleanup()
{
    // The endpoint goes first, and its connection with it, so the handler cannot run while the
    // meters are being taken down.
    endpoint_.reset();
    meters_.reset();
}

void test_e2e_lan::discovery_finds_the_meters()
{
    lan_discover(*endpoint_, QStringLiteral("127.0.0.1"), broadcast);
    std::vector<found_meter> found;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // The condition is evaluated again on every poll while replies_ keeps growing, so the
            // list is rebuilt each time; otherwise one meter would be counted twice.
            found.clear();
            for (const lan_reply& reply : replies_) {
                const auto* discovery = std::get_if<lan_discovery_reply>(&reply);
                if (!discovery)
                    continue;
                for (const found_meter& meter : discovery->meters) {
                    // The broadcast reaches every simulator on the machine: count ours only.
                    if (meter.idp == meter_a || meter.idp == meter_b)
                        found.push_back(meter);
                }
            }
            return found.size() >= 2;
        }(),
        10000);
    std::sort(found.begin(), found.end(), [](const found_meter& a, const found_meter& b) {
        return QHostAddress(a.idp).toIPv4Address() < QHostAddress(b.idp).toIPv4Address();
    });
    QCOMPARE(found, (std::vector<found_meter>{{meter_a, meter_a + "-Zarvik-N4", 4},
                                              {meter_b, meter_b + "-Zarvik-N4", 4}}));
}

void test_e2e_lan::values_request_fills_the_forty_values()
{
    selected_ = meter_a;
    QVERIFY(lan_request_values(*endpoint_, clock_, meter_a, QString()));
    QTRY_COMPARE_WITH_TIMEOUT(replies_.size(), std::size_t(1), 10000);
    const auto* values = std::get_if<lan_values_reply>(&replies_[0]);
    QVERIFY(values);
    const auto expected = meters_->values(QHostAddress(meter_a));
    QVERIFY(expected);
    // Comparing optionals makes a value that was never filled fail, and tests for exact equality
    // instead of the tolerance QCOMPARE allows for plain floats.
    for (std::size_t i = 0; i < parameter_count; ++i)
        QCOMPARE(values->values[i], std::optional<float>((*expected)[i]));
    QVERIFY(*values->values[0] > 100.0f); // a mains voltage, not an empty reply
}

void test_e2e_lan::values_from_another_meter_are_dropped()
{
    selected_ = meter_a;
    QSignalSpy answered(meters_.get(), &sim_lan_meters::request_answered);
    QVERIFY(lan_request_values(*endpoint_, clock_, meter_b, QStringLiteral("127.0.0.1")));
    QVERIFY(answered.wait(10000));
    // Waiting for the arrival gives the next check its meaning: replies_ would also be empty if
    // the datagram were still on its way.
    QTRY_COMPARE_WITH_TIMEOUT(arrivals_, 1, 10000); // it did arrive ...
    QVERIFY(replies_.empty());                      // ... and was not taken

    // The same request with the selection moved to the answering meter is taken, so the selection
    // alone decided the drop.
    selected_ = meter_b;
    QVERIFY(lan_request_values(*endpoint_, clock_, meter_b, QStringLiteral("127.0.0.1")));
    QTRY_COMPARE_WITH_TIMEOUT(replies_.size(), std::size_t(1), 10000);
    QVERIFY(std::holds_alternative<lan_values_reply>(replies_[0]));
}

void test_e2e_lan::clock_read()
{
    selected_ = meter_a;
    QVERIFY(lan_request_clock(*endpoint_, clock_, meter_a, QString()));
    QTRY_COMPARE_WITH_TIMEOUT(replies_.size(), std::size_t(1), 10000);
    const auto* reply = std::get_if<lan_clock_reply>(&replies_[0]);
    QVERIFY(reply);
    const QDateTime meter = *meters_->meter_clock(QHostAddress(meter_a));
    QCOMPARE(reply->clock, (meter_clock{meter.time().hour(), meter.time().minute(), meter.time().second(),
                                        meter.date().day(), meter.date().month(), meter.date().year() % 100,
                                        sunday_first(meter.date())}));
}

void test_e2e_lan::clock_write()
{
    selected_ = meter_b;
    const QDateTime wanted(QDate(2027, 3, 4), QTime(8, 9, 10)); // a Thursday
    // The arguments run second, minute, hour, weekday, day, month, year, while meter_clock below
    // starts with the hour and ends with the weekday. Thursday is 5 with Sunday as 1.
    QVERIFY(lan_send_clock(*endpoint_, clock_, meter_b, QString(), 10, 9, 8, 5, 4, 3, 27));
    QTRY_COMPARE_WITH_TIMEOUT(replies_.size(), std::size_t(1), 10000);
    const auto* reply = std::get_if<lan_clock_reply>(&replies_[0]);
    QVERIFY(reply);
    QCOMPARE(reply->clock, (meter_clock{8, 9, 10, 4, 3, 27, 5}));
    QCOMPARE(*meters_->meter_clock(QHostAddress(meter_b)), wanted);
    // Only the addressed meter may change; the other still shows its start time.
    QCOMPARE(*meters_->meter_clock(QHostAddress(meter_a)), frozen);
}

QTEST_GUILESS_MAIN(test_e2e_lan)
#include "test_e2e_lan.moc"
