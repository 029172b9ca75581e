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

// serial_port on the Win32 API. The wait for bytes (WaitCommEvent) and the
// writes are overlapped and finished through QWinEventNotifier, so the event
// loop never waits on the line.
class win32_serial_port final : public serial_port {
    Q_OBJECT
public:
    explicit win32_serial_port(std::function<QString(int)> resolve_device, QObject* parent = nullptr);
    ~win32_serial_port() override;

    bool set_line_settings(const QString& settings) override;
    void set_port_number(int number) override { port_number_ = number; }
    bool open() override;
    void close() override;
    bool is_open() const override { return handle_ != INVALID_HANDLE_VALUE; }

    void set_dtr(bool on) override;
    void set_rts(bool on) override;

    qint64 bytes_waiting() const override { return received_.size(); }
    QByteArray read_waiting() override;
    bool write(const QByteArray& bytes) override;

    QString device_name() const override;
    port_failure open_failure() const override { return failure_; }
    QString error_text() const override { return error_text_; }

private:
    void apply_line_settings();
    bool take_waiting_bytes();
    void start_read();
    void finish_read();
    void start_write();
    void finish_write();
    void line_lost();

    std::function<QString(int)> resolve_device_;
    int port_number_ = 0;
    std::optional<serial_line_settings> settings_ = serial_line_settings{};
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    // One read and one write in flight at most; their buffers must outlive them.
    OVERLAPPED read_overlapped_{};
    OVERLAPPED write_overlapped_{};
    char read_buffer_[512] = {};
    DWORD events_ = 0;
    bool read_pending_ = false; // a WaitCommEvent
    QByteArray writing_;
    std::deque<QByteArray> to_write_;
    QWinEventNotifier* read_done_ = nullptr;
    QWinEventNotifier* write_done_ = nullptr;
    QByteArray received_;
    port_failure failure_ = port_failure::none;
    QString error_text_;
};
