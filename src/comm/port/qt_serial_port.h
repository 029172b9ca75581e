#pragma once

#include "comm/port/line_settings.h"
#include "comm/port/serial_port.h"

#include <QSerialPort>

#include <functional>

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

    qint64 bytes_waiting() const override;
    QByteArray read_waiting() override;
    bool write(const QByteArray& bytes) override;

    QString device_name() const override;

private:
    void apply_line_settings();
    void on_error(QSerialPort::SerialPortError error);

    std::function<QString(int)> resolve_device_;
    QSerialPort port_;
    int port_number_ = 0;
    std::optional<serial_line_settings> settings_ = serial_line_settings{};
};
