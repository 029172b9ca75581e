// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/meter_models.h"
#include "comm/serial_frame.h"
#include "meters/meter_entry.h"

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

// Why a stored LAN meter (type 4 and the like) is not read: its address is
// not four numbers 0 to 255 (base/ipv4_text.h), named with its meters.txt
// record. Empty for a meter that can be read, and for a serial meter. The
// meter stays in the list and is written back as it was.
QString stored_lan_address_refusal(const meter_entry& meter);

// The message for an address that is neither.
QString cannot_add_message(const QString& typed);

// Type codes from the type box text, as Apply and Remove read it.
meter_type apply_type_code(const QString& model, bool is_ip);
meter_type remove_type_code(const QString& model);
