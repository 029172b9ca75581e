// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/selected_meter.h"

#include "base/numeric_text.h"
#include "comm/parameter_catalogue.h"

void selected_meter::select(meter_type type, const QString& address)
{
    meter_.type = type;
    meter_.address = address;
    bus_address_ = is_lan_meter(type) ? std::nullopt : numeric_nearest_int(address);
    round_place_ = 0;
}

void selected_meter::asked(int quantity)
{
    round_place_ = (quantity + 1) % static_cast<int>(parameter_count);
}
