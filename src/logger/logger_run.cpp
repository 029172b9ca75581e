// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/logger_run.h"

#include "logs/csv_log_file.h"
#include "logger/journal.h"
#include "logger/mqtt_topics.h"
#include "logger/reading_json.h"
#include "logger/round_rules.h"

#include <QLocale>

#include <algorithm>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

// CSV files kept open between lines; the meters after these open and close
// theirs for every line. Kept open, a file takes a descriptor above 1023
// (the MQTT library watches its socket with select(), which cannot see
// those); with a limit that leaves no room there, 200 at most, so that
// sockets still find low numbers.
std::size_t csv_files_kept_open(std::size_t meters)
{
    constexpr std::size_t low_numbers_kept_open = 200;
#ifdef Q_OS_UNIX
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0
        && (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= 1024 + meters + 64))
        return meters;
#endif
    return std::min(meters, low_numbers_kept_open);
}

} // namespace

logger_run::logger_run(const logger_config& config, const monotonic_clock& monotonic, const local_clock& local,
                       message_publisher* publisher, QString topic_prefix, deferred_sync* later, QObject* parent)
    : QObject(parent)
    , monotonic_(monotonic)
    , local_(local)
    , publisher_(publisher)
    , prefix_(std::move(topic_prefix))
    , interval_(config.interval_seconds)
    , separators_(csv_separators_of(QLocale()))
{
    std::vector<topic_meter> names;
    for (const logged_meter& m : config.meters)
        names.push_back({m.entry.Desc, m.entry.IDP});
    const std::vector<QString> levels = meter_topic_levels(names);
    const double start = monotonic_.seconds();
    const std::size_t kept_open = csv_files_kept_open(config.meters.size());
    for (std::size_t i = 0; i < config.meters.size(); ++i) {
        meter_log m;
        m.meter = config.meters[i];
        if (const std::optional<QString> path = csv_log_file_path(config.log_directory, m.meter.entry.Desc))
            m.csv = std::make_unique<csv_log_appender>(*path, i < kept_open, later);
        else
            log_event(log_priority::warning,
                      QStringLiteral("no CSV file for meter \"%1\" at %2: its description %3; change it in the "
                                     "window's meter list. The meter is still read%4; the others are logged as usual")
                          .arg(m.meter.entry.Desc, m.meter.entry.IDP, csv_file_name_refusal(m.meter.entry.Desc),
                               publisher_ ? QStringLiteral(" and published") : QString()));
        m.level = levels[i];
        m.values_topic = meter_values_topic(prefix_, m.level);
        m.backlog_topic = meter_backlog_topic(prefix_, m.level);
        m.next_line_due = start;
        meters_.push_back(std::move(m));
    }
    write_waiting_.setSingleShot(true);
    write_waiting_.setInterval(0); // once this pass of the event loop is done
    connect(&write_waiting_, &QTimer::timeout, this, &logger_run::write_waiting);
}

logger_run::~logger_run()
{
    write_waiting();
}

QString logger_run::values_topic(int meter) const
{
    return meters_.at(static_cast<std::size_t>(meter)).values_topic;
}

QString logger_run::status_topic(int meter) const
{
    return meter_status_topic(prefix_, meters_.at(static_cast<std::size_t>(meter)).level);
}

QString logger_run::clock_topic(int meter) const
{
    return meter_clock_topic(prefix_, meters_.at(static_cast<std::size_t>(meter)).level);
}

void logger_run::on_reading(int meter, const poll_reading& reading)
{
    if (!reading.round_ended_at || meter < 0 || static_cast<std::size_t>(meter) >= meters_.size())
        return;
    const parameter_catalogue& values = reading.values;
    const double finished_at = *reading.round_ended_at;
    meter_log& m = meters_[static_cast<std::size_t>(meter)];
    m.unanswered_in_a_row = 0;
    set_status(m, meter_status::answering);

    const QDateTime now = local_.now();
    const bool line_due = finished_at >= m.next_line_due;
    if (!publisher_ && !line_due)
        return;
    // The values' texts once, for the message and the line alike.
    const csv_value_texts texts = csv_value_texts_of(values, finished_at);
    std::optional<QString> line;
    if (line_due) {
        if (m.csv)
            line = csv_data_line(texts, now, separators_);
        m.next_line_due = next_line_due(m.next_line_due, interval_, finished_at);
    }
    if (!publisher_) {
        if (line)
            write_csv_line(m, *line);
        return;
    }
    const reading_source source{now, m.meter.entry.Desc, m.meter.entry.IDP, m.meter.model};
    m.published = reading_json(source, texts);
    readings_waiting_.push_back({m.values_topic, m.backlog_topic, m.published});
    if (line)
        lines_waiting_.emplace_back(static_cast<std::size_t>(meter), std::move(*line));
    if (!write_waiting_.isActive())
        write_waiting_.start();
}

