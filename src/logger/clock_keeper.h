// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/clocks.h"
#include "logs/csv_log.h"
#include "logger/logger_config.h"
#include "logger/message_publisher.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTime>
#include <QTimer>

#include <optional>
#include <set>
#include <vector>

struct clock_check_outcome;

// The first moment after `now` whose local time of day is `at` (today or
// tomorrow). A time that a change to summer time skips counts an hour later.
QDateTime next_daily_moment(const QDateTime& now, QTime at);

// Keeps the meters' clocks right: asks for a check of every meter's clock at
// start and every day at a local time, and tells what each check found: a
// line of clocks.csv beside the CSV logs, JSON on the meter's clock topic
// (with MQTT) and a journal line. The checks themselves are the engine's.
class clock_keeper final : public QObject {
    Q_OBJECT
public:
    struct schedule {
        std::optional<QTime> daily_at;
        bool at_start = false;
        double tolerance_seconds = 2;
    };
    // clock_topics: each meter's, in list order (ignored without a publisher).
    clock_keeper(const logger_config& config, const schedule& when, const local_clock& local,
                 message_publisher* publisher, std::vector<QString> clock_topics, QObject* parent = nullptr);

    // The meters are being read: the first checks now or at the daily time.
    void start();
    void on_clock_checked(int meter, const clock_check_outcome& outcome);

    QString log_path() const { return log_path_; }
    std::optional<QDateTime> next_check() const { return next_; }
    // The timer's work; tests call it with the local clock set by hand.
    void timer_tick();

signals:
    // Check every meter's clock, setting those more than tolerance_seconds off.
    void checks_due(double tolerance_seconds);

private:
    void arm();
    // A round of checks begins.
    void checks_begin();

    std::vector<logged_meter> meters_;
    schedule when_;
    const local_clock& local_;
    message_publisher* publisher_;
    std::vector<QString> topics_;
    QString log_path_; // empty: a meter's own log has the name
    csv_separators separators_;
    QString write_failure_; // the last one told
    std::optional<QDateTime> next_;
    QTimer timer_;
    // The clocks told in this round of checks: the two channels of a meter
    // share one clock, and it gets one journal and clocks.csv line.
    std::set<QString> clocks_told_;
};
