// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakes/fake_serial_port.h"

#include "comm/port/line_settings.h"

// Plays a serial port in memory, logging each command before its outcome is decided, so refused
// ones show up too. Opening needs accepted settings and a port number of at least 1. Refused
// settings close the port and drop unread input, just as close() does.
bool fake_serial_port::set_line_settings(const QString& settings)
{
    calls_ << QStringLiteral("set_line_settings ") + settings;
    settings_valid_ = parse_line_settings(settings).has_value();
    if (!settings_valid_)
        close_quietly();
    return settings_valid_;
}

void fake_serial_port::set_port_number(int number)
{
    calls_ << QStringLiteral("set_port_number %1").arg(number);
    // While open, the port keeps its number and the new one is dropped.
    if (!open_)
        port_number_ = number;
}

bool fake_serial_port::open()
{
    calls_ << QStringLiteral("open");
    // A port already open stays open and returns true, even when open_fails_ is set.
    if (!open_ && settings_valid_ && !open_fails_ && port_number_ >= 1)
        open_ = true;
    return open_;
}

void fake_serial_port::close()
{
    calls_ << QStringLiteral("close");
    close_quietly();
}

void fake_serial_port::set_dtr(bool on)
{
    calls_ << QStringLiteral("set_dtr %1").arg(on ? 1 : 0);
    dtr_ = on;
}

void fake_serial_port::set_rts(bool on)
{
    calls_ << QStringLiteral("set_rts %1").arg(on ? 1 : 0);
    rts_ = on;
}

QByteArray fake_serial_port::read_waiting()
{
    QByteArray bytes;
    // The swap leaves input_ empty, so no byte is handed out twice.
    bytes.swap(input_);
    return bytes;
}

bool fake_serial_port::write(const QByteArray& bytes)
{
    calls_ << QStringLiteral("write ") + QString::fromLatin1(bytes.toHex(' ').toUpper());
    if (!open_ || write_fails_)
        return false;
    written_.push_back(bytes);
    return true;
}

QString fake_serial_port::device_name() const
{
    return QStringLiteral("fake%1").arg(port_number_);
}

void fake_serial_port::feed_input(const QByteArray& bytes)
{
    input_.append(bytes);
    // Bytes fed while held raise no signal later, when the hold ends.
    if (!held_)
        emit bytes_arrived();
}
