// SPDX-License-Identifier: GPL-3.0-or-later
// The demo's port where there are no pseudo-terminals keeps to what every
// serial_port does: the reader polls the simulated bus through it on Windows.
#include "in_process_wire.h"

#include <QCoreApplication>
#include <QTest>

namespace {

class in_process_line final : public in_process_wire {
public:
    serial_port& port() override { return port_; }

private:
    in_process_serial_port port_{wire()};
};

class in_process_rig final : public serial_port_rig {
public:
    QString no_absent_device_reason() const override
    {
        return QStringLiteral("the simulated bus is in the process: its device cannot go missing");
    }
    std::unique_ptr<port_on_line> make_line() override { return std::make_unique<in_process_line>(); }
    // It drops DTR and RTS; the demo's wrapper tells the bus of them.
    line_control lines() const override { return line_control::unknown; }
    // Bytes cross in one turn of the event loop.
    int patience_ms() const override { return 500; }
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    in_process_rig rig;
    serial_port_contract cases(rig);
    return QTest::qExec(&cases, argc, argv);
}
