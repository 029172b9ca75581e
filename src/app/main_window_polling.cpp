// SPDX-License-Identifier: GPL-3.0-or-later
// The window's side of the engine: the timers' and buttons' handlers forward
// to the poller, and what it tells goes to the screens.
#include "app/main_window.h"

#include "display/meter_clock_screen.h"
#include "display/values_table_screen.h"
#include "display/comm_settings_screen.h"
#include "meters/meter_list.h"

#include <QLocale>

// Links the poller with the window: timer ticks go in, and readings, clocks, found meters, scan
// progress and link status come out to the screens. A reading is taken apart into single values,
// and each goes through form_set_parameter_screen_table, which updates catalogue_ and the table
// cell and keeps the log timer running. Found meters come through a sink instead of a signal,
// because the poller gets an answer back.
void Form_main_window::connect_poller()
{
    poller_->set_found_meter_sink([this](const found_meter& meter) {
        const std::size_t before = meters_.size();
        form_meter_list_add(meter.idp, meter.desc, meter.sug);
        // The answer is whether the list grew: 4 entries before and 5 after give true, while a
        // meter that was not added leaves the count alone and gives false.
        return meters_.size() > before;
    });
    // Each value goes into the table and the records with the time it arrived.
    connect(poller_, &meter_poller::reading, this, [this](int, const poll_reading& reading) {
        // A round's end is for the site's rows: the table takes the selected
        // meter's values as they arrive.
        if (reading.round_ended_at)
            return;
        const parameter_catalogue& values = reading.values;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Parameters that never had a value are skipped, so they do not overwrite their
            // catalogue entry or mark it as fresh.
            if (values[i].updated_at > parameter_never_updated)
                form_set_parameter_screen_table(static_cast<qint32>(i), values[i].current_value, values[i].updated_at);
        }
    });
    connect(poller_, &meter_poller::clock_read, this, [this](const meter_clock& c) {
        form_set_time_screen_clock(c.hour, c.min, c.sec, c.day_of_month, c.month, c.year, c.day_of_week);
    });
    connect(poller_, &meter_poller::scan_progress, comm_screen, &comm_settings_screen::show_scan_progress);
    connect(poller_, &meter_poller::scan_finished, this, &Form_main_window::show_scan_finished);
    connect(poller_, &meter_poller::discovery_finished, this, &Form_main_window::show_lan_discovery_result);
    connect(poller_, &meter_poller::link_status_changed, this, &Form_main_window::show_link_status);
    connect(poller_, &meter_poller::traffic, this, &Form_main_window::record_traffic);
    connect(poller_, &meter_poller::scan_failed, this, [this] {
        tell(QStringLiteral("Wrong comm setting.  re-enter the comm settings!"));
        comm_screen->hide_scan_progress_and_count();
    });
}

void Form_main_window::Timer_serial_Timer()
{
    // A tick that still arrives after the window has ended must not reach the poller.
    if (!ended_)
        poller_->serial_tick();
}

void Form_main_window::Timer_ethernet_Timer()
{
    if (!ended_)
        poller_->lan_tick();
}

void Form_main_window::form_set_parameter_screen_table(qint32 Parameter_index, float parameter_value)
{
    // Without an arrival time the value counts as arriving now, by the monotonic clock that also
    // stamps the stale marks.
    form_set_parameter_screen_table(Parameter_index, parameter_value, platform_.monotonic->seconds());
}

void Form_main_window::form_set_parameter_screen_table(qint32 Parameter_index, float parameter_value,
                                                       double arrived_at)
{
    // Valid indexes run from 0 to parameter_count - 1. The test comes before the cast below, which
    // would turn -1 into a huge index.
    if (Parameter_index < 0 || Parameter_index >= static_cast<qint32>(parameter_count))
        return;
    auto& entry = catalogue_[static_cast<std::size_t>(Parameter_index)];
    // The entry is filled before the cell is drawn, because the shown value is worked out from it.
    // The catalogue keeps the value as received; only the cell gets the converted, formatted text.
    entry.updated_at = arrived_at;
    entry.current_value = parameter_value;
    table->show_value(Parameter_index, format_table_value(parameter_shown_value(entry), QLocale()));
    enable_timer(Timer_update_log);
}

void Form_main_window::form_set_time_screen_clock(qint32 f_hour, qint32 f_min, qint32 f_sec, qint32 f_day_of_month,
                                                  qint32 f_month, qint32 f_year, qint32 f_day_of_week)
{
    Q_UNUSED(f_day_of_week);
    // The boxes want the date first, unlike the parameters: 14:05:09 on 3.7.24 goes in as 3, 7,
    // 24, 14, 5, 9.
    clock_screen->show_meter_clock({QString::number(f_day_of_month), QString::number(f_month),
                                    QString::number(f_year), QString::number(f_hour), QString::number(f_min),
                                    QString::number(f_sec)});
    enable_timer(Timer_update_log);
}

// QTimer::start on a running timer begins its interval again. Every stored value comes through
// here, so with a 10 s log interval and a value every 2 s the timeout would never be reached
// without the test.
void Form_main_window::enable_timer(QTimer* timer)
{
    // Enabling a running timer leaves its rhythm alone.
    if (!timer->isActive())
        timer->start();
}
