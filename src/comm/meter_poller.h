#pragma once

// The engine: talks to the selected meter (polling its 40 values), scans the
// bus, discovers LAN meters and exchanges meter clocks, on the program's one
// serial port and one UDP endpoint. It holds no widget and tells every result
// by a signal; the window decides what is shown.
#include "base/clocks.h"
#include "comm/link_status.h"
#include "comm/meter_models.h"
#include "comm/meter_replies.h"
#include "comm/parameter_catalogue.h"
#include "comm/port/line_settings.h"
#include "comm/port_number_text.h"
#include "comm/serial_link.h"
#include "comm/traffic_event.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class serial_port;
class udp_endpoint;
struct udp_datagram;

// The communication values in force.
struct comm_texts {
    QString local_ip_text;
    QString comm_number_text = default_comm_number_text;
    QString line_settings_text = default_line_settings_text;
};

// Serial polling and scanning positions.
struct poll_state {
    int poll_index = 0;
    int scan_address = 0;
    double last_send_time = 0; // monotonic seconds
};

// Request pacing, in seconds.
inline constexpr double poll_step_seconds = 0.2;
inline constexpr double scan_step_seconds = 1.0;
inline constexpr int lan_poll_interval_ms = 500;
// How long the replies to a discovery broadcast are counted.
inline constexpr int lan_discovery_listen_ms = 3000;

class meter_poller final : public QObject {
    Q_OBJECT
public:
    // Either link may be missing (nullptr): what would use it does nothing.
    meter_poller(serial_port* serial, udp_endpoint* udp, const monotonic_clock& monotonic,
                 const local_clock& local, QString discovery_address, QObject* parent = nullptr);

    // The two timers, named Timer_serial and Timer_ethernet. The serial timer
    // runs while the bus is in use; the ethernet timer paces the LAN meter.
    QTimer* serial_timer() { return &serial_timer_; }
    QTimer* ethernet_timer() { return &ethernet_timer_; }

    int com_mode() const { return com_mode_; }
    bool scanning() const { return com_mode_ == com_mode_scanning; }
    const poll_state& polling() const { return poll_; }
    const comm_texts& comm() const { return comm_; }
    const link_status& status() const { return status_; }

    // The communication values; none of them reopens the port by itself.
    void set_comm_number_text(const QString& text) { comm_.comm_number_text = text; }
    void set_line_settings_text(const QString& text) { comm_.line_settings_text = text; }
    void set_local_ip_text(const QString& text) { comm_.local_ip_text = text; }
    // Closes and opens the port with the values in force.
    void reopen_serial_port();

    // The meter that values and clock reads are for; answers from any other
    // are not taken. Starts the link status afresh.
    void select_meter(meter_type type, const QString& address);
    // Starts on the selected meter: a LAN meter is asked every 0.5 s; a bus
    // meter gets the serial timer and, with poll_now, polling from index 0.
    void take_selected_meter(bool poll_now);
    // While held (the communication settings are open) the LAN meter is not asked.
    void hold_lan_requests(bool held) { lan_requests_held_ = held; }

    // Scans addresses 1 to 93, one a second, on the port opened anew with
    // these line settings.
    void start_serial_scan(const QString& line_settings);
    // True when a scan was running.
    bool stop_scan();
    // Broadcasts a discovery from the given local address; the replies of
    // the next 3 s are counted in discovery_finished.
    void discover(const QString& local_address);

    // False when the selected bus meter's address is not a bus address
    // (nothing sent). LAN replies come back through clock_read.
    bool read_meter_clock();
    // False when the values do not fit a bus meter's clock or its address is
    // no bus address.
    bool send_meter_clock(meter_type type, const QString& address, const meter_clock& clock);

    // Asked by the scan for every meter it finds: true when the list took it
    // as a new one (counted in scan_finished).
    void set_found_meter_sink(std::function<bool(const found_meter&)> sink) { found_sink_ = std::move(sink); }

    // The timers' work; tests call them under a fake clock.
    void serial_tick();
    void lan_tick();
    void udp_arrived(qint64 bytes_total);
    void finish_discovery();

    // Nothing is sent or taken any more (the program ends).
    void shut_down();

signals:
    void value_arrived(int parameter_index, float raw_value);
    void meter_found(const found_meter& meter);
    void clock_read(const meter_clock& clock);
    // n: the number the scan shows (address + 1).
    void scan_progress(int n);
    void scan_finished(int meters_added);
    // The discovery replies that came within 3 s of the broadcast.
    void discovery_finished(int replies);
    // A request of the scan could not be written: the communication settings are wrong.
    void scan_failed();
    void request_unanswered();
    void link_status_changed(const link_status& status);
    void traffic(const traffic_event& event);

private:
    void serial_bytes_arrived();
    void receive_serial();
    void schedule_serial_tick(double step);
    void poll_step();
    void scan_step();
    void enable(QTimer& timer);
    void take_found(const found_meter& meter);

    // Bookkeeping of every request and reply for the link status and the
    // traffic view. Only requests to the selected meter count in its status.
    // A serial frame is built again (the same pure builder) only when someone
    // listens to the traffic.
    template <typename frame_builder>
    void serial_request_sent(const frame_builder& frame, bool to_selected)
    {
        if (traffic_listened())
            emit_traffic(traffic_direction::sent, traffic_link::serial, serial_->device_name(),
                         frame().value_or(QByteArray()), traffic_verdict::none);
        request_sent(to_selected);
    }
    void lan_request_sent(const QByteArray& packet, const QString& address, bool to_selected);
    void request_sent(bool to_selected);
    void reply_accepted();
    void note_leftover_input();
    void note_port_open(bool open);
    void update_status(const link_status& next);
    void tell_activity();
    bool traffic_listened() const;
    void emit_traffic(traffic_direction direction, traffic_link link, const QString& peer, const QByteArray& bytes,
                      traffic_verdict verdict);
    void observe_datagram(const udp_datagram& datagram, traffic_verdict verdict);
    qint16 port_number() const;

    serial_port* serial_;
    udp_endpoint* udp_;
    const monotonic_clock& monotonic_;
    const local_clock& local_;
    QString discovery_address_;
    const parameter_catalogue codes_ = init_parameter_catalogue();

    QTimer serial_timer_;
    QTimer ethernet_timer_;
    QTimer discovery_timer_;
    int discovery_replies_ = 0;
    int com_mode_ = com_mode_idle;
    comm_texts comm_;
    poll_state poll_;
    serial_link_state serial_state_;
    meter_type target_type_ = meter_types::s1;
    QString target_address_;
    bool lan_requests_held_ = false;
    bool ended_ = false;

    std::function<bool(const found_meter&)> found_sink_;
    int scan_added_ = 0;

    link_status status_;
    bool awaiting_reply_ = false;
    // Whether the bytes since the last request have had a verdict, and the
    // last one told: later arrivals that only add to the same frame tell it
    // once.
    bool verdict_told_ = false;
    traffic_verdict last_verdict_ = traffic_verdict::none;
};
