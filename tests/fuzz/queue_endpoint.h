// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The LAN fuzz target's endpoint: arrivals queued by the target, read in
// place from blocks of their exact size, and no network at all.

#include "comm/port/udp_endpoint.h"
#include "fuzz/fuzz_support.h"

#include <deque>
#include <utility>
#include <vector>

// Keeps the datagrams in arrival order and notes which ones were read.
class queue_endpoint final : public udp_endpoint {
public:
    void close() override { pending_.clear(); }
    void set_remote_host(const QString&) override {}
    void set_remote_port(quint16) override {}
    bool bind(const QString&) override { return true; }
    bool send(const QByteArray&) override { return true; }
    bool has_pending_datagram() const override { return !pending_.empty(); }
    qint64 pending_datagram_size() const override { return pending_.empty() ? -1 : pending_.front().data.size(); }
    quint16 pending_sender_port() const override { return pending_.empty() ? 0 : pending_.front().sender_port; }
    udp_datagram read_datagram() override
    {
        if (pending_.empty())
            return {};
        read_.push_back(pending_.front());
        pending_.pop_front();
        return read_.back();
    }
    QString local_address() const override { return {}; }
    void set_receive_buffer_size(qint64) override {}
    qint64 receive_buffer_size() const override { return 0; }

    // Each datagram in a block of its own exact size, kept for the whole run.
    void queue(udp_datagram datagram)
    {
        blocks_.emplace_back(datagram.data);
        datagram.data = blocks_.back().view();
        pending_.push_back(datagram);
    }
    std::size_t pending() const { return pending_.size(); }
    std::vector<udp_datagram> take_read() { return std::exchange(read_, {}); }

private:
    std::deque<udp_datagram> pending_;
    std::vector<udp_datagram> read_;
    std::deque<exact_bytes> blocks_;
};
