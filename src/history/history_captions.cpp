// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/history_captions.h"

#include "logs/log_quantities.h"

// Gathers the fixed captions of the History window, followed by those of the log quantity groups,
// into one list without repeats.
QStringList history_caption_texts()
{
    namespace c = history_caption;
    QStringList texts;
    // Written out by hand: a caption added to the header stays out of the template until it is
    // named here too.
    for (const char* caption : {c::window, c::menu_file, c::open, c::export_picture, c::export_range, c::close,
                                c::menu_view, c::show_all, c::cancel, c::reading, c::cannot_read, c::cannot_write,
                                c::no_lines, c::lines, c::torn_lines, c::unreadable_lines, c::time_back_lines,
                                c::missing_values, c::bad_values, c::plot_name, c::plot_range, c::quantities,
                                c::no_line_here, c::no_values_in_view, c::statistics, c::statistics_line,
                                c::energy_used_line, c::counter_went_back, c::follow, c::last_hour, c::last_day,
                                c::last_week, c::all, c::too_many_logs})
        texts << QString::fromUtf8(caption);
    for (const auto& group : log_quantity_groups())
        texts << QString::fromUtf8(group.caption);
    // The first of equal texts keeps its place.
    texts.removeDuplicates();
    return texts;
}
