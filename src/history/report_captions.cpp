// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/report_captions.h"

#include "logs/supply_quality.h"

// Gathers the report's captions and the four verdict texts of quality_caption into one list, in
// the order written here and with each text once. The list is kept by hand: a caption added to the
// header is missing from it until it is named here too.
QStringList report_caption_texts()
{
    namespace c = report_caption;
    namespace q = quality_caption;
    QStringList texts;
    for (const char* caption :
         {c::menu_entry,        c::dialog_title,     c::nominal_voltage,   c::nominal_frequency, c::title,
          c::statement,         c::period,           c::lines,             c::gaps,              c::missing,
          c::energy,            c::real_energy,      c::reactive_energy,   c::apparent_energy,   c::total,
          c::went_back,         c::per_day,          c::per_week,          c::day,               c::week_of,
          c::demand,            c::demand_windows,   c::demand_row,        c::phase_voltages,    c::line_voltages,
          c::voltage_span,      c::voltage_counts,   c::worst_mean,        c::other_weeks,
          c::unbalance,         c::unbalance_figures, c::unbalance_within, c::unbalance_fails,   c::frequency,
          c::frequency_span,    c::frequency_narrow, c::frequency_wide,    c::no_readings,       c::voltage_graph,
          c::power_graph,       c::demand_curve,     c::band_high,         c::band_low,          q::within,
          q::fails,             q::failing_phase,    q::no_means})
        texts << QString::fromUtf8(caption);
    // Two constants may carry the same text; the first one's place in the list is kept.
    texts.removeDuplicates();
    return texts;
}
