// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plausible, slowly moving readings of one measuring channel, as a pure
// function of the model time: the same seed and time always give the same
// 40 values. Units are those the meter delivers (V, A, W, VAR, VA, Hz, Wh,
// VARh, VAh).

#include <QtGlobal>

#include <array>
#include <optional>

inline constexpr int sim_quantity_count = 40;

// The meter's number for each quantity, in the reader's index order.
inline constexpr std::array<int, sim_quantity_count> sim_request_codes = {
    1,  2,  3,  4,  5,  6,  7,  8,  9,              // voltages, line voltages, currents
    10, 11, 12, 13,                                 // active power L1..L3, total
    18, 19, 20, 21,                                 // reactive power
    14, 15, 16, 17,                                 // apparent power
    22, 23, 24, 25,                                 // power factor
    26, 27, 28,                                     // frequency
    60, 61, 62, 40, 63, 64, 65, 41, 66, 67, 68, 42, // energies: phases, then total
};

// Index 0..39 of a request code, or nothing for a code the meter does not know.
std::optional<int> sim_quantity_index(int request_code);

using sim_values = std::array<double, sim_quantity_count>;

class sim_value_model
{
public:
    // `low_load` gives a channel with clearly smaller currents (the second
    // channel of the two-channel meter).
    explicit sim_value_model(quint64 seed, bool low_load = false);

    // `t` in seconds since 1970 (UTC).
    sim_values values_at(double t) const;

private:
    struct phase_profile
    {
        double voltage_swing, voltage_phase;
        double current_base, current_swing, current_omega, current_phase;
        double pf_mean, pf_omega, pf_phase;
        double energy_start_wh;
    };

    double noise(int channel, double t) const;

    quint64 seed_;
    std::array<phase_profile, 3> phases_{};
    double frequency_phase_ = 0;
};
