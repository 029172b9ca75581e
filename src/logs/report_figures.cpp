// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/report_figures.h"

#include "logs/log_quantities.h"

#include <QDateTime>

#include <cmath>

namespace {

// Computes the figures of a report from a log and flattens them into text rows and a CSV table.
// report_figures_of gathers the results of the separate calculations into one struct, figure_rows
// turns that struct into rows in a fixed order, and figure_table_csv puts the rows of several
// files under one header. Figures with nothing behind them are mostly left out as rows, while the
// counts that tell why are still written. log_lines_between cuts a log down to a period
// beforehand, so the same calculations serve a part of a log.
const std::array<QString, 4> phase_names = {QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3"),
                                            QStringLiteral("total")};
const std::array<QString, 3> line_names = {QStringLiteral("L12"), QStringLiteral("L23"), QStringLiteral("L31")};
const std::array<const char*, energy_counter_kinds> energy_kinds = {"real", "reactive", "apparent"};

// Ten significant digits with a point, whatever the user's locale, so programs can read the table.
// Trailing zeros go, and very large values turn to exponent form: 230.0 gives 230, and 12345678901
// gives 1.23456789e+10.
QString number(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("???");
    return QString::number(value, 'g', 10);
}

QString count(std::size_t value)
{
    return QString::number(qulonglong(value));
}

// Days are counted from 1970-01-01, which is day 0. The first ten characters of the full time text
// are the date.
QString day_text(std::int64_t day)
{
    return report_time_text(double(day) * seconds_per_day).left(10);
}

// A quote inside the text is doubled before the whole is wrapped: a"b becomes "a""b". Text with
// neither comma nor quote passes unchanged.
QString csv_field(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Serves both phase and line voltages; kind starts each figure's name, which keeps the two sets
// apart in the table. The names must be in the order of the three columns the figures were made
// from.
void add_voltage_rows(std::vector<figure_row>& rows, const QString& kind, const voltage_figures& voltages,
                      const std::array<QString, 3>& names)
{
    const QString unit = QStringLiteral("Volt");
    for (std::size_t p = 0; p < 3; ++p) {
        const reading_span& span = voltages.readings[p];
        // Without readings, least, greatest and mean would be mere defaults, so their rows are
        // left out. The window counts below are written even when they are 0.
        if (span.readings > 0) {
            rows.push_back({kind + QStringLiteral("_min"), names[p], number(span.least), unit});
            rows.push_back({kind + QStringLiteral("_max"), names[p], number(span.greatest), unit});
            rows.push_back({kind + QStringLiteral("_mean"), names[p], number(span.mean), unit});
        }
        const limit_count& c = voltages.whole[p];
        rows.push_back({kind + QStringLiteral("_10min_n"), names[p], count(c.n), {}});
        rows.push_back({kind + QStringLiteral("_10min_n1"), names[p], count(c.n1), {}});
        rows.push_back({kind + QStringLiteral("_10min_n2"), names[p], count(c.n2), {}});
        rows.push_back({kind + QStringLiteral("_10min_outside"), names[p], number(c.share_outside()), QStringLiteral("%")});
        rows.push_back({kind + QStringLiteral("_within_limits"), names[p], c.passes() ? QStringLiteral("1") : QStringLiteral("0"), {}});
    }
    rows.push_back({kind + QStringLiteral("_nominal"), {}, number(voltages.nominal), unit});
    // The list is empty when the windows fall into a single week, as voltage_figures_of fills it
    // only for two or more. The week's first day is part of the figure's name, which makes the
    // names unique.
    for (const voltage_week& week : voltages.weeks) {
        const QString prefix = kind + QStringLiteral("_week_") + day_text(week.first_day);
        for (std::size_t p = 0; p < 3; ++p) {
            rows.push_back({prefix + QStringLiteral("_n"), names[p], count(week.phases[p].n), {}});
            rows.push_back({prefix + QStringLiteral("_n1"), names[p], count(week.phases[p].n1), {}});
            rows.push_back({prefix + QStringLiteral("_n2"), names[p], count(week.phases[p].n2), {}});
        }
    }
}

} // namespace

// The coverage has to come first: the line interval it finds is needed by the demand, voltage and
// unbalance calculations.
report_figures report_figures_of(const log_data& data, const report_nominal& nominal)
{
    report_figures figures;
    figures.name = data.name;
    figures.nominal = nominal;
    figures.coverage = coverage_of(data);
    const double interval = figures.coverage.interval;
    figures.energy = energy_figures_of(data);
    figures.demand = peak_demand_of(data, interval);
    figures.phase_voltages = voltage_figures_of(data, phase_voltage_first_column, nominal.voltage, interval);
    // Voltage between two phases is sqrt(3) times that to neutral: a nominal 230 V makes about
    // 398.4 V here.
    figures.line_voltages =
        voltage_figures_of(data, line_voltage_first_column, std::sqrt(3.0) * nominal.voltage, interval);
    figures.unbalance = unbalance_figures_of(data, interval);
    figures.frequency = frequency_figures_of(data, nominal.frequency);
    return figures;
}

// Goes through every line rather than searching, since the clock may go back and lines of the
// period can lie in several places. The kept lines stay in the file's order.
log_data log_lines_between(const log_data& data, double from, double to)
{
    log_data part;
    part.name = data.name;
    part.date_separator = data.date_separator;
    part.time_separator = data.time_separator;
    part.held = data.held;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const double t = data.times[i];
        if (t < from || t > to)
            continue;
        // A segment starts at the first kept line and wherever time falls below the kept line
        // before it: times 0, 10, 5 give starts 0 and 2. Searches by time within a segment rely on
        // this.
        if (part.times.empty() || t < part.times.back())
            part.segment_starts.push_back(part.times.size());
        part.times.push_back(t);
        // Columns not held stay empty; the held ones grow together with the times, so one index
        // fits them all.
        for (std::size_t c = 0; c < parameter_count; ++c)
            if (data.held[c])
                part.values[c].push_back(data.values[c][i]);
    }
    part.counts.lines = part.times.size();
    // Gaps are worked out anew from the finished lines, as positions in the original do not fit
    // the part.
    mark_log_gaps(part);
    return part;
}

