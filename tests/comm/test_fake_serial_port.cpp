// SPDX-License-Identifier: GPL-3.0-or-later
// The fake the engine tests use keeps to what every serial_port does.
#include "comm/serial_port_contract.h"
#include "fakes/fake_serial_port.h"

#include <QCoreApplication>
#include <QTest>

namespace {

// The fake is its own line: what the meters send is fed to it, and what it
// wrote is what the meters hear.
class fake_line final : public port_on_line {
public:
    serial_port& port() override { return port_; }
    bool send(const QByteArray& bytes) override
    {
        port_.feed_input(bytes);
        return true;
    }
    QByteArray received() override
    {
        QByteArray all;
        for (const QByteArray& frame : port_.written())
            all += frame;
        return all;
    }
    QString device_for(int number) const override { return QStringLiteral("fake%1").arg(number); }
    void set_device_absent(bool absent) override
    {
        port_.set_open_failure(absent ? port_failure::not_found : port_failure::none,
                               absent ? QStringLiteral("No such device") : QString());
    }

private:
    fake_serial_port port_;
};

class fake_rig final : public serial_port_rig {
public:
    std::unique_ptr<port_on_line> make_line() override { return std::make_unique<fake_line>(); }
    // It keeps whatever DTR and RTS it is given.
    line_control lines() const override { return line_control::present; }
    // Its bytes cross at once: a case that waits for more waits in vain.
    int patience_ms() const override { return 500; }
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    fake_rig rig;
    serial_port_contract cases(rig);
    return QTest::qExec(&cases, argc, argv);
}
