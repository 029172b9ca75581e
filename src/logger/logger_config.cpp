// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/logger_config.h"

#include "base/ipv4_text.h"
#include "base/numeric_text.h"
#include "comm/meter_models.h"
#include "comm/port_number_text.h"
#include "comm/serial_frame.h"
#include "meters/address_rules.h"
#include "meters/meter_list.h"


namespace {


// A meter answers to its description, its address text without outer blanks or, on the LAN, the
// same IPv4 address spelled differently. The name itself is compared as given, blanks included.
bool names_meter(const QString& name, const meter_entry& meter)
{
    if (name == meter.Desc || name == meter.IDP.trimmed())
        return true;
    // An address in another spelling of the one rule: 010.0.0.7 is 10.0.0.7.
    const std::optional<quint32> named = strict_ipv4(name);
    // An IDP that is no IPv4 address gives an empty optional, which never equals the address in
    // `named`.
    return named && is_lan_meter(meter.Sug) && named == strict_ipv4(meter.IDP);
}

// Why the meter cannot be polled, or nothing when it can.
std::optional<QString> unusable(const meter_entry& meter, logged_meter& out)
{
    // Filled in step by step, also for a meter that is then refused; the caller must use `out`
    // only when no reason comes back.
    out.entry = meter;
    out.model = meter_model_name(meter.Sug);
    // Checked first, because the type decides how the address is to be read.
    if (out.model.isEmpty())
        return QStringLiteral("type %1 is no meter model").arg(meter.Sug);
    out.on_lan = is_lan_meter(meter.Sug);
    if (out.on_lan) {
        const std::optional<QString> address = strict_ipv4_text(meter.IDP);
        if (!address)
            return QStringLiteral("\"%1\" is no LAN address (four numbers 0 to 255 with dots between); it stays in "
                                  "meters.txt as it is, its record: \"%1, %2, %3\"")
                .arg(meter.IDP)
                .arg(meter.Sug)
                .arg(meter.Desc);
        out.lan_address = *address;
        return std::nullopt;
    }
    // On the bus the address is a number, and one that reads well can still fall outside the
    // permitted range.
    const auto address = numeric_whole_part(meter.IDP);
    if (!address || !is_bus_address(*address))
        return QStringLiteral("\"%1\" is no bus address (%2 to %3)")
            .arg(meter.IDP)
            .arg(serial_first_address)
            .arg(serial_last_bus_address);
    out.bus_address = *address;
    out.code_offset = request_code_offset(meter.Sug);
    return std::nullopt;
}

} // namespace

// Runs in two passes. The first checks every name against the list, so one unknown name fails the
// whole selection before a meter is taken; the second collects in list order, so a meter named
// twice is still taken once.
meter_selection select_meters(const meter_list& list, const QStringList& names)
{
    meter_selection selection;
    for (const QString& name : names) {
        // Entry 0 of the list is no meter, and both passes start at 1. The list must hold at least
        // that entry, or begin() + 1 would point past its end.
        const bool known = std::any_of(list.begin() + 1, list.end(),
                                       [&](const meter_entry& meter) { return names_meter(name, meter); });
        if (!known) {
            selection.error = QStringLiteral("--meters: no meter \"%1\" in the meter list").arg(name);
            return selection;
        }
    }
    for (std::size_t i = 1; i < list.size(); ++i) {
        const meter_entry& meter = list[i];
        if (!names.isEmpty()
            && std::none_of(names.begin(), names.end(), [&](const QString& name) { return names_meter(name, meter); }))
            continue;
        logged_meter logged;
        // Not an error, even for a meter asked for by name: the reason goes to the skipped list
        // and the others are still read.
        if (const auto why = unusable(meter, logged)) {
            selection.skipped.append(QStringLiteral("meter \"%1\" left out: %2").arg(meter.Desc, *why));
            continue;
        }
        selection.meters.push_back(logged);
    }
    // A size of 1 is entry 0 alone, hence an empty list. Otherwise every meter considered was left
    // out.
    if (selection.meters.empty())
        selection.error = list.size() <= 1 ? QStringLiteral("no meters: the meter list is empty")
                                           : QStringLiteral("no meters to read");
    return selection;
}

double settings_interval_seconds(const QString& text, bool unit_seconds)
{
    const auto value = numeric_value(text);
    // The range is tested on the number as typed, before the unit is applied, so "5" in minutes
    // passes as 5 and becomes 300 seconds.
    const double v = value && log_interval_accepted(*value) ? *value : default_log_interval;
    return unit_seconds ? v : v * 60.0;
}

// The result carries either a config or an error. Each failure returns before result.config is
// set, so a caller never sees one half filled.
logger_config_result build_logger_config(const logger_options& options, const settings_values& settings)
{
    logger_config_result result;
    meter_selection selection = select_meters(settings.meters, options.meters);
    if (!selection.error.isEmpty()) {
        result.error = selection.error;
        return result;
    }
    logger_config config;
    config.meters = std::move(selection.meters);
    config.skipped = std::move(selection.skipped);
    // The command line wins over meters.txt; only when both are empty is there no folder to log
    // to.
    config.log_directory = options.log_dir.isEmpty() ? settings.log_directory : options.log_dir;
    if (config.log_directory.isEmpty()) {
        result.error = QStringLiteral("no log folder: meters.txt names none; give --log-dir");
        return result;
    }
    // The option is already in seconds and is taken as it is; only the text from meters.txt needs
    // its unit and the fallback.
    config.interval_seconds = options.interval_seconds
        ? *options.interval_seconds
        : settings_interval_seconds(settings.log_interval_text, settings.log_unit_seconds);
    config.port_number = parse_port_number_text(settings.comm_number);
    config.line_settings = settings.line_settings.isEmpty() ? default_line_settings_text : settings.line_settings;
    config.local_ip = settings.local_ip.trimmed();
    result.config = std::move(config);
    return result;
}
