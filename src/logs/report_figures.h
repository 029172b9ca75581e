// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Everything a report says about one log, computed from its lines alone,
// and the same figures as rows of a table for machine use.
#include "logs/energy_figures.h"
#include "logs/log_coverage.h"
#include "logs/log_data.h"
#include "logs/supply_quality.h"

#include <QString>

#include <vector>

// What a nominal value may be: any mains there is, and no zero to divide by.
inline constexpr double most_nominal_voltage = 100000;
inline constexpr double most_nominal_frequency = 1000;

struct report_nominal {
    double voltage = default_nominal_voltage;     // phase to neutral, V
    double frequency = default_nominal_frequency; // Hz
};

struct report_figures {
    QString name;
    report_nominal nominal;
    log_coverage coverage;
    energy_figures energy;
    peak_demand demand;
    voltage_figures phase_voltages;
    voltage_figures line_voltages; // against sqrt(3) x nominal
    unbalance_figures unbalance;
    frequency_figures frequency;
};

report_figures report_figures_of(const log_data& data, const report_nominal& nominal);

// The lines of `data` from `from` to `to` (both included), as a log of their own.
log_data log_lines_between(const log_data& data, double from, double to);

// A log time as the table writes it: "2027-01-04 13:05:00".
QString report_time_text(double t);

struct figure_row {
    QString figure;
    QString phase;
    QString value;
    QString unit;
};

// One row per figure: the figure's name, the phase ("L1", "L12", "total" or
// empty), the value with a point as decimal separator, the unit.
std::vector<figure_row> figure_rows(const report_figures& figures);

// The table of every file: the header "file, figure, phase, value, unit",
// then a row per file and figure, fields as the program's logs separate them,
// a field holding a comma or a quote in quotes. Lines end with CR LF.
QByteArray figure_table_csv(const std::vector<std::pair<QString, report_figures>>& files);
