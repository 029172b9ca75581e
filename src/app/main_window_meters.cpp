// The meter list box, the meter selection and the communication settings screen.
#include "app/main_window.h"

#include "base/numeric_text.h"
#include "comm/port/serial_device.h"
#include "comm/port_number_text.h"
#include "comm/port/serial_port.h"
#include "comm/port/udp_endpoint.h"
#include "display/meter_clock_screen.h"
#include "display/values_table_screen.h"
#include "meters/address_rules.h"
#include "meters/comm_settings_screen.h"
#include "meters/meter_list.h"

// Keeps the list box, the current meter and the polling in step with meters_. Each change of the
// list is followed by a refill, which keeps a row number in the box equal to an index in meters_.
// Choosing a row copies that entry into current_meter_, drops what was held for the previous meter
// and picks the timer that polls the new one. Edits of the port settings are stored in comm_
// before the port is reopened from it.
void Form_main_window::refill_meter_list_box()
{
    // Clearing and refilling would otherwise send selection signals while the box only partly
    // matches meters_.
    const QSignalBlocker quiet(List_zarviks);
    List_zarviks->clear();
    for (const auto& meter : meters_)
        List_zarviks->addItem(shown_description(meter.Desc));
    // Room again, for a two-channel meter too: the next refusal is told.
    if (static_cast<int>(meters_.size()) - 1 <= max_meters - 2)
        list_full_told_ = false;
}

void Form_main_window::form_meter_list_add(const QString& f_idp, const QString& f_desc, qint32 f_Sug)
{
    // A scan or discovery that fills the list says so once, not once per reply.
    meter_list_add(meters_, meter_entry{f_Sug, f_desc.trimmed(), f_idp.trimmed()}, [this](const QString& text) {
        // Other messages are told each time. The flag is tested before it is updated below; the
        // other way round, even the first full-list message would be swallowed.
        if (text != list_full_message || !list_full_told_)
            tell(text);
        list_full_told_ = list_full_told_ || text == list_full_message;
    });
    // Comes after the add, because the refill also decides from the new size whether the full-list
    // message may be told again.
    refill_meter_list_box();
}

