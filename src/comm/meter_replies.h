// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/meter_models.h"
#include "comm/parameter_catalogue.h"

#include <QString>

#include <optional>

// A meter that a scan or a discovery found, as it goes into the meter list.
struct found_meter {
    QString idp;  // bus address in decimal, or dotted IPv4 address
    QString desc; // address followed by the model suffix
    meter_type sug = meter_types::s1;

    bool operator==(const found_meter&) const = default;
};

// A meter's clock as its reply carries it: each field 0 to 255 on the serial
// bus, a 16-bit integer on the LAN.
struct meter_clock {
    int hour = 0;
    int min = 0;
    int sec = 0;
    int day_of_month = 0;
    int month = 0;
    int year = 0;
    int day_of_week = 0;

    bool operator==(const meter_clock&) const = default;
};

// What a meter's replies brought: each entry a reply brought holds the raw
// value and, in updated_at, when it arrived; every other entry never updated.
struct poll_reading {
    parameter_catalogue values;
    // Set when a round of a meter of the list is over and at least one
    // quantity was answered: when it ended, the time its freshness is judged
    // at. Unset for values told as they arrive.
    std::optional<double> round_ended_at;
};
