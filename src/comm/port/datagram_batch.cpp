// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/port/datagram_batch.h"

#if defined(ZARVIK_DATAGRAM_BATCH)
#include <QHostAddress>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

// Moves several IPv4 UDP datagrams per system call. receive() lends the kernel one slot of
// buffers_ per message and then copies what arrived onto the caller's queue, so the slots are free
// again when it returns. send() uses no slots: it points the kernel straight at the caller's
// bytes, which must stay alive during the call. Both repeat a call that a signal interrupted and
// report any other failure as 0.
datagram_batch::datagram_batch(std::size_t slot_count)
    : slots_(slot_count)
    , buffers_(new char[slot_count * slot_bytes])
{
}

std::size_t datagram_batch::receive(int fd, std::size_t most, std::deque<udp_datagram>& into)
{
    const std::size_t wanted = std::min(most, slots_);
    if (wanted == 0)
        return 0;
    // The headers keep pointers into parts and senders, so all three are sized once here and must
    // not grow before the call.
    std::vector<mmsghdr> messages(wanted);
    std::vector<iovec> parts(wanted);
    std::vector<sockaddr_in> senders(wanted);
    for (std::size_t i = 0; i < wanted; ++i) {
        // Slot i starts at i * slot_bytes, so slot 2 begins at byte 131072.
        parts[i] = {buffers_.get() + i * slot_bytes, slot_bytes};
        messages[i] = {};
        messages[i].msg_hdr.msg_iov = &parts[i];
        messages[i].msg_hdr.msg_iovlen = 1;
        messages[i].msg_hdr.msg_name = &senders[i];
        messages[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
    }
    int got = 0;
    do {
        got = ::recvmmsg(fd, messages.data(), static_cast<unsigned>(wanted), MSG_DONTWAIT, nullptr);
    } while (got < 0 && errno == EINTR);
    if (got <= 0)
        return 0; // nothing waiting, or a failure the next arrival retries
    for (int i = 0; i < got; ++i) {
        const mmsghdr& message = messages[static_cast<std::size_t>(i)];
        const sockaddr_in& sender = senders[static_cast<std::size_t>(i)];
        if ((message.msg_hdr.msg_flags & MSG_TRUNC) != 0 || sender.sin_family != AF_INET)
            continue; // never a part of a datagram; IPv4 only
        udp_datagram datagram;
        datagram.data = QByteArray(buffers_.get() + static_cast<std::size_t>(i) * slot_bytes,
                                   static_cast<qsizetype>(message.msg_len));
        // QHostAddress takes the number in host order, while the socket delivers it in network
        // order.
        datagram.sender_address = QHostAddress(ntohl(sender.sin_addr.s_addr)).toString();
        datagram.sender_port = ntohs(sender.sin_port);
        into.push_back(std::move(datagram));
    }
    // Skipped datagrams count too: with 10 asked for, 10 received and 1 truncated, this returns 10
    // though only 9 were queued, so a caller comparing the result with its request does not take
    // the socket for empty.
    return static_cast<std::size_t>(got);
}

std::size_t datagram_batch::send(int fd, const std::vector<datagram_to_send>& datagrams, std::size_t first, quint16 port)
{
    if (first >= datagrams.size())
        return 0;
    const std::size_t count = datagrams.size() - first;
    std::vector<mmsghdr> messages(count);
    std::vector<iovec> parts(count);
    std::vector<sockaddr_in> destinations(count);
    for (std::size_t i = 0; i < count; ++i) {
        const datagram_to_send& datagram = datagrams[first + i];
        destinations[i] = {};
        destinations[i].sin_family = AF_INET;
        destinations[i].sin_port = htons(port);
        destinations[i].sin_addr.s_addr = htonl(datagram.ipv4);
        // sendmmsg only reads the bytes.
        parts[i] = {const_cast<char*>(datagram.data->constData()), static_cast<std::size_t>(datagram.data->size())};
        messages[i] = {};
        messages[i].msg_hdr.msg_name = &destinations[i];
        messages[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
        messages[i].msg_hdr.msg_iov = &parts[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    int sent = 0;
    do {
        sent = ::sendmmsg(fd, messages.data(), static_cast<unsigned>(count), MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    // After a partial send the caller can go on at first plus this result.
    return sent < 0 ? 0 : static_cast<std::size_t>(sent);
}
#endif
