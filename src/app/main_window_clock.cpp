// SPDX-License-Identifier: GPL-3.0-or-later
// The meter clock screen: the PC's clock, reading and setting meter clocks.
#include "app/main_window.h"

#include "display/meter_clock_rules.h"
#include "display/meter_clock_screen.h"

// Moves clock values between the PC, the boxes on the clock screen and the meters. A timer tick
// shows the PC's time, one button copies it to the meter boxes, and both send commands take what
// those boxes hold at that moment. Reading only starts a request here: the answer comes back later
// through the poller's clock_read signal.
void Form_main_window::connect_clock_controls()
{
    using clock = meter_clock_screen;
    connect(clock_screen, &clock::copy_pc_clock_requested, this, &Form_main_window::Command_copy_time_to_zarvik_Click);
    connect(clock_screen, &clock::read_meter_clock_requested, this, &Form_main_window::Command_read_meter_time_Click);
    connect(clock_screen, &clock::send_meter_clock_requested, this, &Form_main_window::Command_send_meter_time_Click);
    connect(clock_screen, &clock::send_clock_to_all_requested, this, &Form_main_window::Command_send_time_to_all_Click);
    connect(Timer_get_time, &QTimer::timeout, this, &Form_main_window::Timer_get_time_Timer);
}

void Form_main_window::Timer_get_time_Timer()
{
    if (ended_)
        return;
    const QDateTime now = platform_.local->now();
    // The order is day, month, year, hour, minute, second. Only the year keeps two digits: 5 March
    // 2024, 09:07:02 is shown as 5, 3, 24, 9, 7, 2.
    clock_screen->show_pc_clock({QString::number(now.date().day()), QString::number(now.date().month()),
                                 now.date().toString(QStringLiteral("yy")), QString::number(now.time().hour()),
                                 QString::number(now.time().minute()), QString::number(now.time().second())});
}

void Form_main_window::Command_copy_time_to_zarvik_Click()
{
    clock_screen->copy_pc_clock_to_meter_boxes();
}

void Form_main_window::Command_read_meter_time_Click()
{
    // The zeros go in before the checks, so a read that fails does not leave the time of an
    // earlier read standing.
    clock_screen->show_meter_clock({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                                    QStringLiteral("0"), QStringLiteral("0")});
    if (!meter_is_selected(current_meter_)) {
        tell(QStringLiteral("No Zarvik to read"));
        return;
    }
    if (!poller_->read_meter_clock())
        tell(QStringLiteral("Can't read the clock of ") + current_meter_.Desc + QStringLiteral(": ")
             + current_meter_.IDP + QStringLiteral(" is not a bus address"));
}

void Form_main_window::Command_send_meter_time_Click()
{
    if (!meter_is_selected(current_meter_)) {
        tell(QStringLiteral("No Zarvik to write"));
        return;
    }
    const auto entry = parse_meter_clock_boxes(clock_screen->meter_clock_texts());
    // An entry that does not parse ends the test first, so nothing is sent from bad boxes. A
    // refusal by the poller gives the same message.
    if (!entry || !poller_->send_meter_clock(current_meter_.Sug, current_meter_.IDP, *entry))
        tell(clock_parse_message);
}

void Form_main_window::Command_send_time_to_all_Click()
{
    // Entry 0 does not count as a meter to write, so a list of one has nobody to send to; the loop
    // below starts at 1 for the same reason.
    if (meters_.size() <= 1) {
        tell(QStringLiteral("No Zarvik to write"));
        return;
    }
    const auto entry = parse_meter_clock_boxes(clock_screen->meter_clock_texts());
    if (!entry) {
        tell(clock_parse_message);
        return;
    }
    // Every request goes out at once; the replies come back as they will.
    for (std::size_t i = 1; i < meters_.size(); ++i) {
        // The first refusal ends the round: if entry 3 is refused, 1 and 2 have been handed over
        // and 4 onwards are not tried.
        if (!poller_->send_meter_clock(meters_[i].Sug, meters_[i].IDP, *entry)) {
            tell(clock_parse_message);
            return;
        }
    }
}
