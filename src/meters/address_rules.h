// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/meter_models.h"
#include "comm/serial_frame.h"

#include <QString>

#include <optional>

// An address as Apply stores it: a numeric text is a bus address (its whole
// part, 1 to 93); anything else must be a dotted IPv4 address, normalised to plain
// decimal octets.
struct normalised_address {
    QString text;
    bool is_ip = false;
};

std::optional<normalised_address> normalise_meter_address(const QString& typed);

// The message for an address that is neither.
QString cannot_add_message(const QString& typed);

// Type codes from the type box text, as Apply and Remove read it.
meter_type apply_type_code(const QString& model, bool is_ip);
meter_type remove_type_code(const QString& model);
