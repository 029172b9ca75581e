// SPDX-License-Identifier: GPL-3.0-or-later
#include "meters/address_rules.h"

#include "base/ipv4_text.h"
#include "base/numeric_text.h"

#include <QStringList>

#include <cmath>

std::optional<normalised_address> normalise_meter_address(const QString& typed)
{
    if (const auto value = numeric_value(typed)) {
        const double whole = std::floor(*value);
        if (!is_bus_address(whole))
            return std::nullopt;
        return normalised_address{QString::number(static_cast<int>(whole)), false};
    }
    // Parts 1 to 3 end at the first three dots; part 4 is the rest.
    QStringList parts;
    qsizetype from = 0;
    for (int dot = 0; dot < 3; ++dot) {
        const qsizetype at = typed.indexOf(QLatin1Char('.'), from);
        if (at < 0)
            return std::nullopt;
        parts.append(typed.mid(from, at - from));
        from = at + 1;
    }
    parts.append(typed.mid(from));

    QStringList octets;
    for (const QString& part : parts) {
        const auto value = numeric_value(part);
        if (!value)
            return std::nullopt;
        const double whole = std::floor(*value);
        if (whole < 0 || whole > 255)
            return std::nullopt;
        octets.append(QString::number(static_cast<int>(whole)));
    }
    return normalised_address{octets.join(QLatin1Char('.')), true};
}

QString stored_lan_address_refusal(const meter_entry& meter)
{
    if (!is_lan_meter(meter.Sug) || strict_ipv4(meter.IDP))
        return {};
    return QStringLiteral("meter \"%1\" (meters.txt record \"%2, %3, %1\") is not read: \"%2\" is no LAN address "
                          "(four numbers 0 to 255 with dots between)")
        .arg(meter.Desc, meter.IDP)
        .arg(meter.Sug);
}

QString cannot_add_message(const QString& typed)
{
    return QStringLiteral("Can't add ") + typed + QStringLiteral(" , not a cpu or an ip adress");
}

namespace {

// A model on both links has a row for each; the link picks one. A model on
// one link only keeps its code whatever the address looks like.
std::optional<meter_type> model_code(const QString& model, meter_link link)
{
    const auto rows = models_named(model);
    if (rows.empty())
        return std::nullopt;
    for (const meter_model* row : rows) {
        if (row->link == link)
            return row->code;
    }
    return rows.front()->code;
}

} // namespace

meter_type apply_type_code(const QString& model, bool is_ip)
{
    // An unknown text counts as an S1.
    return model_code(model, is_ip ? meter_link::lan : meter_link::serial).value_or(meter_types::s1);
}

meter_type remove_type_code(const QString& model)
{
    // "Zarvik-N4" matches a bus N4 too; an unknown text counts as an S2A.
    return model_code(model, meter_link::lan).value_or(meter_types::s2a);
}
