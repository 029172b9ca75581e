// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/port/qt_serial_port.h"

#include "comm/port/tty_line.h"

#include <QFileInfo>
#include <QSocketNotifier>

namespace {

QSerialPort::Parity qt_parity(serial_parity parity)
{
    switch (parity) {
    case serial_parity::none: return QSerialPort::NoParity;
    case serial_parity::even: return QSerialPort::EvenParity;
    case serial_parity::odd: return QSerialPort::OddParity;
    case serial_parity::mark: return QSerialPort::MarkParity;
    case serial_parity::space: return QSerialPort::SpaceParity;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits qt_stop_bits(serial_stop_bits bits)
{
    switch (bits) {
    case serial_stop_bits::one: return QSerialPort::OneStop;
    case serial_stop_bits::one_and_half: return QSerialPort::OneAndHalfStop;
    case serial_stop_bits::two: return QSerialPort::TwoStop;
    }
    return QSerialPort::OneStop;
}

// On Windows a COM port is no file, so this is false there, and a refused
// COM port reads as in use, which is what "access denied" means for one.
bool device_file_refuses_us(const QString& device)
{
    const QFileInfo file(device);
    return file.exists() && !(file.isReadable() && file.isWritable());
}

} // namespace

port_failure classify_open_error(QSerialPort::SerialPortError error, bool device_accessible)
{
    switch (error) {
    case QSerialPort::NoError: return port_failure::none;
    case QSerialPort::DeviceNotFoundError: return port_failure::not_found;
    case QSerialPort::PermissionError: return device_accessible ? port_failure::busy : port_failure::permission;
    default: return port_failure::other;
    }
}

qt_serial_port::qt_serial_port(std::function<QString(int)> resolve_device, QObject* parent)
    : serial_port(parent)
    , resolve_device_(std::move(resolve_device))
{
    connect(&port_, &QSerialPort::readyRead, this, [this] {
        if (!taking_held_input_)
            emit bytes_arrived();
    });
    connect(&port_, &QSerialPort::errorOccurred, this, &qt_serial_port::on_error);
}

qt_serial_port::~qt_serial_port()
{
    // No error handling while the port goes away with us.
    port_.disconnect(this);
    close_and_restore();
}

void qt_serial_port::close_and_restore()
{
    if (port_.isOpen())
        port_.close();
    // QSerialPort put back what it found, which was ours: the tty gets what
    // the program before us left.
    if (found_settings_)
        restore_tty_line(device_, *found_settings_);
    found_settings_.reset();
}

bool qt_serial_port::set_line_settings(const QString& settings)
{
    settings_ = parse_line_settings(settings);
    if (!settings_) {
        close();
        return false;
    }
    if (port_.isOpen())
        apply_line_settings();
    return true;
}

void qt_serial_port::set_port_number(int number)
{
    // An open port stays on its device, and device_name() names that one.
    if (port_.isOpen())
        return;
    port_number_ = number;
    device_ = resolve_device_ ? resolve_device_(port_number_) : QString();
}

bool qt_serial_port::open()
{
    if (port_.isOpen())
        return true;
    if (!settings_)
        return false;
    // The device chosen for the number may have changed since it was set.
    device_ = resolve_device_ ? resolve_device_(port_number_) : QString();
    const QString device = device_;
    if (device.isEmpty()) {
        failure_ = port_failure::not_found;
        error_text_.clear();
        return false;
    }
    port_.setPortName(device);
    apply_line_settings();
    port_.setFlowControl(QSerialPort::NoFlowControl);
    // Whatever state another program left the tty in, it opens.
    found_settings_ = prepare_tty_line(device, *settings_);
    // QSerialPort applies the settings given before the open as it opens.
    open_error_ = QSerialPort::NoError;
    const bool opened = port_.open(QIODevice::ReadWrite);
    record_open_result(opened, device);
    if (!opened && found_settings_) {
        restore_tty_line(device, *found_settings_);
        found_settings_.reset();
    }
    if (!opened && failure_ == port_failure::other) {
        const QString not_taken = tty_setting_not_taken(device, *settings_);
        if (!not_taken.isEmpty())
            error_text_ += QStringLiteral(" (%1)").arg(not_taken);
    }
    port_.clearError();
    if (opened && held_)
        enable_read_notifier(false);
    return opened;
}

void qt_serial_port::record_open_result(bool opened, const QString& device)
{
    if (opened) {
        failure_ = port_failure::none;
        error_text_.clear();
        return;
    }
    // on_error has already cleared the port's latched error and kept it here.
    failure_ = classify_open_error(open_error_, !device_file_refuses_us(device));
    if (failure_ == port_failure::none)
        failure_ = port_failure::other;
    error_text_ = open_error_text_;
}

void qt_serial_port::close()
{
    close_and_restore();
    port_.clearError();
}

bool qt_serial_port::is_open() const
{
    return port_.isOpen();
}

void qt_serial_port::set_dtr(bool on)
{
    // A port without modem lines (a pseudo terminal) refuses this; the bus
    // then simply has no segment selection, and writing still works.
    dtr_took_ = port_.setDataTerminalReady(on);
    if (!dtr_took_)
        port_.clearError();
}

void qt_serial_port::set_rts(bool on)
{
    rts_took_ = port_.setRequestToSend(on);
    if (!rts_took_)
        port_.clearError();
}

qint64 qt_serial_port::bytes_waiting() const
{
    take_held_input();
    return port_.isOpen() ? port_.bytesAvailable() : 0;
}

QByteArray qt_serial_port::read_waiting()
{
    take_held_input();
    if (!port_.isOpen())
        return {};
    const QByteArray bytes = port_.readAll();
    // Reading turns QSerialPort's notifier back on.
    if (held_)
        enable_read_notifier(false);
    return bytes;
}

void qt_serial_port::hold_arrival_notice(bool held)
{
    held_ = held;
    enable_read_notifier(!held);
}

void qt_serial_port::enable_read_notifier(bool on)
{
    if (!port_.isOpen())
        return;
    for (QSocketNotifier* notifier : port_.findChildren<QSocketNotifier*>()) {
        if (notifier->type() == QSocketNotifier::Read)
            notifier->setEnabled(on);
    }
}

void qt_serial_port::take_held_input() const
{
    if (!held_ || !port_.isOpen() || taking_held_input_)
        return;
    // Reads what the device holds into QSerialPort's buffer, without waiting.
    taking_held_input_ = true;
    port_.waitForReadyRead(0);
    taking_held_input_ = false;
}

bool qt_serial_port::write(const QByteArray& bytes)
{
    if (!port_.isOpen())
        return false;
    return port_.write(bytes) == bytes.size();
}

QString qt_serial_port::device_name() const
{
    return device_;
}

void qt_serial_port::apply_line_settings()
{
    if (!settings_)
        return;
    port_.setBaudRate(settings_->baud_rate);
    port_.setParity(qt_parity(settings_->parity));
    port_.setDataBits(static_cast<QSerialPort::DataBits>(settings_->data_bits));
    port_.setStopBits(qt_stop_bits(settings_->stop_bits));
}

void qt_serial_port::on_error(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError:
        return;
    case QSerialPort::ReadError:
    case QSerialPort::ResourceError:
        // The other end is gone (adapter unplugged). QSerialPort would go on
        // reporting this thousands of times a second; close once, and the
        // next request reopens the port when the device is back.
        close_and_restore();
        port_.clearError();
        return;
    default:
        open_error_ = error;
        open_error_text_ = port_.errorString();
        // Unsupported line control, a failed write or open: the caller sees
        // the result of its call; the latched error must not linger.
        port_.clearError();
        return;
    }
}
