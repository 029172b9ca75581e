// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's wiring: its parts connected, com_mode, the selected meter and
// a list's start and stop, the window's clock requests, discovery and the link
// status. The bus side is in meter_poller_bus.cpp, the LAN side in
// meter_poller_lan.cpp, a list's clock checks in meter_poller_clocks.cpp.
#include "comm/meter_poller.h"

#include "base/numeric_text.h"
#include "comm/lan_packets.h"
#include "comm/link_activity_rules.h"
#include "comm/port/serial_port.h"
#include "comm/port/udp_endpoint.h"
#include "comm/port_number_text.h"
#include "comm/serial_frame.h"
#include "comm/serial_requests.h"

#include <QMetaMethod>

#include <algorithm>

// Sets up the state that timer ticks and arriving bytes act on. The public calls choose com_mode_,
// start or stop the serial and ethernet timers and replace the plans; requests leave through bus_
// and lan_, and what comes back arrives over the signals connected in the constructor. Each change
// of com_mode_ is followed by tell_activity, which works out the shown link status from the mode,
// the timers and the selected meter together. select_meter has to come before take_selected_meter,
// which starts whichever timer the chosen meter needs.
meter_poller::meter_poller(serial_port* serial, udp_endpoint* udp, const monotonic_clock& monotonic,
                           const local_clock& local, QString discovery_address, QObject* parent)
    : QObject(parent)
    , serial_(serial)
    , udp_(udp)
    , monotonic_(monotonic)
    , local_(local)
    , discovery_address_(std::move(discovery_address))
    , bus_(serial, monotonic, local, codes_, this)
    , lan_(udp, local, this)
    , serial_timer_(this)
    , ethernet_timer_(this)
{
    serial_timer_.setObjectName(QStringLiteral("Timer_serial"));
    // Serves only until the first tick: from then on schedule_serial_tick sets the interval from
    // the time of the last request.
    serial_timer_.setInterval(1);
    ethernet_timer_.setObjectName(QStringLiteral("Timer_ethernet"));
    ethernet_timer_.setInterval(lan_poll_interval_ms);
    connect(&serial_timer_, &QTimer::timeout, this, &meter_poller::serial_tick);
    connect(&ethernet_timer_, &QTimer::timeout, this, &meter_poller::lan_tick);
    discovery_timer_.setSingleShot(true);
    discovery_timer_.setInterval(lan_discovery_listen_ms);
    connect(&discovery_timer_, &QTimer::timeout, this, &meter_poller::finish_discovery);
    lan_clock_timer_.setSingleShot(true);
    lan_clock_timer_.setTimerType(Qt::PreciseTimer);
    connect(&lan_clock_timer_, &QTimer::timeout, this, &meter_poller::lan_clock_tick);
    // Both values already hold their defaults here, since port_number_ is declared after comm_ and
    // parsed from it, so the bus has a line before any setter is called.
    bus_.set_line(port_number_, comm_.line_settings_text);
    // Handed over as a function, not a value, so a listener connected later is noticed too.
    bus_.set_traffic_listened([this] { return traffic_listened(); });
    connect(&bus_, &serial_bus_client::traffic, this, &meter_poller::traffic);
    lan_.set_traffic_listened([this] { return traffic_listened(); });
    connect(&lan_, &lan_client::traffic, this, &meter_poller::traffic);
    connect(&bus_, &serial_bus_client::request_written, this, &meter_poller::serial_request_written);
    // A request that was not written does not by itself mean a closed port; the status follows
    // whether the port is still open.
    connect(&bus_, &serial_bus_client::request_not_written, this,
            [this] { note_port_open(serial_->is_open()); });
    connect(&bus_, &serial_bus_client::answered, this, &meter_poller::serial_reply_taken);
    if (serial_)
        connect(serial_, &serial_port::bytes_arrived, this, &meter_poller::serial_bytes_arrived);
    if (udp_)
        connect(udp_, &udp_endpoint::data_arrival, this, &meter_poller::udp_data_arrival);
}

