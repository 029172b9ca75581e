// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/log_quantities.h"

#include "comm/parameter_catalogue.h"
#include "logs/csv_log.h"

#include <QStringList>

// Describes a value column by its index: the group from a fixed table, the name from the log
// header, the unit cut from that name.
const std::array<log_quantity_group, 6>& log_quantity_groups()
{
    // Each group starts where the one before ends: 9 + 12 = 21.
    static const std::array<log_quantity_group, 6> groups = {{
        {"Voltages", 0, 6},
        {"Currents", 6, 3},
        {"Powers", 9, 12},
        {"Power factors", 21, 4},
        {"Frequency", 25, 3},
        {"Energies", 28, 12},
    }};
    return groups;
}

QString log_quantity_name(std::size_t index)
{
    // Dropping date and time makes index 0 the first value.
    static const QStringList names = csv_log_header().split(QStringLiteral(", ")).mid(2);
    return index < std::size_t(names.size()) ? names.at(qsizetype(index)) : QString();
}

QString log_quantity_unit(std::size_t index)
{
    const QString name = log_quantity_name(index);
    const qsizetype open = name.lastIndexOf(QLatin1Char('('));
    if (open < 0 || !name.endsWith(QLatin1Char(')')))
        return {};
    // "v1 (Volt)": open is 3, size 9, so 4 characters from 4.
    return name.mid(open + 1, name.size() - open - 2);
}

bool log_quantity_is_counter(std::size_t index)
{
    // Needs the energies to stay the last group.
    const log_quantity_group& energies = log_quantity_groups().back();
    return index >= energies.first && index < energies.first + energies.count;
}
