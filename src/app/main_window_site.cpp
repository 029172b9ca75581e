// SPDX-License-Identifier: GPL-3.0-or-later
// The site screen: every meter of the list polled in turn through the engine,
// a row each; the selected meter goes on being read in full, so that its
// table, trend and log go on as on any other screen.
#include "app/main_window.h"

#include "display/site_screen.h"
#include "meters/meter_list.h"

#include <algorithm>

namespace {

// A LAN meter's values are asked this often while the site shows.
constexpr double site_lan_interval_seconds = 2.0;

} // namespace

void Form_main_window::connect_site_controls()
{
    connect(site, &site_screen::meter_chosen, this, &Form_main_window::Table_site_DoubleClick);
    connect(poller_, &meter_poller::reading, this, [this](int target, const poll_reading& reading) {
        // A row takes a round when it is over; the values as they arrive are the table's.
        if (reading.round_ended_at)
            take_site_turn(target, [&](site_meter& meter) { site_take_round(meter, reading.values); });
    });
    connect(poller_, &meter_poller::round_unanswered, this,
            [this](int target) { take_site_turn(target, site_take_unanswered); });
    // The ages of the last replies move on with the trend's tick: no timer of its own.
    connect(Timer_update_graph, &QTimer::timeout, this, [this] {
        if (current_screen_ == screen_site)
            refresh_site();
    });
}

void Form_main_window::show_site()
{
    stop_running_scan();
    Timer_get_time->stop();
    set_current_screen(screen_site);
    show_only_frame(site);
    enable_timer(Timer_update_log);
    poll_site();
}

void Form_main_window::poll_site()
{
    // The rows are the list's meters, without the placeholder.
    std::vector<site_meter> list;
    std::vector<poll_target> targets;
    every_meter_policy policy;
    for (std::size_t i = 1; i < meters_.size(); ++i) {
        const meter_entry& m = meters_[i];
        site_meter row;
        row.desc = m.Desc;
        row.type = m.Sug;
        row.address = m.IDP;
        list.push_back(std::move(row));
        targets.push_back({m.Sug, m.IDP});
        if (!policy.full_target && meter_is_selected(current_meter_) && m.IDP == current_meter_.IDP
            && m.Sug == current_meter_.Sug)
            policy.full_target = targets.size() - 1;
    }
    site_meters_ = site_meters_of(site_meters_, list);
    // A bus meter that leaves requests unanswered waits for its next turn, as the policy says.
    policy.lan_interval_seconds = site_lan_interval_seconds;
    policy.local_address = poller_->comm().local_ip_text;
    policy.quantities.assign(site_quantities.begin(), site_quantities.end());
    policy.for_the_window = true;
    // A LAN endpoint that cannot be bound leaves the LAN rows without
    // readings, as any failing link does.
    poller_->poll_every_meter(std::move(targets), policy);
    refresh_site();
}

void Form_main_window::leave_site()
{
    poller_->stop_every_meter();
    start_polling_selected_meter(true);
}

void Form_main_window::take_site_turn(int target, const std::function<void(site_meter&)>& take)
{
    if (ended_ || current_screen_ != screen_site || target < 0 || target >= static_cast<int>(site_meters_.size()))
        return;
    take(site_meters_[static_cast<std::size_t>(target)]);
    refresh_site();
}

void Form_main_window::refresh_site()
{
    const auto selected = std::find_if(site_meters_.begin(), site_meters_.end(), [this](const site_meter& m) {
        return meter_is_selected(current_meter_) && m.type == current_meter_.Sug && m.address == current_meter_.IDP;
    });
    const int selected_row = selected == site_meters_.end() ? -1 : static_cast<int>(selected - site_meters_.begin());
    site->show_meters(site_meters_, selected_row, platform_.monotonic->seconds());
}

void Form_main_window::translate_site_captions()
{
    site->refresh_captions();
    refresh_site();
}

void Form_main_window::Table_site_DoubleClick(int row)
{
    const int index = row + 1;
    if (ended_ || row < 0 || index >= static_cast<int>(meters_.size()))
        return;
    // The table first: choosing the meter there polls it alone at once,
    // without a round of the whole list for it on the way.
    show_table();
    select_row(index);
}
