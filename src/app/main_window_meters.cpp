// SPDX-License-Identifier: GPL-3.0-or-later
// The meter list box and the meter selection.
#include "app/main_window.h"

#include "display/meter_clock_screen.h"
#include "display/values_table_screen.h"
#include "display/comm_settings_screen.h"
#include "meters/meter_list.h"
#include "meters/settings_fields.h"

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
    // A line break has no place in a list row, a file name or meters.txt.
    const meter_entry entry{f_Sug, on_one_line(f_desc).trimmed(), on_one_line(f_idp).trimmed()};
    meter_list_add(meters_, entry, [this](const QString& text) {
        if (text != list_full_message || !list_full_told_)
            tell(text);
        list_full_told_ = list_full_told_ || text == list_full_message;
    });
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

    if (current_screen_ == screen_site)
        poll_site();
    else
        poller_->take_selected_meter(current_screen_ == screen_table || current_screen_ == screen_log
                                     || current_screen_ == screen_trend);
}
