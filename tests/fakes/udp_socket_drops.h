// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the kernel says about a process's UDP sockets (Linux, /proc): the
// datagrams each one dropped because its receive buffer was full, and the
// buffer it has. Read from outside the process, as an administrator would.

#include <QtGlobal>

#include <optional>
#include <vector>

struct udp_socket_figures {
    quint16 local_port = 0;
    qint64 drops = 0;         // datagrams dropped since the socket was made
    qint64 queued_bytes = 0;  // what waits in the receive buffer now
};

// Every UDP (IPv4) socket the process holds open; nothing when its file
// descriptors or /proc/net/udp cannot be read.
std::optional<std::vector<udp_socket_figures>> udp_sockets_of_process(qint64 pid);
