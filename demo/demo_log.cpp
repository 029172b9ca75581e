// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo_log.h"

#include "comm/parameter_catalogue.h"
#include "logs/csv_log.h"
#include "sim_value_model.h"

#include <QFile>

#include <algorithm>

// Turns a seed, a start time and a line count into a CSV file. Index k stands for the moment start
// + k * interval; the model gives the values of that moment, and one reused catalogue carries them
// to csv_data_line(). The text gathers in a block that is written out once it passes 4 MiB, and
// the rest follows at the end.
bool write_simulated_log(const QString& path, const simulated_log& log)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const sim_value_model model(log.seed, log.low_load);
    parameter_catalogue catalogue = init_parameter_catalogue();
    QByteArray block = csv_log_header().toLatin1() + "\r\n";
    for (qint64 k = 0; k < log.lines; ++k) {
        const bool left_out = std::any_of(log.left_out.begin(), log.left_out.end(),
                                          [k](const auto& run) { return k >= run.first && k < run.second; });
        if (left_out)
            continue;
        const QDateTime when = log.start.addSecs(k * log.interval_seconds);
        const sim_values values = model.values_at(double(when.toSecsSinceEpoch()));
        for (std::size_t i = 0; i < catalogue.size(); ++i) {
            catalogue[i].current_value = float(values[i]);
            catalogue[i].updated_at = 0;
        }
        block += csv_data_line(catalogue, 0, when, {}).toLatin1() + "\r\n";
        if (block.size() > (1 << 22)) {
            if (out.write(block) != block.size())
                return false;
            block.clear();
        }
    }
    // QFile buffers, so a failed disk write may show only at the flush.
    return out.write(block) == block.size() && out.flush();
}
