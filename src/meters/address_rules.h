#pragma once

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
int apply_type_code(const QString& model, bool is_ip);
int remove_type_code(const QString& model);

// Serial bus addresses a meter can have.
inline constexpr int lowest_bus_address = 1;
inline constexpr int highest_bus_address = 93;
