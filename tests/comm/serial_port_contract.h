// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every serial_port must do, whatever is behind it: one table of cases
// that every implementation (the fake, the QSerialPort wrapper, the Win32
// port, the demo's two and the fuzz targets' chunk port) runs on a rig of its
// own, so that they cannot drift apart.

#include "comm/port/serial_port.h"

#include <QObject>
#include <QString>

#include <memory>

// A port under test and the other end of its line, as the meters see it.
// The port's number 1 resolves to the line's device; other numbers to other
// devices (on a real system, ones it has not).
class port_on_line {
public:
    virtual ~port_on_line() = default;

    virtual serial_port& port() = 0;
    // Bytes from the other end.
    virtual bool send(const QByteArray& bytes) = 0;
    // Everything the port wrote so far, collected across calls.
    virtual QByteArray received() = 0;
    // The device the port names for this number (what device_name() says).
    virtual QString device_for(int number) const = 0;
    // The device for number 1 is gone (unplugged before the open), or back.
    virtual void set_device_absent(bool absent) = 0;
};

// Whether setting DTR and RTS takes on the rig's line.
enum class line_control { present, absent, unknown };

// Makes ports on lines for the shared cases, and says what its lines can do.
class serial_port_rig {
public:
    virtual ~serial_port_rig() = default;

    // Why this rig has no line here; empty when it has one. Cases that need
    // bytes to travel are skipped with this reason.
    virtual QString no_line_reason() const { return {}; }
    // Why this rig's device cannot go missing; empty when it can. Cases that
    // unplug the device are skipped with this reason.
    virtual QString no_absent_device_reason() const { return {}; }
    // A new port, closed, on a line of its own.
    virtual std::unique_ptr<port_on_line> make_line() = 0;
    virtual line_control lines() const = 0;
    // How long bytes may take to cross the line before a case gives up on
    // them: long enough for a real line on a busy machine.
    virtual int patience_ms() const { return 10000; }
};

// The shared cases, each on a fresh line from the rig. A port's own test
// class derives from it and adds its own cases: QTest runs both.
class serial_port_contract : public QObject {
    Q_OBJECT
public:
    explicit serial_port_contract(serial_port_rig& rig)
        : rig_(rig)
    {
    }

private slots:
    void line_settings_data();
    void line_settings();
    void opens_closes_and_opens_again();
    void absent_device_does_not_open();
    void write_while_closed_fails_data();
    void write_while_closed_fails();
    void bytes_both_ways_whole_and_in_order();
    void bytes_arrived_tells_of_new_bytes();
    void held_arrival_notice_data();
    void held_arrival_notice();
    void closing_drops_unread_input_data();
    void closing_drops_unread_input();
    void refused_segment_lines_do_not_stop_writing();
    void segment_lines_that_take_select_segments();
    void port_number_is_taken_only_while_closed();

private:
    void segment_lines_case(bool lines_take);

    serial_port_rig& rig_;
};
