// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz targets' port on the shared table: it is always open, writes to
// nowhere and holds only the last chunk given, so it has no line for the
// cases that carry bytes; what it names is still what every port names.
#include "comm/serial_port_contract.h"
#include "fuzz/chunk_serial_port.h"

#include <QCoreApplication>
#include <QTest>

namespace {

class chunk_line final : public port_on_line {
public:
    serial_port& port() override { return port_; }
    bool send(const QByteArray& bytes) override
    {
        port_.arrive(bytes);
        return true;
    }
    QByteArray received() override { return {}; }
    QString device_for(int) const override { return {}; }
    void set_device_absent(bool) override {}

private:
    chunk_serial_port port_;
};

class chunk_rig final : public serial_port_rig {
public:
    QString no_line_reason() const override
    {
        return QStringLiteral("the fuzz targets' port is always open, writes to nowhere and keeps one chunk");
    }
    QString no_absent_device_reason() const override { return QStringLiteral("the fuzz targets' port always opens"); }
    std::unique_ptr<port_on_line> make_line() override { return std::make_unique<chunk_line>(); }
    line_control lines() const override { return line_control::unknown; }
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    chunk_rig rig;
    serial_port_contract cases(rig);
    return QTest::qExec(&cases, argc, argv);
}