QString report_time_text(double t)
{
    // Rounding down, not towards zero, keeps times before 1970 in their own second: -0.5 is
    // 23:59:59 of the day before. With UTC the text does not depend on the computer's time zone.
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(t)), Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The row names are what programs reading the table look for, so renaming one changes the output
// format. Shares kept as fractions are multiplied by 100 where the unit is %.
std::vector<figure_row> figure_rows(const report_figures& figures)
{
    std::vector<figure_row> rows;
    const log_coverage& c = figures.coverage;
    if (c.lines > 0) {
        rows.push_back({QStringLiteral("period_start"), {}, report_time_text(c.first_time), {}});
        rows.push_back({QStringLiteral("period_end"), {}, report_time_text(c.last_time), {}});
    }
    rows.push_back({QStringLiteral("lines"), {}, count(c.lines), {}});
    rows.push_back({QStringLiteral("interval"), {}, number(c.interval), QStringLiteral("s")});
    rows.push_back({QStringLiteral("gaps"), {}, count(c.gaps), {}});
    rows.push_back({QStringLiteral("gap_time"), {}, number(c.gap_seconds), QStringLiteral("s")});
    rows.push_back({QStringLiteral("missing_values"), {}, number(100 * c.missing_share), QStringLiteral("%")});

    for (std::size_t kind = 0; kind < energy_counter_kinds; ++kind) {
        const QString figure = QStringLiteral("energy_%1").arg(QLatin1String(energy_kinds[kind]));
        const QString unit = log_quantity_unit(energy_column(kind, 0));
        for (std::size_t p = 0; p < 4; ++p) {
            const energy_used_result& used = figures.energy.counters[kind][p];
            // A counter without a known result gets no row, which differs from a row saying 0.
            if (!used.known())
                continue;
            rows.push_back({figure, phase_names[p], number(used.used), unit});
            // The number of parts is told only when the counter went back, as the sum is then made
            // up of several stretches.
            if (used.went_back)
                rows.push_back({figure + QStringLiteral("_parts"), phase_names[p], count(used.parts), {}});
        }
        // Days are given for the total only, not for each phase.
        for (const energy_day& day : figures.energy.days)
            if (day.totals[kind].known())
                rows.push_back({figure + QStringLiteral("_day_") + day_text(day.day), phase_names[total_phase],
                                number(day.totals[kind].used), unit});
    }

    const QString power_unit = log_quantity_unit(active_power_total_column);
    rows.push_back({QStringLiteral("demand_windows"), {}, count(figures.demand.valid_windows), {}});
    for (std::size_t k = 0; k < figures.demand.highest.size(); ++k) {
        const demand_window& w = figures.demand.highest[k];
        // Ranks in the names start at 1, so index 0 becomes peak_demand_1.
        const QString figure = QStringLiteral("peak_demand_%1").arg(k + 1);
        rows.push_back({figure, phase_names[total_phase], number(w.mean_power), power_unit});
        rows.push_back({figure + QStringLiteral("_start"), {}, report_time_text(w.start), {}});
        rows.push_back({figure + QStringLiteral("_power_factor"), phase_names[total_phase], number(w.mean_power_factor), {}});
    }

    add_voltage_rows(rows, QStringLiteral("voltage"), figures.phase_voltages,
                     {phase_names[0], phase_names[1], phase_names[2]});
    add_voltage_rows(rows, QStringLiteral("line_voltage"), figures.line_voltages, line_names);

    const unbalance_figures& u = figures.unbalance;
    rows.push_back({QStringLiteral("unbalance_10min_n"), {}, count(u.n), {}});
    // Without a valid window only the count of 0 is written, since a greatest value of 0 % would
    // read as perfect balance.
    if (u.n > 0) {
        rows.push_back({QStringLiteral("unbalance_max"), {}, number(u.greatest), QStringLiteral("%")});
        rows.push_back({QStringLiteral("unbalance_p95"), {}, number(u.percentile_95), QStringLiteral("%")});
    }

    const frequency_figures& f = figures.frequency;
    const QString hertz = QStringLiteral("Hz");
    rows.push_back({QStringLiteral("frequency_nominal"), {}, number(f.nominal), hertz});
    rows.push_back({QStringLiteral("frequency_readings"), {}, count(f.readings), {}});
    if (f.readings > 0) {
        rows.push_back({QStringLiteral("frequency_min"), {}, number(f.least), hertz});
        rows.push_back({QStringLiteral("frequency_max"), {}, number(f.greatest), hertz});
        rows.push_back({QStringLiteral("frequency_within_1pct"), {}, number(100 * f.share_within_1), QStringLiteral("%")});
        rows.push_back({QStringLiteral("frequency_within_4_6pct"), {}, number(100 * f.share_within_4_6), QStringLiteral("%")});
    }
    return rows;
}

QByteArray figure_table_csv(const std::vector<std::pair<QString, report_figures>>& files)
{
    const QString separator = QStringLiteral(", ");
    QString text = QStringLiteral("file, figure, phase, value, unit\r\n");
    // Only the file name and the value are quoted where needed; figure and phase names are built
    // from plain texts holding neither comma nor quote.
    for (const auto& [file, figures] : files)
        for (const figure_row& row : figure_rows(figures))
            text += QStringList{csv_field(file), row.figure, row.phase, csv_field(row.value), row.unit}.join(separator) +
                    QStringLiteral("\r\n");
    return text.toUtf8();
}
