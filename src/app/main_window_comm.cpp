// SPDX-License-Identifier: GPL-3.0-or-later
// The communication settings screen: meter definitions, the port and line
// settings in force, and the scans.
#include "app/main_window.h"

#include "base/numeric_text.h"
#include "comm/port/serial_device.h"
#include "comm/port/udp_endpoint.h"
#include "comm/port_number_text.h"
#include "meters/address_rules.h"
#include "display/comm_settings_screen.h"
#include "meters/meter_list.h"
#include "meters/settings_defaults.h"
#include "meters/settings_fields.h"

// Turns what is typed on the communication screen into changes of the meter list and of the
// poller's settings. Adding, removing and clearing work on meters_ and then refill the list box
// from it. Port number, line settings and device go to the poller or the user store first, and the
// serial port is reopened afterwards so that it opens with them. The device shown follows the port
// number held by the poller, not the text in the box. Scans are started with the screen's texts
// and run in the poller.
void Form_main_window::connect_comm_controls()
{
    using comm = comm_settings_screen;
    connect(comm_screen, &comm::address_edited, this, &Form_main_window::Text_comunication_phisical_Change);
    connect(comm_screen, &comm::apply_requested, this, &Form_main_window::Command_comunication_apply_Click);
    connect(comm_screen, &comm::remove_requested, this, &Form_main_window::Command_comunication_remove_Click);
    connect(comm_screen, &comm::clear_requested, this, &Form_main_window::Command_comunication_clear_Click);
    connect(comm_screen, &comm::defaults_requested, this, &Form_main_window::Command_comm_defaults_Click);
    connect(comm_screen, &comm::port_number_chosen, this, &Form_main_window::Combo_comm_number_Click);
    connect(comm_screen, &comm::line_settings_edited, this, &Form_main_window::Text_line_settings_Change);
    connect(comm_screen, &comm::local_ip_edited, this, &Form_main_window::Text_local_ip_Change);
    connect(comm_screen, &comm::device_edited, this, &Form_main_window::Text_comm_device_Change);
    connect(comm_screen, &comm::serial_scan_requested, this, &Form_main_window::Command_autoscan_serial_Click);
    connect(comm_screen, &comm::scan_stop_requested, this, &Form_main_window::Command_autoscan_stop_Click);
    connect(comm_screen, &comm::lan_scan_requested, this, &Form_main_window::Command_autoscan_lan_Click);
}

void Form_main_window::Text_comunication_phisical_Change()
{
    comm_screen->clear_description();
}

void Form_main_window::Command_comunication_apply_Click()
{
    const QString typed = comm_screen->address_text();
    // The address is checked before anything is changed, so a refused one leaves the list and the
    // screen as they were.
    const auto address = normalise_meter_address(typed);
    if (!address) {
        tell(cannot_add_message(typed));
        return;
    }
    // The box takes the normalised text, the same one that is stored in the list entry.
    comm_screen->set_address_text(address->text);

    const QString model = comm_screen->model_text();
    const meter_type sug = apply_type_code(model, address->is_ip);
    // Pasted text may bring line breaks, which no description can hold.
    QString desc = on_one_line(comm_screen->description_text());
    // The placeholder none_text counts as no description. Address 7 with model text M then becomes
    // "7-M", and the box shows it as well.
    if (desc.isEmpty() || desc == none_text) {
        desc = address->text + QLatin1Char('-') + model;
        comm_screen->set_description_text(desc);
    }
    const auto told = [this](const QString& text) { tell(text); };
    // Only a full list ends the work here. After any other result the second channel is still
    // looked for and the list box refilled.
    if (meter_list_add(meters_, meter_entry{sug, desc, address->text}, told) == meter_add_result::refused_full)
        return;

    // The other half of a two-channel meter comes along.
    if (const auto other = other_channel_of(sug)) {
        // Both halves share one address and differ in type code. The typed description stays with
        // the first; this one is named after the address and its own model.
        const meter_entry half{*other, address->text + QLatin1Char('-') + meter_model_name(*other), address->text};
        // A negative result means the half is not in the list yet; one that is there is not added
        // again.
        if (meter_list_find(meters_, half) < 0)
            meter_list_add(meters_, half, told);
    }
    refill_meter_list_box();
}

