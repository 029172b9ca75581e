// SPDX-License-Identifier: GPL-3.0-or-later
// The demo's port where there are no pseudo-terminals keeps to what every
// serial_port does: the reader polls the simulated bus through it on Windows.
#include "comm/serial_port_contract.h"
#include "in_process_serial_port.h"
#include "sim_bus_line.h"

#include <QCoreApplication>
#include <QTest>

namespace {

// The bus's end of the wire is the other end of the line.
class in_process_line final : public port_on_line {
public:
    in_process_line()
    {
        QString error;
        wire_.open(error);
        QObject::connect(&wire_, &sim_bus_line::received, &wire_,
                         [this](const QByteArray& bytes) { received_ += bytes; });
    }
    serial_port& port() override { return port_; }
    bool send(const QByteArray& bytes) override
    {
        wire_.send(bytes);
        return true;
    }
    QByteArray received() override { return received_; }
    // Whatever the number, it is the one simulated bus.
    QString device_for(int) const override { return in_process_serial_port::name(); }
    void set_device_absent(bool) override {}

private:
    sim_in_process_line wire_;
    in_process_serial_port port_{wire_};
    QByteArray received_;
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
