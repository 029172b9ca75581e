// The meter list box, the meter selection and the communication settings screen.
#include "app/main_window.h"

#include "base/numeric_text.h"
#include "comm/port/serial_device.h"
#include "comm/port/udp_endpoint.h"
#include "comm/port_number_text.h"
#include "display/meter_clock_screen.h"
#include "display/values_table_screen.h"
#include "meters/address_rules.h"
#include "meters/comm_settings_screen.h"
#include "meters/meter_list.h"

void Form_main_window::refill_meter_list_box()
{
    const QSignalBlocker quiet(List_zarviks);
    List_zarviks->clear();
    for (const auto& meter : meters_)
        List_zarviks->addItem(meter.Desc);
}

void Form_main_window::form_meter_list_add(const QString& f_idp, const QString& f_desc, qint32 f_Sug)
{
    meter_list_add(meters_, meter_entry{f_Sug, f_desc.trimmed(), f_idp.trimmed()},
                   [this](const QString& text) { tell(text); });
    refill_meter_list_box();
}

int Form_main_window::selected_row() const
{
    const auto rows = List_zarviks->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void Form_main_window::select_row(int row)
{
    {
        const QSignalBlocker quiet(List_zarviks);
        List_zarviks->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    }
    // Setting the row from the program runs the selection action too.
    List_zarviks_Click();
}

void Form_main_window::make_current(const meter_entry& meter)
{
    current_meter_ = meter;
    poller_->select_meter(meter.Sug, meter.IDP);
}

void Form_main_window::List_zarviks_Click()
{
    const int row = selected_row();
    if (ended_ || row < 0 || row >= static_cast<int>(meters_.size()))
        return;
    const meter_entry& chosen = meters_[static_cast<std::size_t>(row)];
    if (chosen.IDP == current_meter_.IDP && chosen.Sug == current_meter_.Sug)
        return;

    make_current(chosen);
    comm_screen->show_meter(current_meter_);
    clock_screen->show_selected_meter(current_meter_.Desc);

    // No value of the previous meter may count as fresh.
    mark_all_parameters_stale(catalogue_, platform_.monotonic->seconds());
    if (current_screen_ == screen_table)
        table->reset_cells();
    if (current_screen_ == screen_set_time)
        clock_screen->show_picture_of(current_meter_.Sug, current_meter_.IDP);
    graph_data_clear(trend_ring_);

    poller_->take_selected_meter(current_screen_ == screen_table || current_screen_ == screen_log
                                 || current_screen_ == screen_trend);
}

void Form_main_window::Text_comunication_phisical_Change()
{
    comm_screen->clear_description();
}

void Form_main_window::Command_comunication_apply_Click()
{
    const QString typed = comm_screen->address_text();
    const auto address = normalise_meter_address(typed);
    if (!address) {
        tell(cannot_add_message(typed));
        return;
    }
    comm_screen->set_address_text(address->text);

    const QString model = comm_screen->model_text();
    const meter_type sug = apply_type_code(model, address->is_ip);
    QString desc = comm_screen->description_text();
    if (desc.isEmpty() || desc == none_text) {
        desc = address->text + QLatin1Char('-') + model;
        comm_screen->set_description_text(desc);
    }
    const auto told = [this](const QString& text) { tell(text); };
    meter_list_add(meters_, meter_entry{sug, desc, address->text}, told);

    // The other half of a two-channel meter comes along.
    if (const auto other = other_channel_of(sug)) {
        const meter_entry half{*other, address->text + QLatin1Char('-') + meter_model_name(*other), address->text};
        if (meter_list_find(meters_, half) < 0)
            meter_list_add(meters_, half, told);
    }
    refill_meter_list_box();
}

void Form_main_window::Command_comunication_remove_Click()
{
    const QString typed = comm_screen->address_text();
    if (typed.isEmpty() || typed == none_text)
        return;
    const meter_entry probe{remove_type_code(comm_screen->model_text()), comm_screen->description_text(), typed};
    meter_list_remove(meters_, probe);
    refill_meter_list_box();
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
    comm_screen->set_comm_number_text(QStringLiteral("1"));
    poller_->set_comm_number_text(QStringLiteral("1"));
    comm_screen->set_line_settings_text(default_line_settings_text);
    poller_->set_line_settings_text(default_line_settings_text);
    show_resolved_device();
    poller_->reopen_serial_port();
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
    if (!is_numeric(poller_->comm().comm_number_text))
        poller_->set_comm_number_text(QStringLiteral("1"));
    poller_->reopen_serial_port();
}

void Form_main_window::Text_local_ip_Change()
{
    poller_->set_local_ip_text(comm_screen->local_ip_text());
}

void Form_main_window::show_resolved_device()
{
    const qint16 number = parse_port_number_text(poller_->comm().comm_number_text);
    comm_screen->show_device(number >= 1 ? serial_device_for_port(number, platform_.user_store) : QString());
}

void Form_main_window::Text_comm_device_Change()
{
    const qint16 number = parse_port_number_text(poller_->comm().comm_number_text);
    if (number < 1) {
        show_resolved_device();
        return;
    }
    set_serial_device_for_port(number, comm_screen->device_text(), platform_.user_store);
    show_resolved_device();
    poller_->reopen_serial_port();
}
