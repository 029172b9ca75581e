// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/port/udp_endpoint.h"

// Points the endpoint at each host in turn and sends; a failed send leaves false in its place and
// the rest still go out.
std::vector<bool> udp_endpoint::send_each(const std::vector<outgoing_datagram>& datagrams)
{
    std::vector<bool> sent;
    sent.reserve(datagrams.size());
    for (const outgoing_datagram& datagram : datagrams) {
        set_remote_host(datagram.remote_host);
        sent.push_back(send(datagram.data));
    }
    return sent;
}
