// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/clocks.h"
#include "comm/link_status.h"
#include "comm/meter_clock_check.h"
#include "comm/meter_replies.h"
#include "logger/logger_config.h"
#include "logger/metrics_text.h"

#include <QObject>

#include <optional>
#include <vector>

// Collects, from the engine's signals, what the HTTP side shows of each
// meter and of the serial port.
class logger_metrics final : public QObject {
    Q_OBJECT
public:
    // levels: each meter's MQTT topic level, in list order; port_device:
    // the serial port's device, as the engine's link status names it.
    logger_metrics(const logger_config& config, const std::vector<QString>& levels, const QString& port_device,
                   const local_clock& local, QObject* parent = nullptr);

    // Only a round that is over counts.
    void on_reading(int meter, const poll_reading& reading);
    void on_request_done(int meter, bool answered);
    void on_clock_checked(int meter, const clock_check_outcome& outcome);
    void on_link_status(const link_status& status);

    const std::vector<meter_metrics>& meters() const { return meters_; }
    // None when no meter is on the serial bus; open once a request went out
    // on it and while it stays so.
    const std::optional<port_metrics>& port() const { return port_; }

private:
    const local_clock& local_;
    std::vector<meter_metrics> meters_;
    std::optional<port_metrics> port_;
};
