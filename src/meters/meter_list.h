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

// Index of the first element matching the probe's address and type rule, or -1.
int meter_list_find(const meter_list& meters, const meter_entry& probe);
// Appends, updates in place, or refuses a type change (reported to tell).
void meter_list_add(meter_list& meters, const meter_entry& entry, const message_sink& tell);
void meter_list_remove(meter_list& meters, const meter_entry& probe);
void meter_list_clear(meter_list& meters);
