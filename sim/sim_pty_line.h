// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sim_bus_line.h"

class QSocketNotifier;

// The bus on a pseudo-terminal: a program opens device_path() like a serial port.
class sim_pty_line final : public sim_bus_line
{
    Q_OBJECT
public:
    using sim_bus_line::sim_bus_line;
    ~sim_pty_line() override;

    bool open(QString& error) override;
    void close() override;
    bool is_open() const override { return master_fd_ >= 0; }
    void send(const QByteArray& bytes) override;
    QString device_path() const override { return device_path_; }
    // Stays 0 as long as the slave end is held open, whatever clients do.
    int line_errors() const override { return line_errors_; }

private:
    void read_master();

    QString device_path_;
    int master_fd_ = -1;
    int slave_fd_ = -1;
    int line_errors_ = 0;
    QSocketNotifier* notifier_ = nullptr;
};
