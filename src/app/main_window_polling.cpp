// The serial and LAN polling cycle, the scans, and where arriving values go.
#include "app/main_window.h"

#include "base/numeric_text.h"
#include "comm/lan_protocol.h"
#include "comm/port_number_text.h"
#include "comm/serial_requests.h"
#include "display/meter_clock_screen.h"
#include "display/values_table_screen.h"
#include "meters/address_rules.h"
#include "meters/comm_settings_screen.h"

#include <QLocale>
#include <QProgressBar>

#include <cmath>

namespace {

constexpr double poll_step_seconds = 0.2;
constexpr double scan_step_seconds = 1.0;
// With nothing to pace, the serial timer only has to notice mode changes.
constexpr int serial_idle_tick_ms = 100;

} // namespace

void Form_main_window::enable_timer(QTimer* timer)
{
    // Enabling a running timer leaves its rhythm alone.
    if (!timer->isActive())
        timer->start();
}

void Form_main_window::schedule_serial_tick(double step)
{
    if (!Timer_serial->isActive())
        return;
    int wait_ms = serial_idle_tick_ms;
    if (step > 0) {
        // Wake just after the next request is due; the clock, not the tick
        // count, decides when it goes out.
        const double due = poll_.last_send_time + step - platform_.monotonic->seconds();
        wait_ms = std::clamp(static_cast<int>(std::ceil(due * 1000.0)) + 1, 1, static_cast<int>(step * 1000) + 1);
    }
    Timer_serial->setInterval(wait_ms);
}

void Form_main_window::receive_serial()
{
    if (!platform_.serial)
        return;
    const auto reply = serial_receive(*platform_.serial, serial_state_, com_mode_, catalogue_);
    if (!reply)
        return;
    if (const auto* found = std::get_if<serial_identify_reply>(&*reply)) {
        for (const auto& meter : found->meters)
            form_meter_list_add(meter.idp, meter.desc, meter.sug);
    } else if (const auto* value = std::get_if<serial_value_reply>(&*reply)) {
        form_set_parameter_screen_table(value->parameter_index, value->value);
    } else if (const auto* clock = std::get_if<serial_clock_reply>(&*reply)) {
        const auto& c = clock->clock;
        form_set_time_screen_clock(c.hour, c.min, c.sec, c.day_of_month, c.month, c.year, c.day_of_week);
    }
}

void Form_main_window::serial_bytes_arrived()
{
    // Replies are taken as they come while the serial timer runs.
    if (ended_ || !Timer_serial->isActive() || com_mode_ == com_mode_idle)
        return;
    receive_serial();
}

void Form_main_window::Timer_serial_Timer()
{
    if (ended_ || !platform_.serial)
        return;
    if (com_mode_ == com_mode_idle) {
        schedule_serial_tick(0);
        return;
    }
    if (com_mode_ == com_mode_clock) {
        receive_serial();
        schedule_serial_tick(0);
        return;
    }
    const qint16 port_number = parse_port_number_text(comm_.comm_number_text);
    const auto address = numeric_nearest_int(current_meter_.IDP);
    if (address && com_mode_ == com_mode_polling) {
        receive_serial();
        const double now = platform_.monotonic->seconds();
        if (now > poll_.last_send_time + poll_step_seconds) {
            poll_.last_send_time = now;
            const int code = static_cast<int>(std::lround(catalogue_[static_cast<std::size_t>(poll_.poll_index)].request_code))
                + request_code_offset(current_meter_.Sug);
            const int high = code / 128;
            const int low = code - 128 * high;
            serial_request_value(*platform_.serial, serial_state_, *address, low, high, port_number,
                                 comm_.line_settings_text);
            ++poll_.poll_index;
        }
        if (poll_.poll_index > 39)
            poll_.poll_index = 0;
        schedule_serial_tick(poll_step_seconds);
        return;
    }
    if (com_mode_ == com_mode_scanning) {
        receive_serial();
        const double now = platform_.monotonic->seconds();
        if (now > poll_.last_send_time + scan_step_seconds) {
            ++poll_.scan_address;
            comm_screen->ProgressBar_set_scan->setValue(std::min(poll_.scan_address + 1, 100));
            comm_screen->Label_progressbar->setText(QString::number(poll_.scan_address + 1));
            poll_.last_send_time = now;
            const bool sent = serial_request_identify(*platform_.serial, serial_state_, poll_.scan_address,
                                                      port_number, comm_.line_settings_text);
            const bool on_the_bus = poll_.scan_address >= serial_first_address
                && poll_.scan_address <= serial_last_bus_address;
            if (!sent && on_the_bus && Timer_serial->isActive()) {
                scan_failed();
                return;
            }
        }
        if (poll_.scan_address > serial_last_bus_address) {
            poll_.scan_address = 0;
            com_mode_ = com_mode_idle;
            Timer_serial->stop();
            return;
        }
        schedule_serial_tick(scan_step_seconds);
        return;
    }
    schedule_serial_tick(0);
}

