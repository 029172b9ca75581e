// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The meter models the program knows: one row each. Everything that asks
// "which model is this" asks here; a new model is a new row.
#include <QString>

#include <optional>
#include <span>
#include <vector>

// The type code of a meter as meters.txt stores it (the Sug field).
using meter_type = qint32;

namespace meter_types {
inline constexpr meter_type s1 = 0;
inline constexpr meter_type s2a = 1;        // first channel of the two-channel meter
inline constexpr meter_type s2b = 2;        // its second channel
inline constexpr meter_type n4_serial = 3;
inline constexpr meter_type n4_lan = 4;
} // namespace meter_types

enum class meter_link { serial, lan };

// The pictures of the meter clock screen, in the order it holds them.
enum class meter_picture { n4 = 0, two_channel = 1, s1 = 2, none = 3 };

struct meter_model {
    meter_type code;
    const char* name;            // as in the type box and description suffixes
    meter_link link;
    // A serial identify reply announces the model with its two type bytes:
    // identify_first, and identify_second_from..identify_second_to.
    int identify_first;
    int identify_second_from;
    int identify_second_to;
    int request_code_offset;     // added to every request code (second channel)
    meter_type other_channel;    // the other half of a two-channel meter, or -1
    meter_picture picture;
};

std::span<const meter_model> meter_models();

// Nothing for a code no model has.
const meter_model* find_meter_model(meter_type code);

// The model's name; empty for an unknown code.
QString meter_model_name(meter_type code);

bool is_lan_meter(meter_type code);
// 0 for an unknown code.
int request_code_offset(meter_type code);
// The other channel's code of a two-channel meter.
std::optional<meter_type> other_channel_of(meter_type code);

// The models a serial identify reply with these type bytes announces, in
// table order (one meter with two channels announces both).
std::vector<const meter_model*> models_announced_by(int first_type_byte, int second_type_byte);

// The model a LAN discovery reply announces.
const meter_model& lan_discovered_model();

// The distinct model names, in table order (the rows of the type box).
QStringList meter_model_names();

// The models with this name (a model that runs on both links has two rows).
std::vector<const meter_model*> models_named(const QString& name);
