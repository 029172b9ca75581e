// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's selected meter as the engine sees it: which meter it is, where
// its round stands, and which of the meters polled it is. Its values go out
// as readings as they arrive and its requests count in the link status.
// Polled alone, it is the only meter; in the site screen's list, the one at
// its place. The logger's list has none, and there every bus reply counts as
// the port's.
#include "comm/meter_models.h"

#include <QString>

#include <cstddef>
#include <optional>

// A meter of the list.
struct poll_target {
    meter_type type = meter_types::s1;
    QString address; // bus address in decimal, or dotted IPv4 address
};

class selected_meter {
public:
    // Another meter: its round starts from the first quantity.
    void select(meter_type type, const QString& address);
    const poll_target& meter() const { return meter_; }
    bool is_lan() const { return is_lan_meter(meter_.type); }
    // Parsed once, not for every request: none for a LAN meter or an address
    // that is no number.
    std::optional<int> bus_address() const { return bus_address_; }

    // Polled alone, or in a list at this place (none: the logger's list).
    void poll_alone() { in_list_ = false; place_.reset(); }
    void poll_in_list(std::optional<std::size_t> place) { in_list_ = true; place_ = place; }
    std::optional<std::size_t> place_in_list() const { return in_list_ ? place_ : std::nullopt; }
    // Whether the meter polled at `target` (its place in the list; 0 alone)
    // is the selected one.
    bool is_selected(std::size_t target) const { return !in_list_ || place_ == target; }
    // Whether a bus reply of the meter at `target` counts in the link status.
    bool bus_reply_counts(std::size_t target) const { return is_selected(target) || !place_; }

    // The quantity its next round starts at, kept while a list polls the others.
    int round_place() const { return round_place_; }
    // A request of its round asked this quantity.
    void asked(int quantity);

private:
    poll_target meter_;
    std::optional<int> bus_address_;
    bool in_list_ = false;
    std::optional<std::size_t> place_;
    int round_place_ = 0;
};
