// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/meter_models.h"

#include <QString>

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
