// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The bus side of the engine: writes one request at a time on the program's
// serial port, judges what arrives against the request awaited, and tells
// each reply taken with the request it answers. It owns the line's receive
// state, the reply verdicts and the serial traffic events. While a reply is
// awaited, bytes are judged as they arrive (noise before a reply, or a stray
// byte after it, must not spoil it); once it is taken, arrivals may wait for
// the next request without waking the program. A clock request waits for a
// value reply still due (at most until its request's time is over), so the
// two replies never share the buffer. There is no timeout beyond that: the
// next request is the retry.
#include "base/clocks.h"
#include "comm/parameter_catalogue.h"
#include "comm/serial_link.h"
#include "comm/serial_replies.h"
#include "comm/serial_requests.h"
#include "comm/traffic_event.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class serial_port;

enum class serial_request_kind { identify, read_value, read_clock, set_clock };

struct serial_request {
    int address = 0;
    serial_request_kind kind = serial_request_kind::read_value;
    int quantity = -1;           // read_value: the quantity index asked
    bool second_channel = false; // read_value: a code of the second channel (2000 added)
    serial_clock_values clock{}; // set_clock
    bool to_selected = false;    // counts in the selected meter's link status
};

enum class serial_send_result {
    written,
    waiting,     // a clock request behind a value reply still due
    not_written, // the port could not be opened or written
    refused,     // nothing the meter can be asked (an address off the bus, a value out of range)
};

class serial_bus_client final : public QObject {
    Q_OBJECT
public:
    serial_bus_client(serial_port* port, const monotonic_clock& monotonic, const local_clock& local,
                      const parameter_catalogue& codes, QObject* parent = nullptr);

    // The port number and line settings every request opens the port with.
    void set_line(qint16 port_number, const QString& line_settings);
    // Closes and opens the port with the port number in force and these settings.
    bool open_port(const QString& line_settings);
    // What replies are read as (the engine's com_mode).
    void set_com_mode(int mode);
    // Traffic events are built only when someone listens.
    void set_traffic_listened(std::function<bool()> listened) { traffic_listened_ = std::move(listened); }

    serial_send_result send(const serial_request& request);
    bool has_waiting_requests() const { return !waiting_.empty(); }
    // The waiting clock requests go out once the reply they wait for is no longer due.
    void send_waiting_when_due();

    // What arrived so far, judged as serial_receive does it.
    void receive();
    // Bytes in the buffer belong to an exchange that is over: told once as
    // leftovers, never judged as a reply.
    void forget_input();
    // No reply is taken until the next request.
    void forget_last_address() { state_.serial_last_address = 0; }

signals:
    void request_written(const serial_request& request);
    void request_not_written(const serial_request& request);
    // arrived_at: the monotonic seconds at which the reply was taken.
    void answered(const serial_request& request, const serial_reply& reply, double arrived_at);
    void traffic(const traffic_event& event);

private:
    serial_send_result write(const serial_request& request);
    void tell_leftover_input();
    void hold_arrival_notice_between_replies();
    bool listened() const { return traffic_listened_ && traffic_listened_(); }
    void emit_traffic(traffic_direction direction, const QByteArray& bytes, traffic_verdict verdict, int address = 0);

    serial_port* port_;
    const monotonic_clock& monotonic_;
    const local_clock& local_;
    const parameter_catalogue& codes_;
    std::function<bool()> traffic_listened_;
    serial_link_state state_;
    qint16 port_number_ = 0;
    QString line_settings_;
    int com_mode_ = com_mode_idle;

    std::optional<serial_request> awaited_; // written last; its reply not taken yet
    std::optional<serial_request> last_written_;
    // The channel of the last value request: a late reply of the other
    // channel of a two-channel meter (same address) is not its value.
    bool reading_second_channel_ = false;
    // Until when the last value request's reply may still come, and the
    // clock requests waiting for it, in the order they were asked.
    std::optional<double> value_reply_due_until_;
    std::vector<serial_request> waiting_;
    // Whether the bytes since the last request have had a verdict, and the
    // last one told: later arrivals that only add to the same frame tell it once.
    bool verdict_told_ = false;
    traffic_verdict last_verdict_ = traffic_verdict::none;
};