void meter_poller::set_comm_number_text(const QString& text)
{
    comm_.comm_number_text = text;
    // Kept parsed beside its text: opening the port reads only the number, so the two must change
    // together.
    port_number_ = parse_port_number_text(text);
    bus_.set_line(port_number_, comm_.line_settings_text);
}

void meter_poller::set_line_settings_text(const QString& text)
{
    comm_.line_settings_text = text;
    bus_.set_line(port_number_, comm_.line_settings_text);
}

void meter_poller::hold_lan_requests(bool held)
{
    lan_requests_held_ = held;
    tell_activity();
}

// The mode is held here and in bus_. Assigning com_mode_ directly would let the two disagree.
void meter_poller::set_com_mode(int mode)
{
    com_mode_ = mode;
    bus_.set_com_mode(mode);
}

void meter_poller::enable(QTimer& timer)
{
    // Enabling a running timer leaves its rhythm alone.
    if (!timer.isActive())
        timer.start();
}

void meter_poller::reopen_serial_port()
{
    if (!serial_)
        return;
    const bool open = serial_open_port(*serial_, port_number(), comm_.line_settings_text);
    // A port number below 1 is not told as a failure: with number 0 a refused open still counts as
    // open, with number 3 it is reported.
    note_port_open(open || port_number() < 1);
}

void meter_poller::select_meter(meter_type type, const QString& address)
{
    // Bytes still in the buffer belong to the meter before: told once as
    // leftovers now, never judged as this meter's reply.
    bus_.forget_input();
    // While a list is polled the plan belongs to the list, so only the selection changes;
    // otherwise the plan of one is rebuilt for the new meter.
    selected_.select(type, address);
    if (!every_meter_)
        plan_selected_meter_alone();
    // A bus meter is named by the port's device, a LAN meter by its own address, which also stands
    // in when there is no serial port.
    status_.select(is_lan_meter(type) || !serial_ ? address : serial_->device_name());
    tell_activity();
}

// Leaves one of the two timers running. For a bus meter without poll_now the mode stays as it is,
// so in idle the serial timer ticks but asks nothing.
void meter_poller::take_selected_meter(bool poll_now)
{
    if (selected_.is_lan()) {
        serial_timer_.stop();
        enable(ethernet_timer_);
    } else {
        enable(serial_timer_);
        ethernet_timer_.stop();
        // The same meter goes on where its round was: a screen switch
        // restarting it would leave the last quantities unasked for longer
        // than they stay fresh.
        if (poll_now)
            set_com_mode(com_mode_polling);
    }
    tell_activity();
}

// The bus side is started before the LAN side, and the result speaks of the LAN endpoint only: on
// failed, the bus meters are already being polled and go on.
lan_binding meter_poller::poll_every_meter(std::vector<poll_target> targets, const every_meter_policy& policy)
{
    // Set before the first poll_step, because the target lookups use it to choose between the list
    // and the selected meter.
    every_meter_ = true;
    policy_ = policy;
    selected_.poll_in_list(policy_.full_target);
    // Only quantities the catalogue has.
    std::erase_if(policy_.quantities, [](int index) { return index < 0 || index >= static_cast<int>(parameter_count); });
    list_ = polled_list(std::move(targets));

    if (serial_ && list_.bus_meters() > 0) {
        poll_plan_rules rules;
        rules.meters = list_.bus_meters();
        rules.first = policy_.first_serial_target;
        rules.misses_until_skip = policy_.misses_until_skip;
        rules.quantities = policy_.quantities;
        // full_target counts places in the whole list, the plan counts bus meters only: in a list
        // of LAN, bus, LAN, bus, place 3 is bus position 1.
        if (policy_.full_target)
            rules.selected = list_.bus_position(*policy_.full_target);
        rules.selected_place = selected_.round_place();
        plan_ = poll_plan(std::move(rules), codes_, monotonic_.seconds());
        poll_.poll_index = plan_.round().first_index;
        set_com_mode(com_mode_polling);
        // Must run before poll_step, whose schedule_serial_tick does nothing on a stopped timer.
        // If the last request went out less than 0.2 s ago, poll_step asks nothing yet and only
        // sets the remaining wait.
        enable(serial_timer_);
        poll_step();
    } else if (com_mode_ == com_mode_polling) {
        // No bus meter to ask: the serial timer rests.
        serial_timer_.stop();
        set_com_mode(com_mode_idle);
    }
    tell_activity();

    // One slot for each LAN meter, found by its place in lan_plan_, so the two are rebuilt
    // together.
    clock_checks_.reset(list_.lan_meters().size());
    lan_plan_ = lan_poll_plan(list_.lan_meters(), policy_.lan_interval_seconds, monotonic_.seconds());
    if (lan_plan_.empty()) {
        ethernet_timer_.stop();
        return lan_binding::none_needed;
    }
    const lan_binding binding = lan_.begin_run(policy_.local_address, lan_plan_.size());
    if (binding == lan_binding::failed)
        return binding;
    ethernet_timer_.setTimerType(Qt::PreciseTimer);
    // The first requests go out now, not one timer interval later.
    request_due_lan_meters();
    ethernet_timer_.start();
    // Told again because the ethernet timer, one of the inputs, has only now been started.
    tell_activity();
    return binding;
}

