// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The line of the demo's in-process bus as a port's contract sees it: the
// bus's end of the wire is the rig's end, and whatever the port number, it
// is the one simulated bus. A line adds the port under test on wire().
#include "comm/serial_port_contract.h"
#include "in_process_serial_port.h"
#include "sim_bus_line.h"

class in_process_wire : public port_on_line {
public:
    in_process_wire()
    {
        QString error;
        wire_.open(error);
        QObject::connect(&wire_, &sim_bus_line::received, &wire_,
                         [this](const QByteArray& bytes) { received_ += bytes; });
    }
    bool send(const QByteArray& bytes) override
    {
        wire_.send(bytes);
        return true;
    }
    QByteArray received() override { return received_; }
    QString device_for(int) const override { return in_process_serial_port::name(); }
    void set_device_absent(bool) override {}

protected:
    sim_in_process_line& wire() { return wire_; }

private:
    sim_in_process_line wire_;
    QByteArray received_;
};
