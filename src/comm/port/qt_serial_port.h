// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/port/line_settings.h"
#include "comm/port/serial_port.h"

#include <QSerialPort>

#include <functional>

// Why QSerialPort could not open a device. QSerialPort says PermissionError
// both when we lack the rights and when another program holds the port (its
// lock file, or TIOCEXCL): only a device we may not read and write is a
// permission problem; one we may is in use.
port_failure classify_open_error(QSerialPort::SerialPortError error, bool device_accessible);

// serial_port on QSerialPort. The port number becomes a device through the
// resolver given at construction (see serial_device_for_port).
class qt_serial_port final : public serial_port {
    Q_OBJECT
public:
    explicit qt_serial_port(std::function<QString(int)> resolve_device, QObject* parent = nullptr);
    ~qt_serial_port() override;

    bool set_line_settings(const QString& settings) override;
    void set_port_number(int number) override;
    bool open() override;
    void close() override;
    bool is_open() const override;

    void set_dtr(bool on) override;
    void set_rts(bool on) override;
    bool selects_segments() const override { return dtr_took_ && rts_took_; }

    qint64 bytes_waiting() const override;
    QByteArray read_waiting() override;
    void hold_arrival_notice(bool held) override;
    bool write(const QByteArray& bytes) override;

    QString device_name() const override;
    port_failure open_failure() const override { return failure_; }
    QString error_text() const override { return error_text_; }

private:
    void apply_line_settings();
    void on_error(QSerialPort::SerialPortError error);
    void record_open_result(bool opened, const QString& device);
    // QSerialPort reads the device only when its read notifier fires: with
    // the notifier off, the bytes stay in the device until asked for.
    void enable_read_notifier(bool on);
    void take_held_input() const;
    void close_and_restore();

    std::function<QString(int)> resolve_device_;
    // Mutable: asking how many bytes wait reads the held ones from the device.
    mutable QSerialPort port_;
    bool held_ = false;
    mutable bool taking_held_input_ = false;
    int port_number_ = 0;
    // What the port number resolved to when it was set or the port opened:
    // the resolver reads the per-user settings.
    QString device_;
    bool dtr_took_ = true;
    bool rts_took_ = true;
    std::optional<serial_line_settings> settings_ = serial_line_settings{};
    // The error QSerialPort reported during the latest open(), and its words.
    QSerialPort::SerialPortError open_error_ = QSerialPort::NoError;
    QString open_error_text_;
    port_failure failure_ = port_failure::none;
    QString error_text_;
    // The tty's settings as the program before us left them.
    std::optional<QByteArray> found_settings_;
};