void meter_poller::stop_every_meter()
{
    if (!every_meter_)
        return;
    every_meter_ = false;
    policy_ = {};
    selected_.poll_alone();
    list_ = {};
    lan_plan_ = {};
    // The selected meter goes on where its round was among the others.
    plan_selected_meter_alone();
    serial_timer_.stop();
    ethernet_timer_.stop();
    // Back to the pacing of a LAN meter polled alone, one request every 500 ms.
    ethernet_timer_.setTimerType(Qt::CoarseTimer);
    ethernet_timer_.setInterval(lan_poll_interval_ms);
    // The selected LAN meter is asked on an endpoint bound anew for each request.
    lan_.end_run();
    // Clock checks still waiting are dropped with the list they were for.
    clock_checks_.reset(0);
    lan_clock_timer_.stop();
    status_.forget_awaited();
    set_com_mode(com_mode_idle);
    tell_activity();
}

void meter_poller::start_serial_scan(const QString& line_settings)
{
    enable(serial_timer_);
    // These settings go to the port only. comm_ keeps its own, so a later reopen_serial_port
    // returns to them.
    if (serial_)
        note_port_open(serial_open_port(*serial_, port_number(), line_settings));
    scan_.start(poll_);
    status_.scan_started();
    set_com_mode(com_mode_scanning);
    tell_activity();
    // Works only because the timer was enabled above; a stopped one would be left alone.
    schedule_serial_tick(scan_step_seconds);
}

// Emits no scan_finished, so the caller has to act on the returned true.
bool meter_poller::stop_scan()
{
    if (com_mode_ != com_mode_scanning)
        return false;
    set_com_mode(com_mode_idle);
    serial_timer_.stop();
    tell_activity();
    return true;
}

void meter_poller::discover(const QString& local_address)
{
    if (ended_ || !udp_)
        return;
    lan_.discover(local_address, discovery_address_);
    // Discovery has no end of its own: the replies of the next seconds count.
    discovery_replies_ = 0;
    discovery_added_ = 0;
    // Starting a running timer begins the 3 s again: a second broadcast 2 s after the first gives
    // a single discovery_finished at 5 s, counting from the second.
    discovery_timer_.start();
}

void meter_poller::finish_discovery()
{
    // This can be called before the time is up; stopping the timer keeps it from telling the
    // result a second time.
    discovery_timer_.stop();
    if (!ended_)
        emit discovery_finished(discovery_replies_, discovery_added_);
}

bool meter_poller::read_meter_clock()
{
    if (selected_.is_lan()) {
        // A LAN request that could not be sent still returns true; it just does not count in the
        // link status.
        if (lan_.send(selected_.meter().address, lan_build_clock_read_request(local_.now().time()), comm_.local_ip_text))
            request_sent(true);
        return true;
    }
    const auto address = selected_.bus_address();
    // Checked before the mode changes, so a bad address leaves polling undisturbed.
    if (!address)
        return false;
    set_com_mode(com_mode_clock);
    clock_activity_ = link_activity::reading_clock;
    tell_activity();
    if (serial_) {
        serial_request request;
        request.address = *address;
        request.kind = serial_request_kind::read_clock;
        request.to_selected = true;
        send_clock_request(request);
    }
    return true;
}