void Form_main_window::scan_failed()
{
    Timer_serial->stop();
    com_mode_ = com_mode_idle;
    tell(QStringLiteral("Wrong comm setting.  re-enter the comm settings!"));
    serial_state_.serial_last_address = 0;
    comm_screen->ProgressBar_set_scan->setVisible(false);
    comm_screen->Label_progressbar->setVisible(false);
}

void Form_main_window::Timer_ethernet_Timer()
{
    if (ended_ || !platform_.udp)
        return;
    if (is_lan_meter(current_meter_.Sug) && current_screen_ != screen_set_com)
        lan_request_values(*platform_.udp, *platform_.local, current_meter_.IDP, comm_.local_ip_text);
}

void Form_main_window::udp_data_arrival(qint64 bytes_total)
{
    if (ended_ || !platform_.udp)
        return;
    const auto reply = lan_datagram_arrived(*platform_.udp, bytes_total, current_meter_.IDP);
    if (!reply)
        return;
    if (const auto* found = std::get_if<lan_discovery_reply>(&*reply)) {
        for (const auto& meter : found->meters)
            form_meter_list_add(meter.idp, meter.desc, meter.sug);
    } else if (const auto* values = std::get_if<lan_values_reply>(&*reply)) {
        for (int i = 0; i < static_cast<int>(parameter_count); ++i)
            form_set_parameter_screen_table(i, values->values[static_cast<std::size_t>(i)]);
    } else if (const auto* clock = std::get_if<lan_clock_reply>(&*reply)) {
        const auto& c = clock->clock;
        form_set_time_screen_clock(c.hour, c.min, c.sec, c.day_of_month, c.month, c.year, c.day_of_week);
    }
}

void Form_main_window::Command_autoscan_serial_Click()
{
    comm_.comm_number_text = comm_screen->Combo_comm_number->currentText();
    enable_timer(Timer_serial);
    if (comm_screen->Text_line_settings->text().isEmpty())
        comm_screen->Text_line_settings->setText(default_line_settings_text);
    if (platform_.serial)
        serial_open_port(*platform_.serial, parse_port_number_text(comm_.comm_number_text),
                         comm_screen->Text_line_settings->text());
    poll_.scan_address = 0;
    comm_screen->ProgressBar_set_scan->setValue(0);
    comm_screen->ProgressBar_set_scan->setVisible(true);
    comm_screen->Label_progressbar->setVisible(true);
    comm_screen->Label_progressbar->setText(QStringLiteral("0"));
    com_mode_ = com_mode_scanning;
    schedule_serial_tick(scan_step_seconds);
}

void Form_main_window::Command_autoscan_stop_Click()
{
    hide_scan_progress();
    if (com_mode_ == com_mode_scanning) {
        com_mode_ = com_mode_idle;
        Timer_serial->stop();
    }
}

void Form_main_window::Command_autoscan_lan_Click()
{
    if (!platform_.udp)
        return;
    lan_discover(*platform_.udp, comm_screen->Text_local_ip->text(), platform_.discovery_address);
    comm_screen->Text_local_ip->setText(platform_.udp->local_address());
}

void Form_main_window::form_set_parameter_screen_table(qint32 Parameter_index, float parameter_value)
{
    if (Parameter_index < 0 || Parameter_index >= static_cast<qint32>(parameter_count))
        return;
    auto& entry = catalogue_[static_cast<std::size_t>(Parameter_index)];
    entry.updated_at = platform_.monotonic->seconds();
    entry.current_value = parameter_value;
    table->lblData[static_cast<std::size_t>(Parameter_index)]->setText(
        format_table_value(parameter_shown_value(entry), QLocale()));
    enable_timer(Timer_update_log);
}

void Form_main_window::form_set_time_screen_clock(qint32 f_hour, qint32 f_min, qint32 f_sec, qint32 f_day_of_month,
                                                  qint32 f_month, qint32 f_year, qint32 f_day_of_week)
{
    Q_UNUSED(f_day_of_week);
    const qint32 fields[] = {f_day_of_month, f_month, f_year, f_hour, f_min, f_sec};
    for (int i = 0; i < 6; ++i)
        clock_screen->Text_time_locale[static_cast<std::size_t>(6 + i)]->setText(QString::number(fields[i]));
    enable_timer(Timer_update_log);
}
