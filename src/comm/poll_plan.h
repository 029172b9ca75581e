// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which bus meter is asked which quantity next: the rounds of a list of bus
// meters, pure, with the time passed in (like lan_schedule). A round asks a
// meter its quantities one request at a time; a meter that leaves
// misses_until_skip requests in a row unanswered is skipped for the rest of
// its round. The window's selected meter is a plan of one; the site screen's
// and the logger's lists are plans of many. With the window's selected meter
// among others, it is asked all 40 and its round comes round often enough
// that none of its values goes stale; the round of another meter that had to
// wait for it goes on where it stopped. The selected meter's round starts
// where its last one left off, so a plan made anew keeps its place.
#include "comm/parameter_catalogue.h"

#include <cstddef>
#include <optional>
#include <vector>

// Request pacing, in seconds (the scan's is in bus_scan.h).
inline constexpr double poll_step_seconds = 0.2;

struct poll_plan_rules {
    std::size_t meters = 1;               // bus meters in the plan, at positions 0 to meters - 1
    std::size_t first = 0;                // where the first round is (wraps)
    int misses_until_skip = 0;            // 0: never skipped
    std::vector<int> quantities;          // a round's quantity indices, in order; empty: all 40
    std::optional<std::size_t> selected;  // the window's selected meter among them
    int selected_place = 0;               // the quantity its next round starts at
    // Whether a round keeps the values it brought (a list's round is told
    // whole); the window's meter alone has its own record of them.
    bool keeps_round_values = true;
};

// The round of one meter.
struct poll_round {
    std::size_t position = 0;
    parameter_catalogue values{}; // replies of the round (when kept); every other entry never updated
    std::size_t replies = 0;      // value replies taken this round
    double started_at = 0;
    std::size_t requests = 0;     // sent or tried this round
    int misses_in_a_row = 0;
    bool any_written = false;
    bool awaiting = false;        // a written request is out ...
    bool answered = false;        // ... and its reply came
    int awaited_index = -1;
    int first_index = 0;          // the quantity it started at

    bool any_answered() const;
};

// What a turn did to the rounds.
struct poll_turn {
    std::optional<poll_round> ended; // the round that ended, to be told
    bool round_changed = false;      // another round is in hand
};

class poll_plan {
public:
    poll_plan() = default;
    poll_plan(poll_plan_rules rules, const parameter_catalogue& codes, double now);

    const poll_round& round() const { return round_; }
    std::size_t position() const { return round_.position; }
    // Whether the meter at this position is the window's selected meter.
    bool is_selected(std::size_t position) const { return rules_.selected == position; }
    bool asks_everything(std::size_t position) const;
    // The quantity the selected meter's next round starts at.
    int selected_place() const { return rules_.selected_place; }

    // At a pacing step, before the next request: whether the request out was
    // answered (none when none was out). Counts the misses.
    std::optional<bool> judge_awaited();
    // The bus's turn for the meters' values, when no clock request took it:
    // the round that is over ends and the next begins, or else, when the
    // selected meter's turn has come in the middle of another's round, that
    // one waits and the selected meter's begins.
    poll_turn take_turn(double now);
    // Where the round in hand goes on: its first quantity and those asked since.
    int round_place() const { return round_.first_index + static_cast<int>(round_.requests); }
    // A request that is bus time taken from the selected meter (another
    // meter's, or a clock request).
    void count_bus_time(bool clock_request);

    // The quantity the next request of the round asks.
    int next_quantity() const;
    void request_tried(int quantity, bool written);
    // A value reply of the round's meter.
    void take_value(int quantity, float value, double now);

private:
    bool round_over() const;
    poll_round next_round(double now);
    bool selected_turn_is_due() const;
    void turn_to_selected(double now);
    std::optional<std::size_t> interleaved_selected() const;
    void begin_round(std::size_t position, double now);

    poll_plan_rules rules_;
    parameter_catalogue codes_{};
    poll_round round_;
    std::optional<poll_round> paused_round_;
    std::size_t other_requests_ = 0;
    std::size_t last_other_position_ = 0;
};
