// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// When the LAN meters of a list are asked. All of them share one endpoint,
// so the replies of a list asked at once arrive at once, faster than they are
// read, and the socket's receive buffer overflows. The list is asked in
// batches spread evenly over the interval instead: each meter once an
// interval, always at the same place in it; a short list (up to
// lan_batch_size meters) still goes out at once.

#include <QtGlobal>

#include <cstddef>
#include <vector>

// The most meters asked at once, unless the interval has no room for that
// many batches at least lan_least_batch_spacing_seconds apart (then the
// fewest batches that do fit). Batch sizes differ by one at most.
inline constexpr std::size_t lan_batch_size = 16;
inline constexpr double lan_least_batch_spacing_seconds = 0.1;
// What one values reply may cost in the receive buffer: the system counts the
// buffer the datagram arrived in (2.3 KB for a 1328-byte reply on loopback,
// up to 4 KB from some network cards), not its 1328 bytes.
inline constexpr qint64 lan_reply_buffer_cost = 4096;

struct lan_batch_plan {
    std::size_t batches = 0;
    double spacing_seconds = 0; // between the starts of two batches
};
lan_batch_plan plan_lan_batches(std::size_t meters, double interval_seconds);

// The receive buffer that holds a reply from every meter of the list at once
// (each has one request out at most).
qint64 lan_receive_buffer_bytes(std::size_t meters);

// The meters at positions [first, end) of the list.
struct lan_batch {
    std::size_t first = 0;
    std::size_t end = 0;
    bool ends_interval = false; // the last batch of an interval
    bool operator==(const lan_batch&) const = default;
};

class lan_request_schedule {
public:
    lan_request_schedule() = default;
    // The first batch is due at `now`.
    lan_request_schedule(std::size_t meters, double interval_seconds, double now);

    const lan_batch_plan& plan() const { return plan_; }
    // The batches due by `now`, in order, at most one interval's worth; the
    // schedule moves past them. Turns missed by more than an interval (the
    // program was held up) are not made up: each meter keeps its place.
    std::vector<lan_batch> take_due(double now);
    // When the next batch is due.
    double next_due() const { return due(next_); }

private:
    double due(quint64 turn) const;
    lan_batch batch(std::size_t index) const;

    std::size_t meters_ = 0;
    double interval_ = 0;
    lan_batch_plan plan_;
    double start_ = 0;
    quint64 next_ = 0; // turns since the start: batch next_ % batches of interval next_ / batches
};
