// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo_serial_port.h"

#include "sim_serial_bus.h"

demo_serial_port::demo_serial_port(serial_port& real, sim_serial_bus& bus, QObject* parent)
    : serial_port(parent)
    , real_(real)
    , bus_(bus)
{
    connect(&real_, &serial_port::bytes_arrived, this, &serial_port::bytes_arrived);
}

void demo_serial_port::set_dtr(bool on)
{
    dtr_ = on;
    real_.set_dtr(on);
}

void demo_serial_port::set_rts(bool on)
{
    rts_ = on;
    real_.set_rts(on);
}

bool demo_serial_port::write(const QByteArray& bytes)
{
    // The bus reads the frame only once this handler has returned to the
    // event loop, so the note is in place before the bytes are looked at.
    const bool written = real_.write(bytes);
    if (written)
        bus_.note_segment_lines(rts_, dtr_);
    return written;
}
