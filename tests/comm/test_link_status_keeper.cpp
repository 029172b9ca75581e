// SPDX-License-Identifier: GPL-3.0-or-later
// The selected meter's link status: what its counts say after requests and
// replies in the orders a link brings them, and that each change is told once.
#include "comm/link_status_keeper.h"

#include <QTest>

#include <vector>

class test_link_status_keeper : public QObject {
    Q_OBJECT
private slots:
    void counts_follow_requests_and_replies();
    void a_failure_clears_with_the_next_request();
};

void test_link_status_keeper::counts_follow_requests_and_replies()
{
    std::vector<link_status> told;
    link_status_keeper keeper([&](const link_status& s) { told.push_back(s); });
    keeper.select(QStringLiteral("/dev/ttyUSB0"));
    keeper.request_sent();
    keeper.reply_accepted(10.0);
    QCOMPARE(keeper.status().answered, 1);
    QCOMPARE(keeper.status().last_reply_at, 10.0);
    // A second reply to the same request (a late one) is no second answer.
    keeper.reply_accepted(10.5);
    QCOMPARE(keeper.status().answered, 1);
    // A request that goes before its reply came leaves the one before unanswered.
    keeper.request_sent();
    keeper.request_sent();
    QCOMPARE(keeper.status().unanswered, 1);
    // Once the exchange is over, the request out is given up on without counting.
    keeper.forget_awaited();
    keeper.request_sent();
    QCOMPARE(keeper.status().unanswered, 1);
    // Another meter starts afresh.
    keeper.select(QStringLiteral("127.0.0.20"));
    QCOMPARE(keeper.status().answered, 0);
    QCOMPARE(keeper.status().unanswered, 0);
    QCOMPARE(keeper.status().last_reply_at, -1.0);
    QCOMPARE(keeper.status().target, QStringLiteral("127.0.0.20"));
    keeper.reply_accepted(11.0);
    QCOMPARE(keeper.status().answered, 0); // nothing was asked of it

    // The same status again is not told again.
    const std::size_t before = told.size();
    keeper.show(link_activity::polling, QStringLiteral("127.0.0.20"));
    keeper.show(link_activity::polling, QStringLiteral("127.0.0.20"));
    QCOMPARE(told.size(), before + 1);
}

void test_link_status_keeper::a_failure_clears_with_the_next_request()
{
    link_status_keeper keeper(nullptr);
    keeper.port_failed(QStringLiteral("/dev/ttyS0"), port_failure::permission, QStringLiteral("Permission denied"));
    QCOMPARE(keeper.status().failure, port_failure::permission);
    QCOMPARE(keeper.status().failure_text, QStringLiteral("Permission denied"));
    // A port that names no device says no more than that it is not open.
    keeper.port_failed(QStringLiteral("/dev/ttyS9"), port_failure::none, {});
    QCOMPARE(keeper.status().failure, port_failure::other);
    keeper.request_sent();
    QCOMPARE(keeper.status().failure, port_failure::none);
    QVERIFY(keeper.status().failure_text.isEmpty());
    QCOMPARE(keeper.status().target, QStringLiteral("/dev/ttyS9"));
}

QTEST_GUILESS_MAIN(test_link_status_keeper)
#include "test_link_status_keeper.moc"
