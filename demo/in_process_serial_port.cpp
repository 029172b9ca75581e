// SPDX-License-Identifier: GPL-3.0-or-later
#include "in_process_serial_port.h"

#include "sim_bus_line.h"

#include <utility>

// Serves as a serial port whose far end is an object in the same process. take() gathers what the
// line delivers until read_waiting() empties the buffer, and write() hands bytes straight to the
// line. While the port is closed, neither direction passes anything.
in_process_serial_port::in_process_serial_port(sim_in_process_line& line, QObject* parent)
    : serial_port(parent)
    , line_(line)
{
    connect(&line_, &sim_in_process_line::to_client, this, &in_process_serial_port::take);
}

QString in_process_serial_port::name()
{
    return QStringLiteral("simulated bus");
}

bool in_process_serial_port::set_line_settings(const QString& settings)
{
    settings_ = parse_line_settings(settings);
    // Unreadable settings also close an open port and drop its waiting bytes; open() then fails
    // until readable ones are set.
    if (!settings_)
        close();
    return settings_.has_value();
}

bool in_process_serial_port::open()
{
    open_ = settings_.has_value();
    return open_;
}

void in_process_serial_port::close()
{
    open_ = false;
    received_.clear();
}

QByteArray in_process_serial_port::read_waiting()
{
    return std::exchange(received_, QByteArray());
}

bool in_process_serial_port::write(const QByteArray& bytes)
{
    if (!open_)
        return false;
    line_.from_client(bytes);
    return true;
}

QString in_process_serial_port::device_name() const
{
    return name();
}

void in_process_serial_port::take(const QByteArray& bytes)
{
    // A closed port hears nothing, as a closed device would.
    if (!open_)
        return;
    received_ += bytes;
    // Releasing the hold emits nothing for bytes that came meanwhile; the holder has to check
    // bytes_waiting().
    if (!held_)
        emit bytes_arrived();
}
