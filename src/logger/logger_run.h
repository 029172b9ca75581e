// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/clocks.h"
#include "comm/meter_replies.h"
#include "comm/parameter_catalogue.h"
#include "logs/csv_log.h"
#include "logs/csv_log_file.h"
#include "logger/logger_config.h"
#include "logger/message_publisher.h"
#include "logger/metrics_text.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// What happens with each round of each meter: the CSV line when the interval
// has passed, the JSON reading and the meter's status on MQTT, one journal
// line for each change a person should know about.
class logger_run final : public QObject {
    Q_OBJECT
public:
    // later: syncs the CSV files once a second; nothing: each line is synced.
    logger_run(const logger_config& config, const monotonic_clock& monotonic, const local_clock& local,
               message_publisher* publisher, QString topic_prefix, deferred_sync* later = nullptr,
               QObject* parent = nullptr);
    ~logger_run() override;

    // Only a round that is over counts: values told as they arrive are for the window.
    void on_reading(int meter, const poll_reading& reading);
    void on_round_unanswered(int meter);
    // The serial port closed or could not open (failing), or opened again.
    // Its meters are offline at once; each is online again at its first reply.
    void on_serial_port_failed(bool failing);
    // A clean stop: every meter's status goes offline (retained), so that
    // none still says online while nobody reads it.
    void on_stopping();
    // With a publisher, the readings of one pass of the event loop (the
    // replies of a batch of meters) go out together when it ends: into the
    // queue with one write, then their CSV lines. This does it now.
    void write_waiting();

    QString values_topic(int meter) const;
    QString status_topic(int meter) const;
    QString clock_topic(int meter) const;

    int meter_count() const { return static_cast<int>(meters_.size()); }
    int answering_count() const;
    // What the meter's status topic says (the HTTP side shows the same).
    meter_condition condition(int meter) const;
    QString topic_level(int meter) const { return meters_.at(static_cast<std::size_t>(meter)).level; }
    // The payload of the meter's last reading as it went to MQTT; empty
    // before one, and without MQTT.
    QByteArray published_reading(int meter) const { return meters_.at(static_cast<std::size_t>(meter)).published; }

    // What is known of a meter now, for every output that tells it (status
    // topics, metrics, the service's status line).
    enum class meter_state { unknown, answering, not_answering, port_closed };
    Q_ENUM(meter_state)
    meter_state state_of(int meter) const;

signals:
    // A meter began or stopped answering.
    void answering_changed(int meters, int answering);
    void meter_state_changed(int meter, logger_run::meter_state state);

private:
    using meter_status = meter_state;
    struct meter_log {
        logged_meter meter;
        std::unique_ptr<csv_log_appender> csv; // none: the description cannot name a file
        QString level;                         // MQTT topic level
        QString values_topic;
        QString backlog_topic;
        double next_line_due = 0;
        int unanswered_in_a_row = 0;
        meter_status status = meter_status::unknown;
        QString csv_failure; // the last reported write failure, empty when writing works
        QByteArray published; // the last reading's payload, shared with the API
    };

    void write_csv_line(meter_log& m, const QString& line);
    void set_status(meter_log& m, meter_status status);

    const monotonic_clock& monotonic_;
    const local_clock& local_;
    message_publisher* publisher_;
    QString prefix_;
    double interval_;
    csv_separators separators_;
    std::vector<meter_log> meters_;
    // Readings made in this pass, waiting for write_waiting(); a line for
    // those whose interval has passed.
    std::vector<reading_message> readings_waiting_;
    std::vector<std::pair<std::size_t, QString>> lines_waiting_; // meter, line
    QTimer write_waiting_{this};
};
