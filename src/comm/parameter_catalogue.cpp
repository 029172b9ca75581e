// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/parameter_catalogue.h"

namespace {

// The meter delivers powers and energies in W, VAR, VA (h); they are shown in k.
constexpr float unit = 1.0f;
constexpr float kilo = 0.001f;

struct catalogue_row {
    int request_code;
    float scale;
};

// In the order of the table screen, not of the meter's numbering.
constexpr std::array<catalogue_row, parameter_count> catalogue_rows{{
    {1, unit}, {2, unit}, {3, unit},                    // phase voltages
    {4, unit}, {5, unit}, {6, unit},                    // line voltages
    {7, unit}, {8, unit}, {9, unit},                    // currents
    {10, kilo}, {11, kilo}, {12, kilo}, {13, kilo},     // active power L1-L3, total
    {18, kilo}, {19, kilo}, {20, kilo}, {21, kilo},     // reactive power
    {14, kilo}, {15, kilo}, {16, kilo}, {17, kilo},     // apparent power
    {22, unit}, {23, unit}, {24, unit}, {25, unit},     // power factors
    {26, unit}, {27, unit}, {28, unit},                 // frequencies
    {60, kilo}, {61, kilo}, {62, kilo}, {40, kilo},     // real energy
    {63, kilo}, {64, kilo}, {65, kilo}, {41, kilo},     // reactive energy
    {66, kilo}, {67, kilo}, {68, kilo}, {42, kilo},     // apparent energy
}};

} // namespace

parameter_catalogue init_parameter_catalogue()
{
    parameter_catalogue catalogue{};
    for (std::size_t i = 0; i < parameter_count; ++i) {
        catalogue[i].request_code = static_cast<float>(catalogue_rows[i].request_code);
        catalogue[i].scale = catalogue_rows[i].scale;
        catalogue[i].offset = 0.0f;
        catalogue[i].updated_at = parameter_never_updated;
        catalogue[i].current_value = 0.0f;
    }
    return catalogue;
}

bool parameter_is_stale(const parameter_entry& entry, double now)
{
    const double age = now - entry.updated_at;
    return age > parameter_fresh_seconds;
}

float parameter_shown_value(const parameter_entry& entry)
{
    const float scaled = entry.scale * entry.current_value;
    return scaled + entry.offset;
}

void mark_all_parameters_stale(parameter_catalogue& catalogue, double now)
{
    for (parameter_entry& entry : catalogue)
        entry.updated_at = now - 2.0 * parameter_fresh_seconds;
}
