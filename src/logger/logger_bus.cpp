/*
 * Polls the serial meters in turn from one single-shot timer. Each due tick settles the request
 * that was out, closes the round and moves to the next meter when the round is over, then sends
 * one request and sets the timer again. Replies arrive between ticks in take_input, which stores
 * the value and sets answered_ for the next tick to judge, but sends nothing itself. Rounds leave
 * as signals, with round_values_ started afresh for each one.
 */
#include "logger/logger_bus.h"

#include "comm/serial_requests.h"
#include "logger/logger_log.h"
#include "logger/round_rules.h"

#include <algorithm>
#include <cmath>

namespace {

// Where the read-value request carries its code bytes, and where the reply echoes them.
constexpr qsizetype request_code_bytes = 5;
constexpr qsizetype reply_code_bytes = 4;

} // namespace

logger_bus::logger_bus(serial_port& port, const monotonic_clock& clock, std::vector<bus_meter> meters,
                       qint16 port_number, QString line_settings, QObject* parent)
    : QObject(parent)
    , port_(port)
    , clock_(clock)
    , meters_(std::move(meters))
    , port_number_(port_number)
    , line_settings_(std::move(line_settings))
{
    pacing_.setSingleShot(true);
    // Qt's default coarse timer may be off by 5 percent, which is 10 ms of the 200 ms spacing.
    pacing_.setTimerType(Qt::PreciseTimer);
    connect(&pacing_, &QTimer::timeout, this, &logger_bus::tick);
    connect(&port_, &serial_port::bytes_arrived, this, &logger_bus::take_input);
}

void logger_bus::start()
{
    // An empty list must stop here: tick() divides by the number of meters and send_next_request()
    // indexes the list.
    if (meters_.empty() || running_)
        return;
    running_ = true;
    current_ = 0;
    const double now = clock_.seconds();
    begin_round(now);
    send_next_request();
    schedule_next_tick();
}

void logger_bus::stop()
{
    running_ = false;
    pacing_.stop();
}

void logger_bus::begin_round(double now)
{
    // Starts from the untouched catalogue, so no value of the previous meter can show up under
    // this one.
    round_values_ = codes_;
    mark_all_parameters_stale(round_values_, now);
    poll_index_ = 0;
    replies_ = 0;
    misses_in_a_row_ = 0;
    awaiting_ = false;
}

void logger_bus::tick()
{
    if (!running_)
        return;
    const double now = clock_.seconds();
    if (now <= last_send_ + request_spacing_seconds) {
        schedule_next_tick(); // woke a little early
        return;
    }
    // A request is judged only when the next is due, so its reply has the whole spacing to arrive.
    if (awaiting_) {
        misses_in_a_row_ = answered_ ? 0 : misses_in_a_row_ + 1;
        awaiting_ = false;
    }
    // After the last quantity is sent poll_index_ already equals parameter_count, but the round
    // ends one tick later, which leaves that last request its time to be answered.
    if (poll_index_ >= parameter_count || misses_in_a_row_ >= misses_until_skip) {
        finish_round(now);
        current_ = (current_ + 1) % meters_.size();
        begin_round(now);
    }
    send_next_request();
    schedule_next_tick();
}

void logger_bus::schedule_next_tick()
{
    // Sent at 10.0 and now 10.0504 leaves 0.1496 s, rounded up to 150 ms, plus one: 151. A due
    // time already past gives the minimum of 1 ms.
    const double wait = last_send_ + request_spacing_seconds - clock_.seconds();
    // One millisecond past the due time: the pacing test is "more than 0.2 s".
    pacing_.start(std::max(1, static_cast<int>(std::ceil(wait * 1000.0)) + 1));
}

void logger_bus::finish_round(double now)
{
    const int meter = meters_[current_].meter;
    if (replies_ > 0)
        emit round_completed(meter, round_values_, now);
    else
        emit round_unanswered(meter);
}

void logger_bus::send_next_request()
{
    const bus_meter& m = meters_[current_];
    int code = static_cast<int>(std::lround(codes_[poll_index_].request_code));
    code += m.code_offset;
    // The code travels as two base-128 digits: 300 gives high 2 and low 44.
    const int high = code / 128;
    const int low = code - 128 * high;
    // Taken before the write and whatever its result, so a failing port is retried at the same
    // pace.
    last_send_ = clock_.seconds();
    const bool written = serial_request_value(port_, link_, m.address, low, high, port_number_, line_settings_);
    note_port_state(written);
    // Set even when the write failed, so a dead port counts as misses.
    awaiting_ = true;
    answered_ = false;
    awaited_index_ = static_cast<int>(poll_index_);
    const auto frame = serial_build_read_value(m.address, low, high);
    awaited_echo_ = frame ? frame->mid(request_code_bytes, 2) : QByteArray();
    ++poll_index_;
}

void logger_bus::take_input()
{
    const auto reply = serial_receive(port_, link_, com_mode_polling, codes_);
    if (!reply || !awaiting_ || answered_)
        return;
    const auto* value = std::get_if<serial_value_reply>(&*reply);
    // The reply must echo the code just asked for: the two channels of a
    // meter share its address, and a late reply must not land on the other.
    if (!value || value->parameter_index != awaited_index_
        || link_.serial_rx_buffer.mid(reply_code_bytes, 2) != awaited_echo_)
        return;
    // The link is read before awaiting_ is tested, so late replies are taken in too, then dropped.
    parameter_entry& entry = round_values_[static_cast<std::size_t>(value->parameter_index)];
    entry.current_value = value->value;
    entry.updated_at = clock_.seconds();
    answered_ = true;
    ++replies_;
}

void logger_bus::note_port_state(bool written)
{
    // Logs changes only. port_failing_ starts false, so a first successful write says nothing and
    // "is open" appears only after a failure.
    if (written == !port_failing_)
        return;
    port_failing_ = !written;
    const QString device = port_.device_name();
    if (port_failing_)
        log_event(log_priority::error,
                  QStringLiteral("serial port %1 (%2) cannot be opened or written; retrying with every request")
                      .arg(port_number_)
                      .arg(device.isEmpty() ? QStringLiteral("no device") : device));
    else
        log_event(QStringLiteral("serial port %1 (%2) is open").arg(port_number_).arg(device));
}
