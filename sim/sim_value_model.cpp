// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_value_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

quint64 mix(quint64 x)
{
    // splitmix64 finaliser: cheap, stateless, well spread.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

double unit(quint64 x) // [0, 1)
{
    // The shift keeps the top 53 bits, as many as a double holds exactly, so the largest result is
    // 1 - 2^-53 and never rounds up to 1.
    return static_cast<double>(mix(x) >> 11) * 0x1.0p-53;
}

constexpr double two_pi = 2.0 * std::numbers::pi;
constexpr double nominal_voltage = 230.0;
// Energies count from the start of 2024 on, so that counters stay in a
// range a real meter shows after a few years of service.
constexpr double energy_epoch = 1704067200.0;

} // namespace

std::optional<int> sim_quantity_index(int request_code)
{
    // The position in the table is the index into sim_values, and it does not follow the numbers:
    // code 14 is at index 17, after codes 18 to 21.
    const auto* found = std::find(sim_request_codes.begin(), sim_request_codes.end(), request_code);
    if (found == sim_request_codes.end())
        return std::nullopt;
    return static_cast<int>(found - sim_request_codes.begin());
}

sim_value_model::sim_value_model(quint64 seed, bool low_load) : seed_(mix(seed))
{
    quint64 draw = seed_;
    // Every call takes the next number of one sequence, so the order of the assignments below
    // matters: a draw added or moved changes all later readings for the same seed. Both load kinds
    // use the same number of draws.
    const auto next = [&draw] { return unit(++draw); };
    for (phase_profile& p : phases_) {
        p.voltage_swing = 2.0 + 2.0 * next();
        p.voltage_phase = two_pi * next();
        // Channel A between about 5 and 37 A, the low-load channel 1.5 to 9 A.
        p.current_base = low_load ? 4.0 + 2.0 * next() : 18.0 + 6.0 * next();
        // The swing has to stay below the base, or the current could turn negative and the
        // energies could fall. The closest cases are 18 A against 12 A, and 4 A against 2.5 A.
        p.current_swing = low_load ? 1.5 + 1.0 * next() : 8.0 + 4.0 * next();
        // One swing takes 300 to 900 seconds.
        p.current_omega = two_pi / (300.0 + 600.0 * next());
        p.current_phase = two_pi * next();
        p.pf_mean = 0.88 + 0.04 * next();
        p.pf_omega = two_pi / (200.0 + 400.0 * next());
        p.pf_phase = two_pi * next();
        p.energy_start_wh = 1.0e6 + 4.0e6 * next();
    }
    frequency_phase_ = two_pi * next();
}

double sim_value_model::noise(int channel, double t) const
{
    // Steps once a second; in [-1, 1).
    const auto second = static_cast<qint64>(std::floor(t));
    // The factor 64 leaves room for channels 0 to 63 within each second; values_at() uses 0 to 11.
    // Second 10, channel 3 gives 643, which no other pair in that range shares.
    return 2.0 * unit(seed_ ^ mix(static_cast<quint64>(second) * 64u + static_cast<quint64>(channel))) - 1.0;
}

sim_values sim_value_model::values_at(double t) const
{
    sim_values v{};
    std::array<double, 3> voltage{}, current{}, pf{};
    for (int i = 0; i < 3; ++i) {
        const phase_profile& p = phases_[static_cast<std::size_t>(i)];
        voltage[static_cast<std::size_t>(i)] =
            nominal_voltage + p.voltage_swing * std::sin(two_pi * t / 600.0 + p.voltage_phase) + 0.5 * noise(i, t);
        current[static_cast<std::size_t>(i)] = p.current_base + p.current_swing * std::sin(p.current_omega * t + p.current_phase)
            + 0.03 * p.current_base * noise(3 + i, t);
        // The mean of 0.88 to 0.92 moves by at most 0.06 in all, so readings run from about 0.82
        // to 0.98, inside the limits.
        pf[static_cast<std::size_t>(i)] =
            std::clamp(p.pf_mean + 0.05 * std::sin(p.pf_omega * t + p.pf_phase) + 0.01 * noise(6 + i, t), 0.80, 0.99);
    }

    // Phases 120 degrees apart: |Va - Vb| = sqrt(Va^2 + Vb^2 + Va*Vb).
    const auto line = [&](int a, int b) {
        const double va = voltage[static_cast<std::size_t>(a)], vb = voltage[static_cast<std::size_t>(b)];
        // The product is added because the cosine of 120 degrees is -1/2: two phases at 230 V give
        // 230 * sqrt(3), about 398.4 V.
        return std::sqrt(va * va + vb * vb + va * vb);
    };
    const double grid_frequency = 50.0 + 0.04 * std::sin(two_pi * t / 120.0 + frequency_phase_);

    double p_total = 0, q_total = 0, s_total = 0;
    for (int i = 0; i < 3; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double s = voltage[k] * current[k];
        const double p = s * pf[k];
        // For 230 V, 20 A and a power factor of 0.9: s is 4600 VA, p 4140 W and q about 2005 VAR.
        const double q = std::sqrt(std::max(0.0, s * s - p * p));
        // These offsets must follow the order of sim_request_codes, or a reading goes out under
        // another quantity's code.
        v[k] = voltage[k];
        v[6 + k] = current[k];
        v[9 + k] = p;
        v[13 + k] = q;
        v[17 + k] = s;
        v[21 + k] = pf[k];
        v[25 + k] = grid_frequency + 0.005 * noise(9 + i, t);
        p_total += p;
        q_total += q;
        s_total += s;
    }
    v[3] = line(0, 1);
    v[4] = line(1, 2);
    v[5] = line(0, 2);
    v[12] = p_total;
    v[16] = q_total;
    v[20] = s_total;
    // Weighted by each phase's apparent power, not the plain mean of the three factors.
    v[24] = s_total > 0 ? p_total / s_total : 1.0;

    // Energies integrate the smooth part of the load, so they only grow:
    // the base current exceeds its swing.
    const double elapsed = std::max(0.0, t - energy_epoch);
    double ep_total = 0, eq_total = 0, es_total = 0;
    for (int i = 0; i < 3; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const phase_profile& p = phases_[k];
        // Integral of the smooth current from the epoch to t (ampere seconds).
        const double t_end = energy_epoch + elapsed;
        // Before the epoch elapsed is 0 and both cosines are equal, so this is 0 and the counters
        // show their starting values.
        const double amp_seconds = p.current_base * elapsed
            - p.current_swing / p.current_omega
                * (std::cos(p.current_omega * t_end + p.current_phase)
                   - std::cos(p.current_omega * energy_epoch + p.current_phase));
        // Dividing by pf_mean makes the real energy begin at energy_start_wh. A steady 20 A for an
        // hour is 72000 ampere seconds and adds 4600 VAh. Nominal voltage and mean power factor
        // are used, so the counters follow the momentary power only roughly.
        const double apparent_wh = p.energy_start_wh / p.pf_mean + nominal_voltage * amp_seconds / 3600.0;
        const double real_wh = apparent_wh * p.pf_mean;
        const double reactive_wh = apparent_wh * std::sqrt(1.0 - p.pf_mean * p.pf_mean);
        v[28 + k] = real_wh;     // codes 60..62
        v[32 + k] = reactive_wh; // codes 63..65
        v[36 + k] = apparent_wh; // codes 66..68
        ep_total += real_wh;
        eq_total += reactive_wh;
        es_total += apparent_wh;
    }
    v[31] = ep_total;
    v[35] = eq_total;
    v[39] = es_total;
    return v;
}