int Form_main_window::selected_row() const
{
    const auto rows = List_zarviks->selectionModel()->selectedRows();
    // -1 stands for no selection; List_zarviks_Click returns on it.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void Form_main_window::select_row(int row)
{
    {
        // The block ends with the inner scope. The signal is held back and the action called
        // directly below, so it runs exactly once, even when the row was already current.
        const QSignalBlocker quiet(List_zarviks);
        List_zarviks->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    }
    // Setting the row from the program runs the selection action too.
    List_zarviks_Click();
}

void Form_main_window::show_meter_in_boxes(const meter_entry& meter)
{
    // The address has to go in before the description, because Text_comunication_phisical_Change
    // empties the description.
    comm_screen->Text_comunication_phisical->setText(meter.IDP);
    comm_screen->Text_comunication_desc->setText(meter.Desc);
    // Types 0, 1, 2 and 4 set the model box; any other type leaves its text as it was.
    if (meter.Sug >= 0 && meter.Sug <= 4 && meter.Sug != 3)
        comm_screen->Combo_comunication_type->setEditText(model_name_for_type(meter.Sug));
}

void Form_main_window::List_zarviks_Click()
{
    const int row = selected_row();
    if (ended_ || row < 0 || row >= static_cast<int>(meters_.size()))
        return;
    const meter_entry& chosen = meters_[static_cast<std::size_t>(row)];
    // Choosing the same meter again keeps its values and its trend. Only address and type are
    // compared, so an entry that differs just in its description counts as the same meter.
    if (chosen.IDP == current_meter_.IDP && chosen.Sug == current_meter_.Sug)
        return;

    // A copy, so the current meter stays valid when its entry is later removed from meters_ or the
    // list is cleared.
    current_meter_ = chosen;
    show_meter_in_boxes(current_meter_);
    clock_screen->Label_current_zarvik_idp->setText(QStringLiteral("Zarvik ID : ")
                                                        + shown_description(current_meter_.Desc));

    // No value of the previous meter may count as fresh.
    mark_all_parameters_stale(catalogue_, platform_.monotonic->seconds());
    // Only the screen in view is brought up to date here.
    if (current_screen_ == screen_table)
        table->reset_cells();
    if (current_screen_ == screen_set_time)
        clock_screen->show_picture(meter_picture_index(current_meter_.Sug, current_meter_.IDP));
    graph_data_clear(trend_ring_);

    // Type 4 is polled by the ethernet timer and the other types by the serial one, with the
    // opposite timer stopped. The early return leaves the poll index and com_mode_ as they were.
    if (current_meter_.Sug == 4) {
        Timer_serial->stop();
        enable_timer(Timer_ethernet);
        return;
    }
    enable_timer(Timer_serial);
    Timer_ethernet->stop();
    // The new meter is polled from the start of the sequence, not from where the previous one had
    // got to.
    poll_.poll_index = 0;
    // On the other screens the mode in force is kept.
    if (current_screen_ == screen_table || current_screen_ == screen_log || current_screen_ == screen_trend)
        com_mode_ = com_mode_polling;
}

void Form_main_window::Text_comunication_phisical_Change()
{
    comm_screen->Text_comunication_desc->clear();
}

void Form_main_window::Command_comunication_apply_Click()
{
    const QString typed = comm_screen->Text_comunication_phisical->text();
    const auto address = normalise_meter_address(typed);
    if (!address) {
        tell(cannot_add_message(typed));
        return;
    }
    comm_screen->Text_comunication_phisical->setText(address->text);

    const QString model = comm_screen->Combo_comunication_type->currentText();
    const int sug = apply_type_code(model, address->is_ip);
    QString desc = comm_screen->Text_comunication_desc->text();
    if (desc.isEmpty() || desc == none_text) {
        desc = address->text + QLatin1Char('-') + model;
        comm_screen->Text_comunication_desc->setText(desc);
    }
    const auto told = [this](const QString& text) { tell(text); };
    // A refusal for lack of room leaves the list as it was, so there is no need to refill the box
    // or try the second channel.
    if (meter_list_add(meters_, meter_entry{sug, desc, address->text}, told) == meter_add_result::refused_full)
        return;

    // The other half of a two-channel meter comes along.
    if (sug == 1 || sug == 2) {
        // Types 1 and 2 are the two channels, and each brings the other: applying type 2 adds a
        // type 1 entry with the same address.
        const int other = sug == 1 ? 2 : 1;
        const meter_entry half{other, address->text + QLatin1Char('-') + model_name_for_type(other), address->text};
        if (meter_list_find(meters_, half) < 0)
            meter_list_add(meters_, half, told);
    }
    refill_meter_list_box();
}

void Form_main_window::Command_comunication_remove_Click()
{
    const QString typed = comm_screen->Text_comunication_phisical->text();
    if (typed.isEmpty() || typed == none_text)
        return;
    const meter_entry probe{remove_type_code(comm_screen->Combo_comunication_type->currentText()),
                            comm_screen->Text_comunication_desc->text(), typed};
    meter_list_remove(meters_, probe);
    refill_meter_list_box();
    // Row 0 exists again only after the refill; selecting it also moves current_meter_ off the
    // removed meter.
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
    comm_screen->Combo_comm_number->setEditText(QStringLiteral("1"));
    // Stored in comm_ as well as in the box, since the device lookup and the reopening below read
    // comm_ and not the screen.
    comm_.comm_number_text = QStringLiteral("1");
    comm_screen->Text_line_settings->setText(QStringLiteral("4800,e,8,1"));
    comm_.line_settings_text = QStringLiteral("4800,e,8,1");
    show_resolved_device();
    reopen_serial_port();
    comm_screen->Text_local_ip->setText(platform_.udp ? platform_.udp->local_address() : QString());
}

void Form_main_window::Combo_comm_number_Click()
{
    comm_.comm_number_text = comm_screen->Combo_comm_number->currentText();
    show_resolved_device();
    reopen_serial_port();
}

void Form_main_window::Text_line_settings_Change()
{
    comm_.line_settings_text = comm_screen->Text_line_settings->text();
    // Line settings alone can't open a port, so a port number that isn't numeric becomes 1 first.
    if (!is_numeric(comm_.comm_number_text))
        comm_.comm_number_text = QStringLiteral("1");
    reopen_serial_port();
}

void Form_main_window::Text_local_ip_Change()
{
    comm_.local_ip_text = comm_screen->Text_local_ip->text();
}

void Form_main_window::reopen_serial_port()
{
    // Without a serial platform nothing is opened, but the settings stay in comm_.
    if (platform_.serial)
        serial_open_port(*platform_.serial, parse_port_number_text(comm_.comm_number_text), comm_.line_settings_text);
}

void Form_main_window::show_resolved_device()
{
    const qint16 number = parse_port_number_text(comm_.comm_number_text);
    // Showing the device must not pass for an edit: Text_comm_device_Change would store the
    // looked-up name as a choice and reopen the port.
    const QSignalBlocker quiet(comm_screen->Text_comm_device);
    comm_screen->Text_comm_device->setText(number >= 1 ? serial_device_for_port(number, platform_.user_store)
                                                       : QString());
}

void Form_main_window::Text_comm_device_Change()
{
    const qint16 number = parse_port_number_text(comm_.comm_number_text);
    // With no valid port to attach the device to, the typed text is dropped and the box goes
    // blank.
    if (number < 1) {
        show_resolved_device();
        return;
    }
    set_serial_device_for_port(number, comm_screen->Text_comm_device->text().trimmed(), platform_.user_store);
    // Shows what the store now gives for this port, which need not be the text as typed, since
    // spaces around it were trimmed.
    show_resolved_device();
    reopen_serial_port();
}