// A waiting request is sent later by serial_tick in clock mode, so callers set com_mode_clock
// first.
void meter_poller::send_clock_request(const serial_request& request)
{
    // Behind a value reply still due: the serial timer wakes when its time is over.
    if (bus_.send(request) == serial_send_result::waiting)
        schedule_serial_tick(poll_step_seconds);
}

bool meter_poller::send_meter_clock(meter_type type, const QString& address, const meter_clock& clock)
{
    if (is_lan_meter(type)) {
        // The LAN request deals with its own failures silently.
        if (lan_.send(address, lan_build_clock_packet(clock, local_.now().time()), comm_.local_ip_text))
            request_sent(address == selected_.meter().address);
        return true;
    }
    set_com_mode(com_mode_clock);
    clock_activity_ = link_activity::setting_clock;
    tell_activity();
    const auto bus_address = numeric_nearest_int(address);
    if (!bus_address || !serial_)
        return false;
    const serial_clock_values values = serial_clock_values_of(clock);
    if (!serial_clock_values_fit(values))
        return false;
    // An address off the bus is refused when the request is written, silently.
    serial_request request;
    request.address = *bus_address;
    request.kind = serial_request_kind::set_clock;
    request.clock = values;
    // The type is compared too, because the two channels of a bus meter share one address and only
    // one of them is selected.
    request.to_selected = address == selected_.meter().address && type == selected_.meter().type;
    send_clock_request(request);
    return true;
}

void meter_poller::shut_down()
{
    // Stopping the timers is not enough: bytes can still arrive and discover can still be called,
    // and both check this flag.
    ended_ = true;
    serial_timer_.stop();
    ethernet_timer_.stop();
    discovery_timer_.stop();
    lan_clock_timer_.stop();
}

// Offers every meter to the sink without stopping at the first new one, since one reply may bring
// several. The result says whether any was new, not how many; without a sink none is.
bool meter_poller::take_found(const std::vector<found_meter>& meters)
{
    bool added = false;
    for (const found_meter& meter : meters) {
        if (found_sink_ && found_sink_(meter))
            added = true;
    }
    return added;
}

void meter_poller::request_sent(bool to_selected)
{
    if (to_selected)
        status_.request_sent();
}

void meter_poller::reply_accepted()
{
    status_.reply_accepted(monotonic_.seconds());
}

void meter_poller::note_port_open(bool open)
{
    // With a LAN meter selected, or no serial port, the target already shown is kept.
    const QString target = !selected_.is_lan() && serial_ ? serial_->device_name() : status_.status().target;
    if (open)
        status_.port_opened(target);
    else if (serial_)
        status_.port_failed(target, serial_->open_failure(), serial_->error_text());
    else
        status_.port_failed(target, port_failure::none, {});
}

void meter_poller::tell_activity()
{
    engine_activity engine;
    engine.com_mode = com_mode_;
    engine.clock_activity = clock_activity_;
    // Tests whether there is an address, not its value, so the serial timer running without a bus
    // meter does not count as asking.
    engine.bus_meter_asked = serial_timer_.isActive() && serial_target_bus_address();
    engine.lan_timer_running = ethernet_timer_.isActive();
    engine.polls_list = every_meter_;
    engine.lan_requests_held = lan_requests_held_;
    engine.selected_is_lan = selected_.is_lan();
    engine.selected_address = selected_.meter().address;
    if (serial_)
        engine.serial_device = serial_->device_name();
    engine.named_now = status_.status().target;
    const shown_activity shown = link_activity_of(engine);
    status_.show(shown.activity, shown.target);
}

bool meter_poller::traffic_listened() const
{
    // Only the signal's lookup is kept between calls; whether anyone is connected is asked afresh
    // each time.
    static const QMetaMethod signal = QMetaMethod::fromSignal(&meter_poller::traffic);
    return isSignalConnected(signal);
}
