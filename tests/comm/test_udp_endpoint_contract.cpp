// SPDX-License-Identifier: GPL-3.0-or-later
// The shared udp_endpoint cases on each implementation: the QUdpSocket
// wrapper and the demo's wrapper on loopback addresses the test picks, the
// fake and the fuzz target's queue without a network.
#include "base/wine.h"
#include "comm/port/qt_udp_endpoint.h"
#include "comm/udp_endpoint_contract.h"
#include "comm/udp_loopback_wire.h"
#include "demo_udp_endpoint.h"
#include "fakes/fake_udp_endpoint.h"
#include "fuzz/queue_endpoint.h"

#include <QCoreApplication>
#include <QTest>

#include <cstdio>

namespace {

class qt_wire final : public udp_loopback_wire {
public:
    udp_endpoint& endpoint() override { return endpoint_; }

private:
    qt_udp_endpoint endpoint_;
};

// Its discovery goes to an address of the test's own block, never to a
// broadcast: the cases here send elsewhere, so every datagram is the real one's.
class demo_wire final : public udp_loopback_wire {
public:
    udp_endpoint& endpoint() override { return endpoint_; }

private:
    qt_udp_endpoint real_;
    demo_udp_endpoint endpoint_{real_, local_address(), {peer_address()}};
};

class network_rig final : public udp_endpoint_rig {
public:
    explicit network_rig(bool demo)
        : demo_(demo)
    {
    }
    std::unique_ptr<endpoint_on_wire> make_wire() override
    {
        if (demo_)
            return std::make_unique<demo_wire>();
        return std::make_unique<qt_wire>();
    }

private:
    bool demo_;
};

// The in-memory endpoints' meter and binding: addresses in memory only, nothing goes on the network.
class in_memory_wire : public endpoint_on_wire {
public:
    QString peer_address() const override { return QStringLiteral("127.9.0.1"); }
    quint16 peer_port() const override { return 28674; }
    QString local_address() const override { return QStringLiteral("127.9.0.2"); }
};

// The fake keeps what it sent, with the binding it went out from, and is
// handed what the meters send.
class fake_wire final : public in_memory_wire {
public:
    udp_endpoint& endpoint() override { return endpoint_; }
    bool send_to_endpoint(const QByteArray& data) override
    {
        endpoint_.inject_datagram(data, peer_address(), peer_port());
        return true;
    }
    std::vector<udp_datagram> received() override
    {
        std::vector<udp_datagram> got;
        for (const auto& sent : endpoint_.sent()) {
            if (sent.host == peer_address() && sent.port == peer_port())
                got.push_back({sent.data, sent.bound_address, 0});
        }
        return got;
    }

private:
    fake_udp_endpoint endpoint_;
};

class fake_rig final : public udp_endpoint_rig {
public:
    std::unique_ptr<endpoint_on_wire> make_wire() override { return std::make_unique<fake_wire>(); }
    int patience_ms() const override { return 500; }
};

class queue_wire final : public in_memory_wire {
public:
    udp_endpoint& endpoint() override { return endpoint_; }
    bool send_to_endpoint(const QByteArray& data) override
    {
        endpoint_.queue({data, peer_address(), peer_port()});
        return true;
    }
    std::vector<udp_datagram> received() override { return {}; }

private:
    queue_endpoint endpoint_;
};

class queue_rig final : public udp_endpoint_rig {
public:
    QString no_outgoing_reason() const override { return QStringLiteral("the fuzz target's endpoint sends nowhere"); }
    QString no_arrival_notice_reason() const override
    {
        return QStringLiteral("the fuzz target tells arrivals itself");
    }
    std::unique_ptr<endpoint_on_wire> make_wire() override { return std::make_unique<queue_wire>(); }
    int patience_ms() const override { return 500; }
};

// The cases' output names the class only: the rig is named before them.
template <typename rig_type, typename... args>
int run_cases(int argc, char* argv[], const char* name, args... rig_args)
{
    std::printf("--- on %s\n", name);
    std::fflush(stdout);
    rig_type rig(rig_args...);
    udp_endpoint_contract cases(rig);
    return QTest::qExec(&cases, argc, argv);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int failed = 0;
    if (running_under_wine()) {
        // Its meters share a port on addresses of their own, which Wine cannot.
        std::printf("--- not on qt_udp_endpoint and demo_udp_endpoint: Wine binds a loopback address "
                    "as the whole loopback network\n");
    } else {
        failed += run_cases<network_rig>(argc, argv, "qt_udp_endpoint", false);
        failed += run_cases<network_rig>(argc, argv, "demo_udp_endpoint", true);
    }
    failed += run_cases<fake_rig>(argc, argv, "fake_udp_endpoint");
    failed += run_cases<queue_rig>(argc, argv, "queue_endpoint");
    return failed;
}
