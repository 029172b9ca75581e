// SPDX-License-Identifier: GPL-3.0-or-later
#include "meters/meter_list.h"

#include "comm/meter_models.h"

meter_entry placeholder_meter()
{
    return meter_entry{0, none_text, none_text};
}

bool meter_is_selected(const meter_entry& meter)
{
    return !meter.IDP.isEmpty() && meter.IDP != none_text;
}

QString shown_description(const QString& desc)
{
    if (desc.size() <= shown_description_limit)
        return desc;
    return desc.left(shown_description_limit - 1) + QChar(0x2026);
}

namespace {

// The two halves of a two-channel meter share an address without matching
// each other; any other probe type matches whatever is at the address.
bool types_match(meter_type probe_sug, meter_type element_sug)
{
    return other_channel_of(probe_sug) != element_sug;
}

} // namespace

int meter_list_find(const meter_list& meters, const meter_entry& probe)
{
    if (meters.size() <= 1)
        return -1;
    for (std::size_t i = 0; i < meters.size(); ++i) {
        if (meters[i].IDP == probe.IDP && types_match(probe.Sug, meters[i].Sug))
            return static_cast<int>(i);
    }
    return -1;
}

namespace {

// Slots a new entry takes: two for a half of a two-channel meter whose other
// half is not in the list yet.
std::size_t slots_needed(const meter_list& meters, const meter_entry& entry)
{
    const auto other = other_channel_of(entry.Sug);
    if (!other)
        return 1;
    const meter_entry other_half{*other, QString(), entry.IDP};
    const int found = meter_list_find(meters, other_half);
    return found > 0 && meters[static_cast<std::size_t>(found)].Sug == other_half.Sug ? 1 : 2;
}

} // namespace

meter_add_result meter_list_add(meter_list& meters, const meter_entry& entry, const message_sink& tell)
{
    const int i = meter_list_find(meters, entry);
    if (i < 0) {
        const std::size_t held = meters.empty() ? 0 : meters.size() - 1;
        if (held + slots_needed(meters, entry) > static_cast<std::size_t>(max_meters)) {
            if (tell)
                tell(list_full_message);
            return meter_add_result::refused_full;
        }
        meters.push_back(entry);
        return meter_add_result::added;
    }
    auto& existing = meters[static_cast<std::size_t>(i)];
    if (existing.Sug == entry.Sug) {
        existing = entry;
        return meter_add_result::updated;
    }
    if (tell)
        tell(type_change_message);
    return meter_add_result::refused_type_change;
}

void meter_list_remove(meter_list& meters, const meter_entry& probe)
{
    const int i = meter_list_find(meters, probe);
    // The placeholder stays: element 0 must always be there.
    if (i <= 0)
        return;
    meters.erase(meters.begin() + i);
}

void meter_list_clear(meter_list& meters)
{
    meters.assign(1, placeholder_meter());
}
