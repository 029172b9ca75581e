// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The clock checks of a list's meters (the logger's clock keeping), pure,
// with the time passed in: which clocks wait for a check, which runs, and
// the deadline of each LAN meter's request. A bus meter's check waits for
// the end of one of its rounds and runs on the bus one at a time, a request
// at each pacing step; a LAN meter's check starts after the meter's next
// reply (or after one request went by unanswered) and gives each of its
// requests until a deadline. The engine sends what a step asks for.
#include "comm/meter_clock_check.h"

#include <QDateTime>

#include <cstddef>
#include <map>
#include <optional>
#include <variant>
#include <vector>

// A check that is over, told for each meter of the list that shares the clock.
struct finished_clock_check {
    std::vector<int> targets;
    clock_check_outcome outcome;
};

// What a check does next: a request to send, or it is over.
using clock_check_step = std::variant<clock_check_request, finished_clock_check>;

class list_clock_checks {
public:
    // A new list with this many LAN meters; every check is dropped.
    void reset(std::size_t lan_meters);

    // Checks the clock at this bus address (the two channels of a meter share
    // one) for the meter of the list at `target`. A clock whose check is
    // waiting or running is not checked twice: the target joins it.
    void add_bus_clock(int address, int target, double tolerance_seconds);
    // The same for the LAN meter at `meter` (of the list's LAN meters).
    void add_lan_clock(std::size_t meter, int target, double tolerance_seconds);

    // A round of the meter at this bus address ended: its check, when one
    // waits and none runs on the bus, runs from now on. True when it did start.
    bool start_bus_check(int address);
    bool bus_check_running() const { return bus_running_.has_value(); }
    // At a pacing step: the running bus check's next request and the address
    // it goes to, or its end. Nothing when no check runs.
    std::optional<std::pair<int, clock_check_step>> bus_step(const QDateTime& now);
    // A clock reply on the bus while the check runs.
    void bus_reply(const meter_clock& clock, const QDateTime& now);

    // The LAN meter answered its values request: its waiting check starts.
    // True when it did.
    bool lan_reply_came(std::size_t meter);
    // A values request to the LAN meter went out: a check that already let
    // one go by without a reply to start after starts now. True when it did.
    bool lan_request_went_by(std::size_t meter);
    bool lan_check_running(std::size_t meter) const;
    // The running LAN check's next request, its reply awaited until
    // `reply_by` (monotonic seconds), or its end.
    std::optional<clock_check_step> lan_step(std::size_t meter, const QDateTime& now, double reply_by);
    void lan_reply(std::size_t meter, const meter_clock& clock, const QDateTime& now);
    // The running LAN checks whose reply is given up on at `now`.
    std::vector<std::size_t> lan_overdue(double now) const;
    // The earliest deadline of a running LAN check.
    std::optional<double> next_lan_deadline() const;

private:
    struct job {
        job(int target, double tolerance_seconds) : targets{target}, check(tolerance_seconds) {}
        void add(int target);
        std::vector<int> targets;
        meter_clock_check check;
    };
    struct lan_job : job {
        using job::job;
        bool running = false;
        bool waited_a_turn = false; // a request went by without a reply to start after
        double deadline = 0;
    };
    static clock_check_step step_of(job& j, const QDateTime& now, bool& over);

    std::map<int, job> bus_waiting_;                // by bus address
    std::optional<std::pair<int, job>> bus_running_; // with its bus address
    std::vector<std::optional<lan_job>> lan_;        // by LAN meter
};
