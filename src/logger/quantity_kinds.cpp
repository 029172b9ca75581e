// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/quantity_kinds.h"

#include "logger/reading_json.h"

#include <array>

namespace {

// The CSV's order: 6 voltages, 3 currents, then 4 of each kind but the 3 frequencies.
struct kind_run {
    quantity_kind kind;
    int count;
    const char* unit;
};
// A run's quantities in order: three phases, then the total (or the line
// voltages after the phase voltages).
constexpr const char* phases[] = {"L1", "L2", "L3", "total"};
constexpr const char* line_phases[] = {"L1-L2", "L2-L3", "L3-L1"};
constexpr kind_run runs[] = {
    {quantity_kind::voltage, 6, "V"},         {quantity_kind::current, 3, "A"},
    {quantity_kind::active_power, 4, "kW"},   {quantity_kind::reactive_power, 4, "kvar"},
    {quantity_kind::apparent_power, 4, "kVA"}, {quantity_kind::power_factor, 4, ""},
    {quantity_kind::frequency, 3, "Hz"},      {quantity_kind::active_energy, 4, "kWh"},
    {quantity_kind::reactive_energy, 4, "kvarh"}, {quantity_kind::apparent_energy, 4, "kVAh"},
};

// Summed at compile time for the assertion below: a run added or a count changed without
// parameter_count stops the build, before build() could leave entries empty or run past the end.
constexpr int run_total()
{
    int total = 0;
    for (const kind_run& run : runs)
        total += run.count;
    return total;
}
static_assert(run_total() == parameter_count);

std::array<quantity_description, parameter_count> build()
{
    std::array<quantity_description, parameter_count> all{};
    const QStringList& keys = csv_column_names();
    // Runs on across the runs while k starts again in each, so the order of runs must match the
    // CSV columns.
    std::size_t i = 0;
    for (const kind_run& run : runs) {
        for (int k = 0; k < run.count; ++k, ++i) {
            quantity_description& d = all.at(i);
            d.kind = run.kind;
            d.key = keys.at(static_cast<qsizetype>(i));
            // The blank belongs to the search, so "Active Power L1 (kW)" leaves no trailing blank;
            // a key without a bracket is its own name.
            const qsizetype bracket = d.key.indexOf(QLatin1String(" ("));
            d.name = bracket < 0 ? d.key : d.key.left(bracket);
            d.unit = QString::fromLatin1(run.unit);
            // Only voltage has more than four entries: its k = 4 takes line_phases[1], "L2-L3".
            // Runs of three never reach "total".
            const bool line_voltage = run.kind == quantity_kind::voltage && k >= 3;
            d.phase = QString::fromLatin1(line_voltage ? line_phases[k - 3] : phases[k]);
            for (const QChar c : d.name.toLower())
                d.slug += c.isLetterOrNumber() ? c : u'_';
        }
    }
    return all;
}

} // namespace

const quantity_description& describe_quantity(std::size_t index)
{
    // Built on the first call and kept, so returned references stay valid; at() throws for an
    // index out of range.
    static const std::array<quantity_description, parameter_count> all = build();
    return all.at(index);
}