void logger_run::write_waiting()
{
    write_waiting_.stop();
    if (readings_waiting_.empty())
        return;
    // The readings are queued before their lines are written: a stop between
    // the two (SIGKILL included: a line is written only once the write of the
    // queue's records has returned) may cost lines, never a reading that is in
    // a file. A reading the queue could not store is still sent live, and its
    // line still written, as when they went one by one.
    publisher_->publish_readings(std::exchange(readings_waiting_, {}));
    for (auto& [meter, line] : std::exchange(lines_waiting_, {}))
        write_csv_line(meters_[meter], line);
}

void logger_run::on_round_unanswered(int meter)
{
    if (meter < 0 || static_cast<std::size_t>(meter) >= meters_.size())
        return;
    meter_log& m = meters_[static_cast<std::size_t>(meter)];
    ++m.unanswered_in_a_row;
    if (m.unanswered_in_a_row >= rounds_until_offline && m.status != meter_status::port_closed)
        set_status(m, meter_status::not_answering);
}

void logger_run::on_serial_port_failed(bool failing)
{
    if (!failing)
        return; // each meter says so itself with its first reply
    // The journal has the port's reason, once, from whoever saw it.
    for (meter_log& m : meters_) {
        if (m.meter.on_lan || m.status == meter_status::port_closed)
            continue;
        m.unanswered_in_a_row = 0;
        set_status(m, meter_status::port_closed);
    }
}

logger_run::meter_state logger_run::state_of(int meter) const
{
    if (meter < 0 || static_cast<std::size_t>(meter) >= meters_.size())
        return meter_state::unknown;
    return meters_[static_cast<std::size_t>(meter)].status;
}

void logger_run::on_stopping()
{
    if (!publisher_)
        return;
    write_waiting();
    // Also those never seen online in this run: a status retained from an
    // earlier run may still say online.
    for (meter_log& m : meters_) {
        m.status = meter_status::unknown;
        publisher_->publish(meter_status_topic(prefix_, m.level), status_offline.toUtf8(), true);
    }
}

int logger_run::answering_count() const
{
    return static_cast<int>(std::count_if(meters_.begin(), meters_.end(),
                                          [](const meter_log& m) { return m.status == meter_status::answering; }));
}

meter_condition logger_run::condition(int meter) const
{
    switch (meters_.at(static_cast<std::size_t>(meter)).status) {
    case meter_status::unknown: return meter_condition::waiting;
    case meter_status::answering: return meter_condition::answering;
    // A closed port is told apart on the page by the port's own state.
    case meter_status::not_answering:
    case meter_status::port_closed: return meter_condition::silent;
    }
    return meter_condition::waiting;
}

void logger_run::set_status(meter_log& m, meter_status status)
{
    if (m.status == status)
        return;
    const bool first = m.status == meter_status::unknown;
    const bool was_online = m.status == meter_status::answering;
    const bool online = status == meter_status::answering;
    m.status = status;
    const QString name = m.meter.entry.Desc;
    if (online)
        log_event(first ? QStringLiteral("meter \"%1\" answers").arg(name)
                        : QStringLiteral("meter \"%1\" answers again").arg(name));
    else if (status == meter_status::not_answering)
        log_event(
            log_priority::warning,
            QStringLiteral("meter \"%1\" does not answer (%2 rounds in a row)").arg(name).arg(rounds_until_offline));
    // (A closed port is told once for all its meters, with its reason.)
    if (was_online != online)
        emit answering_changed(meter_count(), answering_count());
    emit meter_state_changed(static_cast<int>(&m - meters_.data()), status);
    if (publisher_ && (was_online != online || first)) {
        write_waiting(); // in the order they were made
        publisher_->publish(meter_status_topic(prefix_, m.level), (online ? status_online : status_offline).toUtf8(), true);
    }
}

void logger_run::write_csv_line(meter_log& m, const QString& line)
{
    const csv_append_result result = m.csv->append(csv_log_header(), line);
    if (result.written) {
        if (!m.csv_failure.isEmpty())
            log_event(QStringLiteral("%1 is written again").arg(m.csv->path()));
        else if (result.started_new_file)
            log_event(QStringLiteral("started %1").arg(m.csv->path()));
        if (result.ended_torn_line)
            log_event(QStringLiteral("the last line of %1 was cut short (a crash or power cut?); the new line "
                                     "starts on a line of its own")
                          .arg(m.csv->path()));
        m.csv_failure.clear();
        return;
    }
    // Once per distinct failure, not on every line.
    const QString why = result.error.isEmpty() ? QStringLiteral("write failed") : result.error;
    if (why != m.csv_failure)
        log_event(log_priority::error, QStringLiteral("cannot write %1: %2").arg(m.csv->path(), why));
    m.csv_failure = why;
}
