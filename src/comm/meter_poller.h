// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The engine: polls a list of meters, scans the bus, discovers LAN meters and
// exchanges meter clocks, on the program's one serial port and one UDP
// endpoint. It holds no widget and tells every result by a signal; the
// window and the logger decide what becomes of it. It wires its parts:
// serial_bus_client (a request at a time on the bus, each reply matched to
// its request), lan_client (where datagrams go out from, the one acceptor
// of what comes in), poll_plan (which bus meter is asked what next),
// lan_poll_plan (a list's LAN meters and their batches), polled_list (a
// list's bus and LAN meters), selected_meter (the window's meter and what of
// it counts), bus_scan (the scan's steps), list_clock_checks (a list's clock
// checks), serial_pacing and link_activity_rules; it owns com_mode, the
// timers, discovery and the link status.
//
// The list is the window's selected meter (a plan of one: the bus meter asked
// a quantity every 0.2 s for ever, the LAN meter every 0.5 s on an endpoint
// bound anew for each request), or every meter of the logger's list: bus
// meters one after another, a round of the 40 quantities each, a meter that
// leaves misses_until_skip requests in a row unanswered skipped for the rest
// of its round; LAN meters all asked every interval through one endpoint
// bound for the whole run, each reply matched to its meter by its sender,
// asked in batches spread over the interval (see lan_schedule.h). The
// window's whole-site view polls its list the same way, a bus meter asked
// only the quantities shown, except the selected meter: all 40, its values
// told as they arrive as when it is polled alone, and its round comes round
// often enough that none of them goes stale.
#include "base/clocks.h"
#include "comm/bus_scan.h"
#include "comm/lan_acceptor.h"
#include "comm/lan_client.h"
#include "comm/lan_poll_plan.h"
#include "comm/lan_schedule.h"
#include "comm/meter_clock_check.h"
#include "comm/link_status.h"
#include "comm/link_status_keeper.h"
#include "comm/list_clock_checks.h"
#include "comm/meter_models.h"
#include "comm/meter_replies.h"
#include "comm/parameter_catalogue.h"
#include "comm/poll_plan.h"
#include "comm/poll_state.h"
#include "comm/polled_list.h"
#include "comm/port/line_settings.h"
#include "comm/port_number_text.h"
#include "comm/selected_meter.h"
#include "comm/serial_bus_client.h"
#include "comm/serial_link.h"
#include "comm/traffic_event.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

class serial_port;
class udp_endpoint;
struct udp_datagram;

// The communication values in force.
struct comm_texts {
    QString local_ip_text;
    QString comm_number_text = default_comm_number_text;
    QString line_settings_text = default_line_settings_text;
};

// How every meter of a list is polled (the logger's and the site's way).
struct every_meter_policy {
    int misses_until_skip = 3;
    double lan_interval_seconds = 12;
    std::size_t first_serial_target = 0; // where the serial round starts (position among the bus meters)
    QString local_address;               // where the LAN endpoint binds; empty: any
    // The quantity indices a bus meter's round asks for, in this order;
    // empty: all 40.
    std::vector<int> quantities;
    // The meter (its place in the list) asked for all 40 quantities whatever
    // `quantities` says: its values also go out as they arrive (reading),
    // and its requests and replies count in the link status.
    std::optional<std::size_t> full_target;
    // The window's site screen: discovery replies add meters to its list and
    // the selected meter's clock replies are shown, asked or not (the logger
    // takes neither).
    bool for_the_window = false;
};

// LAN pacing (the bus's is in poll_plan.h).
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
    const link_status& status() const { return status_.status(); }

    // The communication values; none of them reopens the port by itself.
    void set_comm_number_text(const QString& text);
    void set_line_settings_text(const QString& text);
    void set_local_ip_text(const QString& text) { comm_.local_ip_text = text; }
    // Closes and opens the port with the values in force.
    void reopen_serial_port();

    // The meter that values and clock reads are for; answers from any other
    // are not taken. Starts the link status and its round afresh.
    void select_meter(meter_type type, const QString& address);
    // Starts on the selected meter: a LAN meter is asked every 0.5 s; a bus
    // meter gets the serial timer and, with poll_now, polling where its round
    // stands (index 0 after select_meter).
    void take_selected_meter(bool poll_now);
    // While held (the communication settings are open) the LAN meter is not asked.
    void hold_lan_requests(bool held);

    // Polls every meter of the list from now on (see above); a meter the
    // list cannot poll (no bus address, not an IPv4 address) is left out.
    lan_binding poll_every_meter(std::vector<poll_target> targets, const every_meter_policy& policy);
    // Back to the selected meter: nothing is asked until take_selected_meter.
    void stop_every_meter();
    bool polls_every_meter() const { return every_meter_; }

    // Every meter: checks the clocks of these meters of the list (their
    // places in it), once per clock: a bus address (the two channels of a
    // meter share one) or a LAN meter. A clock is read, set to the PC's time
    // when it is more than tolerance_seconds off, and read back; bus meters
    // between two rounds at the bus's pacing, LAN meters after their next
    // reply. A clock whose check is still on is not checked twice.
    void check_clocks(const std::vector<int>& targets, double tolerance_seconds);

    // Scans addresses 1 to 93, one a second, on the port opened anew with
    // these line settings.
    void start_serial_scan(const QString& line_settings);
    // True when a scan was running.
    bool stop_scan();
    // Broadcasts a discovery from the given local address (while every meter
    // is polled, from the endpoint bound for them); the replies of the next
    // 3 s are counted in discovery_finished.
    void discover(const QString& local_address);

    // False when the selected bus meter's address is not a bus address
    // (nothing sent). LAN replies come back through clock_read.
    bool read_meter_clock();
    // False when the values do not fit a bus meter's clock or its address is
    // no bus address.
    bool send_meter_clock(meter_type type, const QString& address, const meter_clock& clock);

    // Asked by the scan and discovery for every meter they find: true when
    // the list took it as a new one (counted in scan_finished and
    // discovery_finished).
    void set_found_meter_sink(std::function<bool(const found_meter&)> sink) { found_sink_ = std::move(sink); }

    // The timers' work; tests call them under a fake clock.
    void serial_tick();
    void lan_tick();
    // Every meter: LAN clock requests whose reply did not come in time.
    void lan_clock_tick();
    QTimer* lan_clock_timer() { return &lan_clock_timer_; }
    // The UDP endpoint's arrival event.
    void udp_data_arrival(qint64 bytes_total);
    void finish_discovery();

    // Nothing is sent or taken any more (the program ends).
    void shut_down();

