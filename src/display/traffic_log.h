// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The traffic view's record: the latest frames and datagrams, and the line
// each one reads as. No widgets.
#include "comm/parameter_catalogue.h"
#include "comm/traffic_event.h"

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

// The fields a LAN datagram's line reads, most of them past the bytes kept.
struct lan_traffic_fields {
    qint16 code = 0;
    qint16 header = 0;
    bool discovery_reply = false;
    std::array<quint8, 4> discovered{};  // a discovery reply: the meter's address
    std::array<qint16, 7> clock{};       // clock packets: second, minute, hour, weekday, day, month, year
    std::array<float, 3> first_values{}; // a values reply
};

// An event as the log keeps it. Only its first bytes are kept, in a copy of
// their own: a received chunk may be a slice of a read buffer many times its
// size, and line noise comes in chunks of a kilobyte.
struct kept_traffic {
    static constexpr qsizetype most_bytes = 64;

    qint64 when_ms = 0;
    traffic_direction direction = traffic_direction::sent;
    traffic_link link = traffic_link::serial;
    traffic_verdict verdict = traffic_verdict::none;
    int bus_address = 0;
    QString peer;
    QByteArray bytes;  // at most most_bytes
    qsizetype size = 0; // on the wire
    std::optional<lan_traffic_fields> lan;
    // Not traffic: a message for whoever reads the log (a port that would
    // not open, with the advice that did not fit the status bar).
    QString note;

    qsizetype bytes_left_out() const { return size - bytes.size(); }
};

kept_traffic keep_traffic(const traffic_event& event);

// The last `capacity` events, oldest first. Recording stores the event and
// nothing else, so it costs next to nothing while no one looks.
class traffic_log {
public:
    static constexpr std::size_t capacity = 2000;

    void record(const traffic_event& event);
    void note(qint64 when_ms, const QString& text);
    void clear();
    std::size_t size() const { return events_.size(); }
    // 0 is the oldest kept.
    const kept_traffic& at(std::size_t index) const;
    // Events recorded since the log was made (or cleared), dropped ones included.
    quint64 recorded() const { return recorded_; }

private:
    void keep(kept_traffic kept);

    std::vector<kept_traffic> events_;
    std::size_t oldest_ = 0; // where the oldest lies once the ring is full
    quint64 recorded_ = 0;
    // The peers seen last: each event shares their text instead of holding
    // its own copy.
    std::array<QString, 4> peers_;
};

// Kept whole, 2000 events of their largest come to well under a megabyte
// (with room for the allocator's own share of each).
static_assert(traffic_log::capacity * (sizeof(kept_traffic) + kept_traffic::most_bytes + 64) < 1024 * 1024);

// "12:04:31.250  TX  serial  /dev/ttyUSB0  00 2E 06 FE 04 7F 00 4D  read v1 (Volt), address 5"
QString describe_traffic(const kept_traffic& event, const parameter_catalogue& catalogue);
QString describe_traffic(const traffic_event& event, const parameter_catalogue& catalogue);

// The name of a quantity (the CSV log's column name), by index 0 to 39.
QString quantity_name(std::size_t index);
