// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every caption the report shows, as the program writes it: the msgid a
// translation file gives it by. Shown through the translation.
#include <QStringList>

namespace report_caption {
// Holds the report's texts as constants that serve both as the English wording and as the key a
// translation is found by. Changing a single character therefore makes a new key, and translations
// made for the old one no longer match. The numbered places are filled in after translation, so a
// translation may reorder them but has to keep each one. The file has to stay UTF-8, as the texts
// are decoded that way.
inline constexpr char menu_entry[] = "Report…";
inline constexpr char dialog_title[] = "Report";
inline constexpr char nominal_voltage[] = "Nominal voltage, phase to neutral (V):";
inline constexpr char nominal_frequency[] = "Nominal frequency (Hz):";
inline constexpr char title[] = "Supply report: %1";
// The two pieces are joined into one literal and so form one key; the space after "an" belongs to
// it.
inline constexpr char statement[] =
    "These figures were made by this program from the readings it logged at its interval, not by an "
    "instrument measuring to a power-quality standard: they are an indication, not a certificate.";
inline constexpr char period[] = "Period: %1 to %2";
inline constexpr char lines[] = "Lines: %1, log interval: %2 s";
inline constexpr char gaps[] = "Gaps longer than two intervals: %1, together %2";
// Only a percent sign followed by a digit is a place to fill, so the last one is printed as it
// stands.
inline constexpr char missing[] = "Values missing (not read in time): %1 %";
inline constexpr char energy[] = "Energy used";
inline constexpr char real_energy[] = "Real energy (KWh)";
inline constexpr char reactive_energy[] = "Reactive energy (KVARh)";
inline constexpr char apparent_energy[] = "Apparent energy (KVAh)";
inline constexpr char total[] = "Total";
inline constexpr char went_back[] = "%1: the counter went back (reset or replaced meter); %2 parts summed";
inline constexpr char per_day[] = "Energy used per day (totals)";
inline constexpr char per_week[] = "Energy used per week (totals)";
inline constexpr char day[] = "Day";
inline constexpr char week_of[] = "Week of %1";
inline constexpr char demand[] = "Peak demand: mean total active power over 15-minute windows";
// At a log interval of 10 s a 15-minute window has 90 lines, so by this wording it counts from 60
// lines on.
inline constexpr char demand_windows[] = "Windows counted (two thirds of their lines there): %1 of %2";
inline constexpr char demand_row[] = "%1. %2 KW from %3, mean power factor %4";
inline constexpr char phase_voltages[] = "Phase voltages against %1 V";
inline constexpr char line_voltages[] = "Line voltages against %1 V";
inline constexpr char voltage_span[] = "%1: least %2 V, greatest %3 V, mean %4 V";
// Against 230 V, N1 is about means outside 207 to 253 V and N2 about means outside 195.5 to 253 V.
// A mean of 200 V thus belongs to N1 but not to N2, and whatever is in N2 is in N1 as well.
inline constexpr char voltage_counts[] = "%1: 10-minute means N = %2, N1 = %3 (outside ±10 %), N2 = %4 (outside +10 % / −15 %)";
inline constexpr char worst_mean[] = "%1: the worst 10-minute mean %2 V from %3";
inline constexpr char other_weeks[] = "The other weeks: within the limits";
inline constexpr char unbalance[] = "Voltage unbalance (10-minute means, limit 2 %)";
inline constexpr char unbalance_figures[] = "N = %1, greatest %2 % from %3, 95th percentile %4 %";
inline constexpr char unbalance_within[] = "within the 2 % limit for 95 % of 10-minute means";
inline constexpr char unbalance_fails[] = "fails the 2 % limit for 95 % of 10-minute means";
inline constexpr char frequency[] = "Frequency against %1 Hz";
inline constexpr char frequency_span[] = "least %1 Hz, greatest %2 Hz";
// With 50 Hz nominal this band runs from 49.5 to 50.5 Hz, and the wide one below from 47 to 52 Hz.
inline constexpr char frequency_narrow[] = "within ±1 %: %1 % of readings (limit 99.5 %)";
inline constexpr char frequency_wide[] = "within +4 % / −6 %: %1 % of readings (limit 100 %)";
inline constexpr char no_readings[] = "no readings";
inline constexpr char voltage_graph[] = "Phase voltages with the ±10 % band";
inline constexpr char power_graph[] = "Total active power and the 15-minute demand";
inline constexpr char demand_curve[] = "15-minute demand";
inline constexpr char band_high[] = "+10 %";
// Written with the true minus sign, not a hyphen; a translation's key has to use the same
// character.
inline constexpr char band_low[] = "−10 %";
} // namespace report_caption

// All of them, and the verdicts' texts: what a translation template lists.
QStringList report_caption_texts();
