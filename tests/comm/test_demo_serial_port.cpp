// SPDX-License-Identifier: GPL-3.0-or-later
// The demo's wrapper, which tells the simulated bus each frame's segment
// lines, keeps to what every serial_port does: it passes the port's promises
// through, on the in-process port it wraps where there are no pseudo-terminals.
#include "demo_serial_port.h"
#include "in_process_wire.h"
#include "sim_serial_bus.h"

#include <QCoreApplication>
#include <QTest>

namespace {

class demo_line final : public in_process_wire {
public:
    serial_port& port() override { return port_; }

private:
    in_process_serial_port inner_{wire()};
    // Only told the lines here, never started: the rig is the other end.
    sim_serial_bus bus_;
    demo_serial_port port_{inner_, bus_};
};

class demo_rig final : public serial_port_rig {
public:
    QString no_absent_device_reason() const override
    {
        return QStringLiteral("the wrapped port is the in-process bus: its device cannot go missing");
    }
    std::unique_ptr<port_on_line> make_line() override { return std::make_unique<demo_line>(); }
    // The lines reach the simulated bus with every frame.
    line_control lines() const override { return line_control::present; }
    int patience_ms() const override { return 500; }
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    demo_rig rig;
    serial_port_contract cases(rig);
    return QTest::qExec(&cases, argc, argv);
}
