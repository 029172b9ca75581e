// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One frame or datagram on a link, as the engine saw it; the traffic view
// lists these. The engine fills in what it made of a received one, since only
// it knows which address and which mode it was waiting for.
#include <QByteArray>
#include <QString>

enum class traffic_direction { sent, received };
enum class traffic_link { serial, lan };

enum class traffic_verdict {
    none,                // a sent frame
    accepted,            // taken as a reply
    bad_checksum,
    not_for_this_meter,  // a reply from another bus address
    too_short,
    from_another_sender, // a datagram from an address or port we did not ask
    not_expected,        // a well-formed reply the current mode has no use for
};

struct traffic_event {
    // Milliseconds since 1970 (UTC): the local time is made only when the
    // line is shown.
    qint64 when_ms = 0;
    traffic_direction direction = traffic_direction::sent;
    traffic_link link = traffic_link::serial;
    QString peer;     // serial: the device; LAN: "address:port"
    QByteArray bytes; // as on the wire; may share a far larger read buffer
    traffic_verdict verdict = traffic_verdict::none;
    // A sent serial frame: the bus address it is for, when the segment lines
    // pick it out of the three that share its address byte; 0 otherwise.
    int bus_address = 0;
};
