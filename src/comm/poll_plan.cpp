// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/poll_plan.h"

#include <algorithm>

namespace {

// Between two rounds of the selected meter the other bus meters get as many
// requests as keep every value of the selected one fresh: its 40 and theirs
// within the freshness limit, with one to spare for the timer's lateness.
constexpr std::size_t other_requests_between_full_rounds =
    static_cast<std::size_t>(parameter_fresh_seconds / poll_step_seconds + 0.5) - parameter_count - 1;
static_assert(other_requests_between_full_rounds > 0);

constexpr int quantity_count = static_cast<int>(parameter_count);

} // namespace

bool poll_round::any_answered() const
{
    return replies > 0;
}

poll_plan::poll_plan(poll_plan_rules rules, const parameter_catalogue& codes, double now)
    : rules_(std::move(rules))
    , codes_(codes)
{
    // Only quantities the catalogue has.
    std::erase_if(rules_.quantities, [](int index) { return index < 0 || index >= quantity_count; });
    rules_.meters = std::max<std::size_t>(rules_.meters, 1);
    if (rules_.selected && *rules_.selected >= rules_.meters)
        rules_.selected.reset();
    rules_.selected_place = ((rules_.selected_place % quantity_count) + quantity_count) % quantity_count;
    const std::size_t first = rules_.first % rules_.meters;
    last_other_position_ = first;
    begin_round(first, now);
}

bool poll_plan::asks_everything(std::size_t position) const
{
    return rules_.quantities.empty() || is_selected(position);
}

std::optional<std::size_t> poll_plan::interleaved_selected() const
{
    if (rules_.meters < 2)
        return std::nullopt;
    return rules_.selected;
}

void poll_plan::begin_round(std::size_t position, double now)
{
    round_ = {};
    round_.position = position;
    round_.first_index = is_selected(position) ? rules_.selected_place : 0;
    // Nothing answered yet: every entry as never updated.
    if (rules_.keeps_round_values)
        round_.values = codes_;
    round_.started_at = now;
}

std::optional<bool> poll_plan::judge_awaited()
{
    if (!round_.awaiting)
        return std::nullopt;
    round_.misses_in_a_row = round_.answered ? 0 : round_.misses_in_a_row + 1;
    round_.awaiting = false;
    return round_.answered;
}

bool poll_plan::round_over() const
{
    const bool skipped = rules_.misses_until_skip > 0 && round_.misses_in_a_row >= rules_.misses_until_skip;
    const std::size_t length = asks_everything(round_.position) ? parameter_count : rules_.quantities.size();
    return round_.requests >= length || skipped;
}

poll_round poll_plan::next_round(double now)
{
    poll_round finished = round_;
    const std::size_t count = rules_.meters;
    const auto selected = interleaved_selected();
    const auto next_other = [&] {
        std::size_t next = (last_other_position_ + 1) % count;
        if (next == selected)
            next = (next + 1) % count;
        last_other_position_ = next;
        return next;
    };
    if (!selected) {
        begin_round((round_.position + 1) % count, now);
    } else if (round_.position == *selected) {
        // The others' turn; a round that had to wait goes on where it stopped.
        other_requests_ = 0;
        if (paused_round_) {
            round_ = *paused_round_;
            paused_round_.reset();
        } else {
            begin_round(next_other(), now);
        }
    } else {
        begin_round(other_requests_ >= other_requests_between_full_rounds ? *selected : next_other(), now);
    }
    return finished;
}

poll_turn poll_plan::take_turn(double now)
{
    if (round_over())
        return {next_round(now), true};
    if (selected_turn_is_due()) {
        turn_to_selected(now);
        return {std::nullopt, true};
    }
    return {};
}

bool poll_plan::selected_turn_is_due() const
{
    const auto selected = interleaved_selected();
    return selected && round_.position != *selected && other_requests_ >= other_requests_between_full_rounds;
}

void poll_plan::turn_to_selected(double now)
{
    paused_round_ = round_;
    begin_round(*interleaved_selected(), now);
}

void poll_plan::count_bus_time(bool clock_request)
{
    const auto selected = interleaved_selected();
    if (selected && (clock_request || *selected != round_.position))
        ++other_requests_;
}

int poll_plan::next_quantity() const
{
    if (!asks_everything(round_.position))
        return rules_.quantities[std::min(round_.requests, rules_.quantities.size() - 1)];
    return (round_.first_index + static_cast<int>(round_.requests)) % quantity_count;
}

void poll_plan::request_tried(int quantity, bool written)
{
    if (is_selected(round_.position))
        rules_.selected_place = (quantity + 1) % quantity_count;
    // A request the port could not write is no miss of the meter.
    round_.awaiting = written;
    round_.answered = false;
    round_.awaited_index = quantity;
    round_.any_written = round_.any_written || written;
    ++round_.requests;
}

void poll_plan::take_value(int quantity, float value, double now)
{
    if (quantity < 0 || quantity >= quantity_count)
        return;
    ++round_.replies;
    if (rules_.keeps_round_values) {
        parameter_entry& entry = round_.values[static_cast<std::size_t>(quantity)];
        entry.current_value = value;
        entry.updated_at = now;
    }
    if (round_.awaiting && quantity == round_.awaited_index)
        round_.answered = true;
}
