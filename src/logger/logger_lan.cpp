/*
 * Asks all LAN meters for their values at a fixed interval through one UDP endpoint and matches
 * the replies to them by sender address. The awaiting flag ties the two sides together:
 * request_all sets it when a request goes out, take_datagram clears it with the first reply, and a
 * flag still set at the next interval means a round without an answer. start() must bind the
 * endpoint before the first request.
 */
#include "logger/logger_lan.h"

#include "comm/lan_packets.h"
#include "comm/lan_protocol.h"
#include "logger/logger_log.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qsizetype values_offset = 128;

} // namespace

logger_lan::logger_lan(udp_endpoint& endpoint, const monotonic_clock& monotonic, const local_clock& local,
                       std::vector<lan_meter> meters, QString local_address, double interval_seconds,
                       QObject* parent)
    : QObject(parent)
    , endpoint_(endpoint)
    , monotonic_(monotonic)
    , local_(local)
    , local_address_(std::move(local_address))
{
    for (lan_meter& m : meters)
        meters_.push_back({std::move(m), false});
    interval_.setTimerType(Qt::PreciseTimer);
    // Never below one second: 0.2 becomes 1000 ms, while 2.5 becomes 2500.
    interval_.setInterval(static_cast<int>(std::lround(std::max(1.0, interval_seconds) * 1000.0)));
    connect(&interval_, &QTimer::timeout, this, &logger_lan::request_all);
    connect(&endpoint_, &udp_endpoint::data_arrival, this, &logger_lan::take_datagram);
}

bool logger_lan::start()
{
    // Nothing to read counts as success, and no endpoint is opened.
    if (meters_.empty())
        return true;
    endpoint_.close();
    if (!endpoint_.bind(local_address_)) {
        if (!local_address_.isEmpty())
            log_event(log_priority::warning,
                      QStringLiteral("cannot bind the local address %1 of meters.txt; using any local address")
                          .arg(local_address_));
        // An empty local address already meant any address in the first attempt, so only a named
        // one gets a second try.
        if (local_address_.isEmpty() || !endpoint_.bind(QString())) {
            log_event(log_priority::error, QStringLiteral("no UDP endpoint for the LAN meters"));
            return false;
        }
    }
    endpoint_.set_remote_port(lan_request_port);
    // Sent by hand because the timer first fires after a full interval.
    request_all();
    interval_.start();
    return true;
}

void logger_lan::stop()
{
    interval_.stop();
    endpoint_.close();
}

void logger_lan::request_all()
{
    // One packet serves all meters, so they get the same time.
    const QByteArray packet = lan_build_values_request(lan_parameter_codes(), local_.now().time());
    bool all_sent = true;
    for (meter_state& m : meters_) {
        // Comes before the send, which overwrites the flag. A reply thus has the whole interval to
        // arrive.
        if (m.awaiting)
            emit round_unanswered(m.meter.meter);
        endpoint_.set_remote_host(m.meter.address.toString());
        const bool sent = endpoint_.send(packet);
        all_sent = all_sent && sent;
        // A failed send is reported at once and leaves the flag false, so the next interval does
        // not report it again.
        m.awaiting = sent;
        if (!sent)
            emit round_unanswered(m.meter.meter);
    }
    // True only on a change, so a lasting failure is logged once. One meter that cannot be sent to
    // is enough to count as failing.
    if (all_sent == send_failing_) {
        send_failing_ = !all_sent;
        log_event(send_failing_ ? log_priority::error : log_priority::info,
                  send_failing_ ? QStringLiteral("LAN requests cannot be sent; retrying every interval")
                                : QStringLiteral("LAN requests go out again"));
    }
}

logger_lan::meter_state* logger_lan::meter_at(const QString& sender)
{
    const QHostAddress address(sender);
    for (meter_state& m : meters_) {
        if (m.meter.address.isEqual(address, QHostAddress::ConvertV4MappedToIPv4))
            return &m;
    }
    return nullptr;
}

std::array<std::optional<float>, parameter_count> logger_lan::reply_values(const QByteArray& datagram)
{
    std::array<std::optional<float>, parameter_count> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const qsizetype offset = values_offset + 4 * static_cast<qsizetype>(i);
        // Value 2 starts at 128 + 8 = 136 and needs a datagram of at least 140 bytes. Values
        // beyond the end of a shorter reply stay empty.
        if (offset + 4 <= datagram.size())
            values[i] = lan_read_float(datagram, offset);
    }
    return values;
}

void logger_lan::take_datagram()
{
    const udp_datagram datagram = endpoint_.read_datagram();
    if (datagram.sender_port != lan_request_port || datagram.data.size() > lan_reply_buffer_size
        || lan_read_int16(datagram.data, 2) != lan_code_values_reply)
        return;
    meter_state* m = meter_at(datagram.sender_address);
    if (!m || !m->awaiting)
        return; // not one of ours, or a second reply to one request
    m->awaiting = false;
    const double now = monotonic_.seconds();
    parameter_catalogue values = init_parameter_catalogue();
    // Everything starts stale, and only values the reply held get the time of arrival.
    mark_all_parameters_stale(values, now);
    const auto floats = reply_values(datagram.data);
    for (std::size_t i = 0; i < floats.size(); ++i) {
        if (!floats[i])
            continue;
        values[i].current_value = *floats[i];
        values[i].updated_at = now;
    }
    emit round_completed(m->meter.meter, values, now);
}
