// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/parameter_catalogue.h"

#include <QString>

// What each of the 40 quantities is, for programs that file readings by kind
// and unit (Home Assistant, Prometheus). The CSV column names stay the
// readings' keys; this adds what those names only spell out.
enum class quantity_kind {
    voltage,
    current,
    active_power,
    reactive_power,
    apparent_power,
    power_factor,
    frequency,
    active_energy,
    reactive_energy,
    apparent_energy,
};

struct quantity_description {
    quantity_kind kind;
    QString name; // the CSV column name without its unit: "v1", "Active Power L1"
    QString key;  // the CSV column name, the key of the reading's values
    QString unit; // the unit of the shown value: "V", "kW", "kvarh"; empty for a power factor
    QString slug; // lower case, digits and '_': "active_power_l1"
    // "L1", "L2", "L3", "total", or for a line voltage "L1-L2", "L2-L3", "L3-L1".
    QString phase;
};

// By quantity index, 0 to parameter_count - 1.
const quantity_description& describe_quantity(std::size_t index);
