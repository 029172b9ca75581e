// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/serial_bus_client.h"

#include "comm/port/serial_port.h"
#include "comm/serial_codes.h"
#include "comm/serial_frame.h"

#include <cmath>

namespace {

// A value request's reply is due until the next request goes out.
constexpr double value_reply_due_seconds = 0.2;

bool is_clock_request(const serial_request& request)
{
    return request.kind == serial_request_kind::read_clock || request.kind == serial_request_kind::set_clock;
}

request_code_parts code_parts(const serial_request& request, const parameter_catalogue& codes)
{
    const long code = std::lround(codes[static_cast<std::size_t>(request.quantity)].request_code)
        + (request.second_channel ? second_channel_code_offset : 0);
    return split_request_code(code);
}

// The frame of a request, built again (the same pure builders) for the traffic view.
QByteArray frame_of(const serial_request& request, const parameter_catalogue& codes)
{
    std::optional<QByteArray> frame;
    switch (request.kind) {
    case serial_request_kind::identify: frame = serial_build_identify(request.address); break;
    case serial_request_kind::read_value: {
        const request_code_parts parts = code_parts(request, codes);
        frame = serial_build_read_value(request.address, parts.low, parts.high);
        break;
    }
    case serial_request_kind::read_clock: frame = serial_build_read_clock(request.address); break;
    case serial_request_kind::set_clock: frame = serial_build_set_clock(request.address, request.clock); break;
    }
    return frame.value_or(QByteArray());
}

} // namespace

serial_bus_client::serial_bus_client(serial_port* port, const monotonic_clock& monotonic, const local_clock& local,
                                     const parameter_catalogue& codes, QObject* parent)
    : QObject(parent)
    , port_(port)
    , monotonic_(monotonic)
    , local_(local)
    , codes_(codes)
{
}

void serial_bus_client::set_line(qint16 port_number, const QString& line_settings)
{
    port_number_ = port_number;
    line_settings_ = line_settings;
}

bool serial_bus_client::open_port(const QString& line_settings)
{
    return port_ && serial_open_port(*port_, port_number_, line_settings);
}

void serial_bus_client::set_com_mode(int mode)
{
    com_mode_ = mode;
    hold_arrival_notice_between_replies();
}

void serial_bus_client::hold_arrival_notice_between_replies()
{
    // Polling takes a reply as it arrives; what comes after it until the
    // next request can wait for the next pacing tick.
    if (port_)
        port_->hold_arrival_notice(com_mode_ == com_mode_polling && !awaited_);
}

serial_send_result serial_bus_client::send(const serial_request& request)
{
    if (!port_)
        return serial_send_result::not_written;
    if (is_clock_request(request)) {
        if (request.kind == serial_request_kind::set_clock && !serial_clock_values_fit(request.clock))
            return serial_send_result::refused;
        const bool reply_due = value_reply_due_until_ && monotonic_.seconds() < *value_reply_due_until_;
        if (reply_due || !waiting_.empty()) {
            waiting_.push_back(request);
            return serial_send_result::waiting;
        }
    }
    return write(request);
}

void serial_bus_client::send_waiting_when_due()
{
    if (waiting_.empty() || (value_reply_due_until_ && monotonic_.seconds() < *value_reply_due_until_))
        return;
    value_reply_due_until_.reset();
    std::vector<serial_request> waiting;
    waiting.swap(waiting_);
    for (const serial_request& request : waiting)
        write(request);
}

serial_send_result serial_bus_client::write(const serial_request& request)
{
    tell_leftover_input();
    bool written = false;
    bool refused = !is_bus_address(request.address);
    switch (request.kind) {
    case serial_request_kind::identify:
        written = serial_request_identify(*port_, state_, request.address, port_number_, line_settings_);
        break;
    case serial_request_kind::read_value: {
        const request_code_parts parts = code_parts(request, codes_);
        written = serial_request_value(*port_, state_, request.address, parts.low, parts.high, port_number_,
                                       line_settings_);
        break;
    }
    case serial_request_kind::read_clock:
        written = serial_request_clock(*port_, state_, request.address, port_number_, line_settings_);
        break;
    case serial_request_kind::set_clock: {
        const auto result = serial_send_clock(*port_, state_, request.address, request.clock, port_number_,
                                              line_settings_);
        written = result == serial_clock_send_result::sent;
        refused = result == serial_clock_send_result::refused || result == serial_clock_send_result::value_out_of_range;
        break;
    }
    }
    if (!written) {
        if (refused)
            return serial_send_result::refused;
        emit request_not_written(request);
        return serial_send_result::not_written;
    }
    if (listened())
        emit_traffic(traffic_direction::sent, frame_of(request, codes_), traffic_verdict::none,
                     port_->selects_segments() ? request.address : 0);
    // The request emptied the receive buffer: what comes now is judged afresh.
    verdict_told_ = false;
    awaited_ = request;
    last_written_ = request;
    value_reply_due_until_.reset();
    if (request.kind == serial_request_kind::read_value) {
        reading_second_channel_ = request.second_channel;
        value_reply_due_until_ = monotonic_.seconds() + value_reply_due_seconds;
    }
    hold_arrival_notice_between_replies();
    emit request_written(request);
    return serial_send_result::written;
}

void serial_bus_client::receive()
{
    if (!port_)
        return;
    serial_receipt receipt = serial_receive_checked(*port_, state_, com_mode_, codes_);
    if (const auto* value = receipt.reply ? std::get_if<serial_value_reply>(&*receipt.reply) : nullptr) {
        if (value->second_channel != reading_second_channel_) {
            receipt.reply.reset();
            receipt.verdict = traffic_verdict::not_expected;
        }
    }
    if (receipt.verdict) {
        const bool repeated = verdict_told_ && *receipt.verdict == last_verdict_;
        verdict_told_ = true;
        last_verdict_ = *receipt.verdict;
        if (!repeated && listened())
            emit_traffic(traffic_direction::received, receipt.bytes, *receipt.verdict);
    }
    if (!receipt.reply)
        return;
    const double arrived_at = monotonic_.seconds();
    // A late reply answers the request it belongs to: the last one to its
    // address (the reply names the quantity by its echoed code).
    const serial_request answered_request = awaited_ ? *awaited_ : last_written_.value_or(serial_request{});
    awaited_.reset();
    hold_arrival_notice_between_replies();
    // Clock requests that waited for this reply go out now.
    value_reply_due_until_.reset();
    emit answered(answered_request, *receipt.reply, arrived_at);
    send_waiting_when_due();
}

void serial_bus_client::forget_input()
{
    tell_leftover_input();
    state_.serial_rx_buffer.clear();
    verdict_told_ = false;
}

void serial_bus_client::tell_leftover_input()
{
    // Bytes that never made a whole frame before the next request drops them.
    if (port_ && !verdict_told_ && !state_.serial_rx_buffer.isEmpty() && listened())
        emit_traffic(traffic_direction::received, state_.serial_rx_buffer, traffic_verdict::too_short);
}

void serial_bus_client::emit_traffic(traffic_direction direction, const QByteArray& bytes, traffic_verdict verdict,
                                     int address)
{
    traffic_event event;
    event.when_ms = local_.msecs_since_epoch();
    event.bus_address = address;
    event.direction = direction;
    event.link = traffic_link::serial;
    event.peer = port_->device_name();
    event.bytes = bytes;
    event.verdict = verdict;
    emit traffic(event);
}
