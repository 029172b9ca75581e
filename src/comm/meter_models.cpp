// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/meter_models.h"

#include "comm/serial_codes.h"

#include <QStringList>

#include <array>

namespace {

using namespace meter_types;

// The row order shows outside: the lists of names and of matching models follow it. The two
// channels of one meter carry the same identify bytes and name each other as the other channel.
constexpr std::array<meter_model, 5> models{{
    {s1, "Zarvik-S1", meter_link::serial, 10, 1, 1, 0, -1, meter_picture::s1},
    {s2a, "Zarvik-S2A", meter_link::serial, 11, 1, 1, 0, s2b, meter_picture::two_channel},
    {s2b, "Zarvik-S2B", meter_link::serial, 11, 1, 1, second_channel_code_offset, s2a, meter_picture::two_channel},
    {n4_serial, "Zarvik-N4", meter_link::serial, 1, 101, 103, 0, -1, meter_picture::n4},
    // Never announced on the bus; found by discovery.
    {n4_lan, "Zarvik-N4", meter_link::lan, -1, -1, -1, 0, -1, meter_picture::n4},
}};

} // namespace

// A view of the static table, so it and pointers to its rows stay valid as long as the program
// runs.
std::span<const meter_model> meter_models()
{
    return models;
}

// Returns the first row with the code, so a code must stand in one row only.
const meter_model* find_meter_model(meter_type code)
{
    for (const meter_model& model : models) {
        if (model.code == code)
            return &model;
    }
    return nullptr;
}

QString meter_model_name(meter_type code)
{
    const meter_model* model = find_meter_model(code);
    return model ? QString::fromLatin1(model->name) : QString();
}

bool is_lan_meter(meter_type code)
{
    const meter_model* model = find_meter_model(code);
    return model && model->link == meter_link::lan;
}

int request_code_offset(meter_type code)
{
    const meter_model* model = find_meter_model(code);
    return model ? model->request_code_offset : 0;
}

// Tests for a negative value, since 0 is a real type code. s2a gives s2b and the other way round;
// s1 gives nothing.
std::optional<meter_type> other_channel_of(meter_type code)
{
    const meter_model* model = find_meter_model(code);
    if (!model || model->other_channel < 0)
        return std::nullopt;
    return model->other_channel;
}

// Bytes 11 and 1 give both s2a and s2b, 1 and 102 give n4_serial, and 1 and 104 give an empty
// list. Rows of LAN models never match, whatever the bytes.
std::vector<const meter_model*> models_announced_by(int first_type_byte, int second_type_byte)
{
    std::vector<const meter_model*> found;
    for (const meter_model& model : models) {
        if (model.link == meter_link::serial && model.identify_first == first_type_byte
            && second_type_byte >= model.identify_second_from && second_type_byte <= model.identify_second_to)
            found.push_back(&model);
    }
    return found;
}

// Relies on the table having a row for n4_lan: the pointer is not tested.
const meter_model& lan_discovered_model()
{
    return *find_meter_model(n4_lan);
}

// The five rows give four names, because both n4 rows share one.
QStringList meter_model_names()
{
    QStringList names;
    for (const meter_model& model : models) {
        const QString name = QString::fromLatin1(model.name);
        if (!names.contains(name))
            names << name;
    }
    return names;
}

// The whole name has to match, upper and lower case included; an unknown name gives an empty list.
std::vector<const meter_model*> models_named(const QString& name)
{
    std::vector<const meter_model*> found;
    for (const meter_model& model : models) {
        if (name == QLatin1String(model.name))
            found.push_back(&model);
    }
    return found;
}
