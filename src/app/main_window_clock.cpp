// The meter clock screen: the PC's clock, reading and setting meter clocks.
#include "app/main_window.h"

#include "base/numeric_text.h"
#include "comm/lan_protocol.h"
#include "comm/port_number_text.h"
#include "comm/serial_requests.h"
#include "display/meter_clock_rules.h"
#include "display/meter_clock_screen.h"

void Form_main_window::Timer_get_time_Timer()
{
    if (ended_)
        return;
    const QDateTime now = platform_.local->now();
    auto& boxes = clock_screen->Text_time_locale;
    boxes[3]->setText(QString::number(now.time().hour()));
    boxes[4]->setText(QString::number(now.time().minute()));
    boxes[5]->setText(QString::number(now.time().second()));
    boxes[0]->setText(QString::number(now.date().day()));
    boxes[1]->setText(QString::number(now.date().month()));
    boxes[2]->setText(now.date().toString(QStringLiteral("yy")));
}

void Form_main_window::Command_copy_time_to_zarvik_Click()
{
    auto& boxes = clock_screen->Text_time_locale;
    for (std::size_t i = 0; i < 6; ++i)
        boxes[i + 6]->setText(boxes[i]->text());
}

void Form_main_window::Command_read_meter_time_Click()
{
    auto& boxes = clock_screen->Text_time_locale;
    for (std::size_t i = 6; i < 12; ++i)
        boxes[i]->setText(QStringLiteral("0"));
    if (!meter_is_selected(current_meter_)) {
        tell(QStringLiteral("No Zarvik to read"));
        return;
    }
    if (is_lan_meter(current_meter_.Sug)) {
        if (platform_.udp)
            lan_request_clock(*platform_.udp, *platform_.local, current_meter_.IDP, comm_.local_ip_text);
        return;
    }
    const auto address = numeric_nearest_int(current_meter_.IDP);
    if (!address) {
        tell(QStringLiteral("Can't read the clock of ") + current_meter_.Desc + QStringLiteral(": ")
             + current_meter_.IDP + QStringLiteral(" is not a bus address"));
        return;
    }
    com_mode_ = com_mode_clock;
    if (platform_.serial)
        serial_request_clock(*platform_.serial, serial_state_, *address, parse_port_number_text(comm_.comm_number_text),
                             comm_.line_settings_text);
}

bool Form_main_window::send_clock_to(const meter_entry& meter, const meter_clock_entry& e)
{
    if (is_lan_meter(meter.Sug)) {
        // The LAN request deals with its own failures silently.
        if (platform_.udp)
            lan_send_clock(*platform_.udp, *platform_.local, meter.IDP, comm_.local_ip_text, e.second, e.minute,
                           e.hour, e.weekday, e.day, e.month, e.year);
        return true;
    }
    com_mode_ = com_mode_clock;
    const auto address = numeric_nearest_int(meter.IDP);
    if (!address || !platform_.serial)
        return false;
    const serial_clock_values values{0, e.minute, e.hour, e.day, e.month, e.second, e.year};
    const auto result = serial_send_clock(*platform_.serial, serial_state_, *address, values,
                                          parse_port_number_text(comm_.comm_number_text), comm_.line_settings_text);
    return result != serial_clock_send_result::value_out_of_range;
}

namespace {

std::array<QString, 6> meter_boxes(const meter_clock_screen& screen)
{
    std::array<QString, 6> texts;
    for (std::size_t i = 0; i < 6; ++i)
        texts[i] = screen.Text_time_locale[i + 6]->text();
    return texts;
}

} // namespace

void Form_main_window::Command_send_meter_time_Click()
{
    if (!meter_is_selected(current_meter_)) {
        tell(QStringLiteral("No Zarvik to write"));
        return;
    }
    const auto entry = parse_meter_clock_boxes(meter_boxes(*clock_screen));
    if (!entry || !send_clock_to(current_meter_, *entry))
        tell(clock_parse_message);
}

void Form_main_window::Command_send_time_to_all_Click()
{
    if (meters_.size() <= 1) {
        tell(QStringLiteral("No Zarvik to write"));
        return;
    }
    const auto entry = parse_meter_clock_boxes(meter_boxes(*clock_screen));
    if (!entry) {
        tell(clock_parse_message);
        return;
    }
    // Every request goes out at once; the replies come back as they will.
    for (std::size_t i = 1; i < meters_.size(); ++i) {
        if (!send_clock_to(meters_[i], *entry)) {
            tell(clock_parse_message);
            return;
        }
    }
}
