// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/port/serial_port.h"

class sim_serial_bus;

// The real serial port of the demo, which also tells the simulated bus the
// segment lines each frame was written with: a pseudo-terminal carries no
// DTR/RTS, and without them every simulated meter would answer in all
// three segments.
class demo_serial_port final : public serial_port {
    Q_OBJECT
public:
    demo_serial_port(serial_port& real, sim_serial_bus& bus, QObject* parent = nullptr);

    bool set_line_settings(const QString& settings) override { return real_.set_line_settings(settings); }
    void set_port_number(int number) override { real_.set_port_number(number); }
    bool open() override { return real_.open(); }
    void close() override { real_.close(); }
    bool is_open() const override { return real_.is_open(); }
    void set_dtr(bool on) override;
    void set_rts(bool on) override;
    // The simulated bus is told the lines with every frame.
    bool selects_segments() const override { return true; }
    qint64 bytes_waiting() const override { return real_.bytes_waiting(); }
    QByteArray read_waiting() override { return real_.read_waiting(); }
    void hold_arrival_notice(bool held) override { real_.hold_arrival_notice(held); }
    bool write(const QByteArray& bytes) override;
    QString device_name() const override { return real_.device_name(); }
    port_failure open_failure() const override { return real_.open_failure(); }
    QString error_text() const override { return real_.error_text(); }

private:
    serial_port& real_;
    sim_serial_bus& bus_;
    bool dtr_ = false;
    bool rts_ = false;
};
