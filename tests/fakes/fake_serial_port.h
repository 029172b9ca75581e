// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/port/serial_port.h"

#include <QStringList>

#include <vector>

// A serial port for tests. Every command is logged in order in calls(), e.g.
//   "set_line_settings 4800,e,8,1", "set_port_number 3", "open", "close",
//   "set_rts 1", "set_dtr 0", "write 00 2E 03 EA E7"
// (queries such as is_open are not logged). Line settings are checked like the
// real port's; feed_input() plays the meters' side.
class fake_serial_port final : public serial_port {
    Q_OBJECT
public:
    using serial_port::serial_port;

    bool set_line_settings(const QString& settings) override;
    void set_port_number(int number) override;
    bool open() override;
    void close() override;
    bool is_open() const override { return open_; }

    void set_dtr(bool on) override;
    void set_rts(bool on) override;

    qint64 bytes_waiting() const override { return input_.size(); }
    QByteArray read_waiting() override;
    bool write(const QByteArray& bytes) override;
    void hold_arrival_notice(bool held) override { held_ = held; }

    QString device_name() const override;
    port_failure open_failure() const override { return open_ ? port_failure::none : failure_; }
    QString error_text() const override { return open_ ? QString() : failure_text_; }

    // --- test controls ---
    const QStringList& calls() const { return calls_; }
    void clear_calls() { calls_.clear(); }
    // Frames actually written, in order.
    const std::vector<QByteArray>& written() const { return written_; }
    bool dtr() const { return dtr_; }
    bool rts() const { return rts_; }
    int port_number() const { return port_number_; }

    // open() fails while set (like a busy or absent device).
    void set_open_fails(bool fails) { open_fails_ = fails; }
    // open() fails for this reason, in these words, until cleared with none.
    void set_open_failure(port_failure failure, const QString& text = {})
    {
        failure_ = failure;
        failure_text_ = text;
        open_fails_ = failure != port_failure::none;
    }
    // write() fails while set.
    void set_write_fails(bool fails) { write_fails_ = fails; }
    bool arrival_notice_held() const { return held_; }
    // Bytes from the meters: waiting input, then bytes_arrived unless held.
    void feed_input(const QByteArray& bytes);
    // The device vanished: closed without a close() call.
    void unplug() { close_quietly(); }

private:
    // Closed, and what was not read is gone, as with a real port.
    void close_quietly()
    {
        open_ = false;
        input_.clear();
    }

    QStringList calls_;
    std::vector<QByteArray> written_;
    QByteArray input_;
    int port_number_ = 0;
    bool settings_valid_ = true;
    bool open_ = false;
    bool open_fails_ = false;
    port_failure failure_ = port_failure::none;
    QString failure_text_;
    bool write_fails_ = false;
    bool dtr_ = false;
    bool rts_ = false;
    bool held_ = false;
};