signals:
    // What replies brought (`target`: the meter's place in the list; 0 when
    // it is polled alone). The selected meter's values as they arrive, without
    // a round's end: a bus reply brings one quantity, a LAN reply up to 40.
    // And, with its end, the round of each meter of the list that got at
    // least one answer; a round that had to wait for the selected meter's may
    // hold replies older than the freshness limit.
    void reading(int target, const poll_reading& reading);
    void clock_read(const meter_clock& clock);
    // n: the number the scan shows (address + 1).
    void scan_progress(int n);
    // The addresses that answered, and how many of them brought a meter new
    // to the list.
    void scan_finished(int answered, int added);
    // The discovery replies that came within 3 s of the broadcast, and how
    // many of them brought a meter new to the list.
    void discovery_finished(int replies, int added);
    // A request of the scan could not be written: the communication settings are wrong.
    void scan_failed();
    // A round went out and got no reply at all. (A round whose requests the
    // port could not write is neither.)
    void round_unanswered(int target);
    // Every meter: a request to the meter of the list at `target` was
    // answered, or its time ran out (the next request or interval came).
    void request_done(int target, bool answered);
    // Every meter: whether the LAN requests of an interval could not all be sent.
    void lan_sending_failed(bool failing);
    // Every meter: the check of a clock is over; told for each meter of the
    // list that shares the clock.
    void clock_checked(int target, const clock_check_outcome& outcome);
    void link_status_changed(const link_status& status);
    void traffic(const traffic_event& event);

private:
    const poll_target& serial_target() const;
    // Its bus address, parsed when the target was chosen.
    std::optional<int> serial_target_bus_address() const;
    int serial_target_index() const;
    // The window's meter alone: a plan of one, its round where it stands.
    void plan_selected_meter_alone();
    void tell_round(const poll_round& round, double now);
    void request_next_value();
    void take_value(const serial_value_reply& value, double arrived_at);
    void request_due_lan_meters();
    void send_clock_request(const serial_request& request);
    void serial_request_written(const serial_request& request);
    void serial_reply_taken(const serial_request& request, const serial_reply& reply, double arrived_at);
    // A clock check's next request, when its last one was answered or its
    // time ran out; false when the check is over (and told).
    bool serial_clock_step();
    void lan_clock_step(std::size_t meter);
    void arm_lan_clock_timer();
    void tell_clock_checked(const finished_clock_check& done);
    // How the one LAN acceptor finds the meter a reply is from, and what is awaited of it.
    lan_sender_lookup lan_sender_of_reply() const;
    bool takes_discovery_replies() const;
    void take_discovery_reply(const udp_datagram& datagram);
    void take_lan_values(std::size_t sender, const udp_datagram& datagram);
    void take_lan_clock(std::size_t sender, const udp_datagram& datagram);
    void serial_bytes_arrived();
    void receive_serial();
    void schedule_serial_tick(double step);
    void poll_step();
    void scan_step();
    void set_com_mode(int mode);
    void enable(QTimer& timer);
    // True when the list took one of them as new.
    bool take_found(const std::vector<found_meter>& meters);

    // Bookkeeping of every request and reply for the link status (the
    // clients tell the traffic). Only requests to the selected meter count in its status.
    void request_sent(bool to_selected);
    void reply_accepted();
    void note_port_open(bool open);
    void tell_activity();
    bool traffic_listened() const;
    qint16 port_number() const { return port_number_; }

    serial_port* serial_;
    udp_endpoint* udp_;
    const monotonic_clock& monotonic_;
    const local_clock& local_;
    QString discovery_address_;
    const parameter_catalogue codes_ = init_parameter_catalogue();
    serial_bus_client bus_;
    lan_client lan_;

    QTimer serial_timer_;
    QTimer ethernet_timer_;
    QTimer discovery_timer_;
    int discovery_replies_ = 0;
    int discovery_added_ = 0;
    int com_mode_ = com_mode_idle;
    comm_texts comm_;
    qint16 port_number_ = parse_port_number_text(comm_.comm_number_text); // of comm_number_text
    poll_state poll_;
    selected_meter selected_;
    // Every meter of a list (the logger) instead of the selected one.
    bool every_meter_ = false;
    every_meter_policy policy_;
    polled_list list_;
    lan_poll_plan lan_plan_;
    list_clock_checks clock_checks_; // LAN meters by their place in lan_plan_
    QTimer lan_clock_timer_;
    poll_plan plan_;
    bool lan_requests_held_ = false;
    // What a clock exchange on the bus is doing: idle once its reply came.
    link_activity clock_activity_ = link_activity::idle;
    bool ended_ = false;

    std::function<bool(const found_meter&)> found_sink_;
    bus_scan scan_;

    link_status_keeper status_{[this](const link_status& status) { emit link_status_changed(status); }};
};
