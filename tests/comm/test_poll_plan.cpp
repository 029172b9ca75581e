// SPDX-License-Identifier: GPL-3.0-or-later
// The bus's poll plan, pure: which meter is asked which quantity, round after
// round, with the time passed in.
#include "comm/poll_plan.h"

#include <QTest>

#include <functional>
#include <map>
#include <vector>

namespace {

struct asked {
    std::size_t position;
    int quantity;
};

// Runs the plan as the engine does at each pacing step; `answers` says
// whether the meter at a position answers.
std::vector<asked> run(poll_plan& plan, int steps, const std::function<bool(std::size_t)>& answers,
                       std::vector<poll_round>* finished = nullptr)
{
    std::vector<asked> out;
    double now = 100;
    for (int i = 0; i < steps; ++i) {
        now += poll_step_seconds;
        plan.judge_awaited();
        const poll_turn turn = plan.take_turn(now);
        if (turn.ended && finished)
            finished->push_back(*turn.ended);
        plan.count_bus_time(false);
        const int quantity = plan.next_quantity();
        out.push_back({plan.position(), quantity});
        plan.request_tried(quantity, true);
        if (answers(plan.position()))
            plan.take_value(quantity, 1.0f, now);
    }
    return out;
}

} // namespace

class test_poll_plan : public QObject {
    Q_OBJECT
private slots:
    void a_plan_of_one_keeps_its_place();
    void a_silent_meter_is_skipped_for_the_rest_of_its_round();
    void the_selected_meter_stays_fresh_among_others();
};

void test_poll_plan::a_plan_of_one_keeps_its_place()
{
    poll_plan_rules rules;
    rules.selected = 0;
    rules.selected_place = 37;
    rules.keeps_round_values = false;
    poll_plan plan(rules, init_parameter_catalogue(), 100);
    std::vector<poll_round> finished;
    const auto asked_first = run(plan, 45, [](std::size_t) { return true; }, &finished);
    // Its rounds know they were answered but keep no second record of the values.
    QCOMPARE(finished.size(), std::size_t{1});
    QVERIFY(finished[0].any_answered());
    QCOMPARE(finished[0].replies, parameter_count);
    for (const parameter_entry& entry : finished[0].values)
        QCOMPARE(entry.current_value, 0.0f);
    QCOMPARE(asked_first[0].quantity, 37);
    QCOMPARE(asked_first[3].quantity, 0);
    QCOMPARE(asked_first[40].quantity, 37); // the next round starts where this one did
    // A plan made anew (a screen switch) goes on from where it stands.
    rules.selected_place = plan.selected_place();
    QCOMPARE(rules.selected_place, 2);
    poll_plan again(rules, init_parameter_catalogue(), 200);
    QCOMPARE(again.next_quantity(), 2);
}

void test_poll_plan::a_silent_meter_is_skipped_for_the_rest_of_its_round()
{
    poll_plan_rules rules;
    rules.meters = 2;
    rules.misses_until_skip = 3;
    rules.quantities = {0, 5, 9};
    poll_plan plan(rules, init_parameter_catalogue(), 100);
    std::vector<poll_round> finished;
    const auto asked_now = run(plan, 12, [](std::size_t position) { return position == 1; }, &finished);
    std::vector<std::size_t> positions;
    for (const asked& a : asked_now)
        positions.push_back(a.position);
    // Three quantities each; the silent meter's three misses end its round too.
    QCOMPARE(positions, (std::vector<std::size_t>{0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1}));
    QCOMPARE(asked_now[1].quantity, 5);
    QVERIFY(finished.size() >= 2);
    QVERIFY(!finished[0].any_answered());
    QVERIFY(finished[0].any_written);
    QVERIFY(finished[1].any_answered());
}

void test_poll_plan::the_selected_meter_stays_fresh_among_others()
{
    poll_plan_rules rules;
    rules.meters = 3;
    rules.selected = 1;
    rules.quantities = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    poll_plan plan(rules, init_parameter_catalogue(), 100);
    const auto asked_now = run(plan, 600, [](std::size_t) { return true; });
    // Every quantity of the selected meter is asked again within the freshness limit.
    std::map<int, int> last_step;
    for (int step = 0; step < static_cast<int>(asked_now.size()); ++step) {
        if (asked_now[std::size_t(step)].position != 1)
            continue;
        const int q = asked_now[std::size_t(step)].quantity;
        if (last_step.count(q))
            QVERIFY2((step - last_step[q]) * poll_step_seconds < parameter_fresh_seconds, qPrintable(QString::number(step)));
        last_step[q] = step;
    }
    QCOMPARE(last_step.size(), parameter_count);
    // The others still have their turns, each round whole.
    std::map<std::size_t, int> others;
    for (const asked& a : asked_now)
        ++others[a.position];
    QVERIFY(others[0] > 40);
    QVERIFY(others[2] > 40);
}

QTEST_GUILESS_MAIN(test_poll_plan)
#include "test_poll_plan.moc"
