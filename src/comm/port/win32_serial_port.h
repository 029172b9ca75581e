// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/port/line_settings.h"
#include "comm/port/serial_port.h"

#include <QByteArray>

#include <deque>
#include <functional>
#include <optional>

#include <windows.h>

class QWinEventNotifier;

// Why CreateFileW refused a COM port. Windows says "access denied" when
// another program holds the port, so that is "in use", not a rights problem.
port_failure classify_open_error(DWORD error);

// "\\.\COM12" for "COM12": the form CreateFileW needs above COM9; a device
// given in full stays as it is.
QString win32_device_path(const QString& device);

// serial_port on the Win32 API. An overlapped read of one byte is the wait
// for input (WaitCommEvent cannot be had on every driver: Wine ends it at
// once on a pseudo-terminal); once it is in, a read of what the driver holds
// takes the rest without waiting. Reads and writes finish through
// QWinEventNotifier, so the event loop never waits on the line.
class win32_serial_port final : public serial_port {
    Q_OBJECT
public:
    explicit win32_serial_port(std::function<QString(int)> resolve_device, QObject* parent = nullptr);
    ~win32_serial_port() override;
    win32_serial_port(const win32_serial_port&) = delete;
    win32_serial_port& operator=(const win32_serial_port&) = delete;

    bool set_line_settings(const QString& settings) override;
    void set_port_number(int number) override;
    bool open() override;
    void close() override;
    bool is_open() const override { return handle_ != INVALID_HANDLE_VALUE; }

    void set_dtr(bool on) override;
    void set_rts(bool on) override;
    bool selects_segments() const override { return dtr_took_ && rts_took_; }

    qint64 bytes_waiting() const override;
    QByteArray read_waiting() override;
    void hold_arrival_notice(bool held) override;
    bool write(const QByteArray& bytes) override;

    QString device_name() const override { return device_; }
    port_failure open_failure() const override { return failure_; }
    QString error_text() const override { return error_text_; }

private:
    void apply_line_settings();
    // Moves what the driver holds into received_; false when the line is gone.
    bool take_waiting_bytes();
    void arm_read();
    void finish_read();
    bool take_first_byte_and_the_rest(DWORD got);
    // While held, nothing hears the one-byte read end: asking for the bytes does.
    void collect_held_input();
    void start_write();
    void finish_write();
    void line_lost();

    std::function<QString(int)> resolve_device_;
    int port_number_ = 0;
    // What the port number resolved to when it was set or the port opened:
    // the resolver reads the per-user settings.
    QString device_;
    std::optional<serial_line_settings> settings_ = serial_line_settings{};
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    // One read and one write in flight at most, each with its own
    // OVERLAPPED; their buffers must outlive them.
    OVERLAPPED read_overlapped_{};
    OVERLAPPED write_overlapped_{};
    bool read_pending_ = false; // the one-byte read that waits for input
    char first_byte_ = 0;
    char read_buffer_[512] = {};
    QByteArray writing_;
    std::deque<QByteArray> to_write_;
    QWinEventNotifier* read_done_ = nullptr;
    QWinEventNotifier* write_done_ = nullptr;
    // Taken from the driver, not yet read.
    QByteArray received_;
    bool held_ = false;
    bool dtr_took_ = true;
    bool rts_took_ = true;
    port_failure failure_ = port_failure::none;
    QString error_text_;
};
