// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A serial port that hands out one chunk of input per read, as a port does
// between ticks: for the targets that drive the serial receive path directly.

#include "comm/port/serial_port.h"

#include <QByteArray>
#include <QString>

#include <utility>

class chunk_serial_port final : public serial_port {
public:
    bool set_line_settings(const QString&) override { return true; }
    void set_port_number(int) override {}
    bool open() override { return true; }
    void close() override {}
    bool is_open() const override { return true; }
    void set_dtr(bool) override {}
    void set_rts(bool) override {}
    qint64 bytes_waiting() const override { return waiting_.size(); }
    QByteArray read_waiting() override { return std::exchange(waiting_, QByteArray()); }
    bool write(const QByteArray&) override { return true; }
    QString device_name() const override { return {}; }

    void arrive(const QByteArray& bytes) { waiting_ = bytes; }

private:
    QByteArray waiting_;
};