void Form_main_window::Command_comunication_remove_Click()
{
    const QString typed = comm_screen->address_text();
    // An empty box or the placeholder names no meter, so the list and the selection stay
    // untouched.
    if (typed.isEmpty() || typed == none_text)
        return;
    const meter_entry probe{remove_type_code(comm_screen->model_text()), comm_screen->description_text(), typed};
    meter_list_remove(meters_, probe);
    refill_meter_list_box();
    // The refill empties the list box with its signals blocked, so the selection has to be set
    // again here; select_row also runs the selection action.
    select_row(0);
}

void Form_main_window::Command_comunication_clear_Click()
{
    meter_list_clear(meters_);
    refill_meter_list_box();
    select_row(0);
}

void Form_main_window::Command_comm_defaults_Click()
{
    comm_screen->set_comm_number_text(default_comm_number_text);
    poller_->set_comm_number_text(default_comm_number_text);
    comm_screen->set_line_settings_text(default_line_settings_text);
    poller_->set_line_settings_text(default_line_settings_text);
    // The lookup reads the port number from the poller, so it has to come after the default number
    // was set there.
    show_resolved_device();
    poller_->reopen_serial_port();
    // Without UDP the box is emptied, as there is no local address to show.
    comm_screen->set_local_ip_text(platform_.udp ? platform_.udp->local_address() : QString());
}

void Form_main_window::Combo_comm_number_Click()
{
    poller_->set_comm_number_text(comm_screen->comm_number_text());
    show_resolved_device();
    poller_->reopen_serial_port();
}

void Form_main_window::Text_line_settings_Change()
{
    poller_->set_line_settings_text(comm_screen->line_settings_text());
    // A port number text that is not numeric gives way to the default before the port is reopened.
    if (!is_numeric(poller_->comm().comm_number_text))
        poller_->set_comm_number_text(default_comm_number_text);
    poller_->reopen_serial_port();
}

void Form_main_window::Text_local_ip_Change()
{
    poller_->set_local_ip_text(comm_screen->local_ip_text());
}

void Form_main_window::show_resolved_device()
{
    const qint16 number = parse_port_number_text(poller_->comm().comm_number_text);
    // Port numbers count from 1; for anything lower no device is looked up and the field is shown
    // empty.
    comm_screen->show_device(number >= 1 ? serial_device_for_port(number, platform_.user_store) : QString());
}

void Form_main_window::Text_comm_device_Change()
{
    const qint16 number = parse_port_number_text(poller_->comm().comm_number_text);
    // Without a port number there is nothing to store the device under, so the typed text is
    // replaced by the resolved one.
    if (number < 1) {
        show_resolved_device();
        return;
    }
    // The device is kept per port number: typed while port 2 is in force, it changes the device of
    // port 2 only. It is stored before the lookup and the reopening.
    set_serial_device_for_port(number, comm_screen->device_text(), platform_.user_store);
    show_resolved_device();
    poller_->reopen_serial_port();
}

void Form_main_window::Command_autoscan_serial_Click()
{
    poller_->set_comm_number_text(comm_screen->comm_number_text());
    // Filling in the default puts it in force and reopens the port.
    if (comm_screen->line_settings_text().isEmpty())
        comm_screen->set_line_settings_text(default_line_settings_text);
    // The progress comes up before the scan starts. The scan_failed handler hides it, so a scan
    // failing at once in the other order would leave it showing.
    comm_screen->start_scan_progress();
    poller_->start_serial_scan(comm_screen->line_settings_text());
}

void Form_main_window::Command_autoscan_stop_Click()
{
    comm_screen->hide_scan_progress();
    poller_->stop_scan();
}

void Form_main_window::Command_autoscan_lan_Click()
{
    if (!platform_.udp)
        return;
    poller_->discover(comm_screen->local_ip_text());
    // After the request the box shows the address the UDP endpoint reports, which replaces what
    // was typed.
    comm_screen->set_local_ip_text(platform_.udp->local_address());
}
