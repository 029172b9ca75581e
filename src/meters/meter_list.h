// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "meters/meter_entry.h"

#include <functional>

// Shown when an add would change the type of a meter already in the list.
inline const QString type_change_message =
    QStringLiteral("can't change meter type, remove the old meter definitions from the list first");

using message_sink = std::function<void(const QString&)>;

// A description as a field shows it: whole up to shown_description_limit
// characters, longer ones cut there with "…". Laying out a 10 MB text for a
// list row that shows a few dozen characters froze the window; the meter
// keeps its description whole.
inline constexpr qsizetype shown_description_limit = 256;
QString shown_description(const QString& desc);

// The most meters the list holds (the placeholder not counted): what
// meters.txt can keep and read back.
inline constexpr int max_meters = 1000;
inline const QString list_full_message =
    QStringLiteral("The meter list is full: it holds %1 meters, the most that the settings file can keep. "
                   "Remove meters from the list before adding others.")
        .arg(max_meters);

// Index of the first element matching the probe's address and type rule, or -1.
int meter_list_find(const meter_list& meters, const meter_entry& probe);

enum class meter_add_result { added, updated, refused_type_change, refused_full };
// Appends, updates in place, or refuses a type change or a meter past
// max_meters (both reported to tell). One half of a two-channel meter is
// added only when the list has room for its other half too, so that the list
// never holds half of one.
meter_add_result meter_list_add(meter_list& meters, const meter_entry& entry, const message_sink& tell);
void meter_list_remove(meter_list& meters, const meter_entry& probe);
void meter_list_clear(meter_list& meters);
