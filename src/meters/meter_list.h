#pragma once

#include "meters/meter_entry.h"

#include <functional>

// Shown when an add would change the type of a meter already in the list.
inline const QString type_change_message =
    QStringLiteral("can't change meter type, remove the old meter definitions from the list first");

using message_sink = std::function<void(const QString&)>;

// Index of the first element matching the probe's address and type rule, or -1.
int meter_list_find(const meter_list& meters, const meter_entry& probe);
// Appends, updates in place, or refuses a type change (reported to tell).
void meter_list_add(meter_list& meters, const meter_entry& entry, const message_sink& tell);
void meter_list_remove(meter_list& meters, const meter_entry& probe);
void meter_list_clear(meter_list& meters);
