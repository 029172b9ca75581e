// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/clocks.h"
#include "logger/logger_config.h"
#include "logger/metrics_text.h"

#include <QObject>

#include <vector>

// Collects, from the rounds, what the metrics page shows of each meter.
class logger_metrics final : public QObject {
    Q_OBJECT
public:
    logger_metrics(const logger_config& config, const local_clock& local, QObject* parent = nullptr);

    void on_round_completed(int meter, const parameter_catalogue& values, double finished_at);
    void on_request_done(int meter, bool answered);

    const std::vector<meter_metrics>& meters() const { return meters_; }

private:
    const local_clock& local_;
    std::vector<meter_metrics> meters_;
};
