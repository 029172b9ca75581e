// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Several datagrams in one system call (Linux recvmmsg/sendmmsg) on a bound,
// non-blocking IPv4 UDP socket. Only where the system has them.
#include "comm/port/udp_endpoint.h"

#include <QtGlobal>

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

#if defined(Q_OS_LINUX)
#define ZARVIK_DATAGRAM_BATCH 1

struct datagram_to_send {
    quint32 ipv4 = 0; // host order
    const QByteArray* data = nullptr;
};

class datagram_batch {
public:
    // Room for `slot_count` datagrams of any size at a time.
    explicit datagram_batch(std::size_t slot_count);

    // Takes up to `most` datagrams waiting on `fd` (never more than the
    // slots), without waiting, onto the back of `into`. Returns how many;
    // fewer than asked means the socket had no more.
    std::size_t receive(int fd, std::size_t most, std::deque<udp_datagram>& into);

    // Sends datagrams[first...] to `port`, in order, as one call: returns how
    // many went out before the first that failed (0: the first failed).
    static std::size_t send(int fd, const std::vector<datagram_to_send>& datagrams, std::size_t first, quint16 port);

    static constexpr std::size_t slot_bytes = 65536; // any UDP datagram, whole

private:
    std::size_t slots_;
    // Left uninitialised: the system touches only the bytes it writes.
    std::unique_ptr<char[]> buffers_;
};
#endif
