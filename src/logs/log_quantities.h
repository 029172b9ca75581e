// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The 40 columns of a log as a plot offers them: the column's name as the
// header gives it, its unit (one value axis per unit), and the group of the
// values table it belongs to.
#include <QString>

#include <array>
#include <cstddef>

struct log_quantity_group {
    const char* caption; // translated where shown
    std::size_t first;
    std::size_t count;
};

// Voltages (phase and line), currents, powers, power factors, frequency, energies.
const std::array<log_quantity_group, 6>& log_quantity_groups();

// The header's name of column `index` (0..39), e.g. "v1 (Volt)".
QString log_quantity_name(std::size_t index);
// The unit in the name's parentheses ("Volt", "KW"); empty for a power factor.
QString log_quantity_unit(std::size_t index);

// The column counts energy up (the energies): what was used is last minus first.
bool log_quantity_is_counter(std::size_t index);
