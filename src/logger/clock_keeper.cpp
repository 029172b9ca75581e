// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/clock_keeper.h"

#include "comm/meter_clock_check.h"
#include "logs/csv_log_file.h"
#include "logger/clock_report.h"
#include "logger/journal.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace {

const QString clocks_file_name = QStringLiteral("clocks.csv");

// The timer wakes at least this often, so that a change of the PC's clock
// (a time server's correction, a suspend) moves the daily check with it.
constexpr qint64 longest_sleep_ms = 10 * 60 * 1000;

// Absolute paths are compared as text, which also works for files that do not exist yet; links are
// not resolved.
bool same_file(const QString& a, const QString& b)
{
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
#endif
    return QFileInfo(a).absoluteFilePath().compare(QFileInfo(b).absoluteFilePath(), sensitivity) == 0;
}

} // namespace

QDateTime next_daily_moment(const QDateTime& now, QTime at)
{
    for (int day = 0; day < 3; ++day) {
        const QDate date = now.date().addDays(day);
        QDateTime moment(date, at);
        // A local time skipped by the change to summer time may come back invalid or moved to
        // another time, so both are tested. With 02:30 asked for and 02:00 to 03:00 skipped, the
        // moment becomes 03:30.
        if (!moment.isValid() || moment.time() != at)
            moment = QDateTime(date, at.addSecs(3600));
        // Strictly later: at exactly 08:00 a daily time of 08:00 gives tomorrow. Otherwise the
        // moment just served would be due again at once.
        if (moment.isValid() && moment > now)
            return moment;
    }
    return now.addDays(1);
}

clock_keeper::clock_keeper(const logger_config& config, const schedule& when, const local_clock& local,
                           message_publisher* publisher, std::vector<QString> clock_topics, QObject* parent)
    : QObject(parent)
    , meters_(config.meters)
    , when_(when)
    , local_(local)
    , publisher_(publisher)
    , topics_(std::move(clock_topics))
    , log_path_(QDir(config.log_directory).filePath(clocks_file_name))
    , separators_(csv_separators_of(QLocale()))
{
    // Each tick arms the timer anew with a freshly computed wait.
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &clock_keeper::timer_tick);
    for (const logged_meter& m : meters_) {
        const auto own = csv_log_file_path(config.log_directory, m.entry.Desc);
        if (own && same_file(*own, log_path_)) {
            log_event(log_priority::warning,
                      QStringLiteral("meter \"%1\" logs to %2, where the clock checks would go: they are told in the "
                                     "journal%3 only")
                          .arg(m.entry.Desc, log_path_, publisher_ ? QStringLiteral(" and on MQTT") : QString()));
            // An empty path is what on_clock_checked tests to leave out the file, so lines of
            // clock checks do not get into a meter's own log.
            log_path_.clear();
            break;
        }
    }
}

void clock_keeper::start()
{
    if (when_.at_start)
        checks_begin();
    // Without a daily time next_ stays empty, and arm then stops the timer: only the checks at
    // start take place.
    if (when_.daily_at)
        next_ = next_daily_moment(local_.now(), *when_.daily_at);
    arm();
}

void clock_keeper::timer_tick()
{
    if (!next_)
        return;
    const QDateTime now = local_.now();
    // Most ticks only re-arm. A due check is followed by the next moment after now, not after the
    // missed one, so a PC suspended for three days makes one check, not three. In the other
    // branch, a check 15 hours away that turns 39 hours away because the clock was set back a day
    // exceeds 24 hours and 10 minutes, and is planned afresh.
    if (now >= *next_) {
        checks_begin();
        next_ = next_daily_moment(now, *when_.daily_at);
    } else if (now.msecsTo(*next_) > qint64(24) * 3600 * 1000 + longest_sleep_ms) {
        // The PC's clock went back: the next check is the next one from now.
        next_ = next_daily_moment(now, *when_.daily_at);
    }
    arm();
}

void clock_keeper::checks_begin()
{
    // Cleared before the signal, because a directly connected slot may report outcomes before emit
    // returns. Without clearing, a later round would write no lines for clocks already told.
    clocks_told_.clear();
    emit checks_due(when_.tolerance_seconds);
}

void clock_keeper::arm()
{
    if (!next_) {
        timer_.stop();
        return;
    }
    // A moment already past gives 0, so the timer fires at once. One 15 hours away gives 600000
    // ms, and timer_tick re-arms until the rest is shorter; the upper limit also keeps the cast to
    // int in range.
    const qint64 wait = std::clamp<qint64>(local_.now().msecsTo(*next_), 0, longest_sleep_ms);
    timer_.start(static_cast<int>(wait));
}

void clock_keeper::on_clock_checked(int meter, const clock_check_outcome& outcome)
{
    if (meter < 0 || static_cast<std::size_t>(meter) >= meters_.size())
        return;
    const logged_meter& m = meters_[static_cast<std::size_t>(meter)];
    const clock_report report{m.entry.Desc, m.entry.IDP, m.model, when_.tolerance_seconds, outcome};
    // Publishing comes before the test for a clock already told, so both channels of a meter get
    // their message though they share one journal line.
    if (publisher_ && static_cast<std::size_t>(meter) < topics_.size())
        publisher_->publish(topics_[static_cast<std::size_t>(meter)], clock_json(report), false);
    // The address identifies the clock, not the meter's name; the prefixes keep bus and LAN
    // addresses from being taken for each other.
    const QString clock = m.on_lan ? QStringLiteral("lan ") + m.lan_address : QStringLiteral("bus %1").arg(m.bus_address);
    if (!clocks_told_.insert(clock).second)
        return; // the other channel of a clock already told

    const clock_journal_line journal = clock_journal(report);
    log_event(journal.warning ? log_priority::warning : log_priority::info, journal.text);
    if (log_path_.isEmpty())
        return;
    const csv_append_result written = append_csv_log_line(log_path_, clocks_csv_header(), clocks_csv_line(report, separators_));
    if (written.written) {
        // A text kept here means a failure was told, so the recovery is told once and ordinary
        // writes stay quiet.
        if (!write_failure_.isEmpty())
            log_event(QStringLiteral("%1 is written again").arg(log_path_));
        write_failure_.clear();
        return;
    }
    // Once per distinct failure, not on every check.
    const QString why = written.error.isEmpty() ? QStringLiteral("write failed") : written.error;
    if (why != write_failure_)
        log_event(log_priority::error, QStringLiteral("cannot write %1: %2").arg(log_path_, why));
    // The text kept is not empty even when the system gave no reason, because an empty
    // write_failure_ stands for no failure and the recovery would go untold.
    write_failure_ = why;
}
