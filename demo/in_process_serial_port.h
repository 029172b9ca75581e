// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/port/line_settings.h"
#include "comm/port/serial_port.h"

#include <optional>

class sim_in_process_line;

// The demo's serial port where the system has no pseudo-terminals
// (Windows): it talks to the simulated bus in the same process. It opens
// whatever the port number, as long as the line settings read.
class in_process_serial_port final : public serial_port {
    Q_OBJECT
public:
    explicit in_process_serial_port(sim_in_process_line& line, QObject* parent = nullptr);

    bool set_line_settings(const QString& settings) override;
    void set_port_number(int) override {}
    bool open() override;
    void close() override;
    bool is_open() const override { return open_; }
    // The simulated bus hears of the lines through demo_serial_port.
    void set_dtr(bool) override {}
    void set_rts(bool) override {}
    qint64 bytes_waiting() const override { return received_.size(); }
    QByteArray read_waiting() override;
    void hold_arrival_notice(bool held) override { held_ = held; }
    bool write(const QByteArray& bytes) override;
    QString device_name() const override;

    // What the device of the demo's port 1 is called.
    static QString name();

private:
    void take(const QByteArray& bytes);

    sim_in_process_line& line_;
    std::optional<serial_line_settings> settings_ = serial_line_settings{};
    QByteArray received_;
    bool open_ = false;
    bool held_ = false;
};
