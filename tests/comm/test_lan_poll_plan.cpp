// SPDX-License-Identifier: GPL-3.0-or-later
// The LAN meters of a list, pure: which meter a reply is from, which request
// is still awaited, and when the sending of an interval is told as failing.
#include "comm/lan_poll_plan.h"

#include <QTest>

class test_lan_poll_plan : public QObject {
    Q_OBJECT
private slots:
    void a_reply_is_found_by_its_sender();
    void sending_failure_is_told_when_it_changes();
};

namespace {

lan_poll_plan plan_of_three()
{
    // The list's places 1, 3 and 4; places 3 and 4 are the same meter, listed twice.
    return lan_poll_plan({{1, QHostAddress(QStringLiteral("127.0.6.1")), false},
                          {3, QHostAddress(QStringLiteral("127.0.6.2")), false},
                          {4, QHostAddress(QStringLiteral("127.0.6.2")), false}},
                         2.0, 100.0);
}

} // namespace

void test_lan_poll_plan::a_reply_is_found_by_its_sender()
{
    lan_poll_plan plan = plan_of_three();
    QCOMPARE(plan.find(QHostAddress(QStringLiteral("::ffff:127.0.6.1"))), std::optional<std::size_t>(0));
    // A meter listed twice answers as the first.
    QCOMPARE(plan.find(QHostAddress(QStringLiteral("127.0.6.2"))), std::optional<std::size_t>(1));
    QCOMPARE(plan.find(QHostAddress(QStringLiteral("127.0.6.3"))), std::nullopt);
    QCOMPARE(plan.find(QHostAddress(QStringLiteral("::1"))), std::nullopt);
    QCOMPARE(plan.find(QHostAddress()), std::nullopt);
    QCOMPARE(plan.of_target(4), std::optional<std::size_t>(2));
    QCOMPARE(plan.of_target(2), std::nullopt);

    // A request that could not be written awaits nothing; one that went out does until its reply.
    plan.request_tried(0, false);
    QVERIFY(!plan[0].awaiting);
    plan.request_tried(0, true);
    QVERIFY(plan[0].awaiting);
    plan.reply_taken(0);
    QVERIFY(!plan[0].awaiting);
}

void test_lan_poll_plan::sending_failure_is_told_when_it_changes()
{
    lan_poll_plan plan = plan_of_three();
    // Every meter asked at once, then in the batches of the interval.
    std::size_t asked = 0;
    for (const lan_batch& batch : plan.take_due(100.0))
        asked += batch.end - batch.first;
    QCOMPARE(asked, std::size_t{3});

    for (std::size_t i = 0; i < plan.size(); ++i)
        plan.request_tried(i, true);
    QCOMPARE(plan.interval_ended(), std::nullopt); // nothing failed, nothing changed
    plan.request_tried(0, true);
    plan.request_tried(1, false);
    QCOMPARE(plan.interval_ended(), std::optional<bool>(true));
    plan.request_tried(1, false);
    QCOMPARE(plan.interval_ended(), std::nullopt); // still failing: told once
    plan.request_tried(1, true);
    QCOMPARE(plan.interval_ended(), std::optional<bool>(false));
}

QTEST_GUILESS_MAIN(test_lan_poll_plan)
#include "test_lan_poll_plan.moc"
