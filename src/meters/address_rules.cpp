#include "meters/address_rules.h"

#include "base/numeric_text.h"

#include <QStringList>

#include <cmath>

std::optional<normalised_address> normalise_meter_address(const QString& typed)
{
    if (const auto value = numeric_value(typed)) {
        // The serial protocol carries bus addresses 1 to 93 only.
        const double whole = std::floor(*value);
        if (whole < lowest_bus_address || whole > highest_bus_address)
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

QString cannot_add_message(const QString& typed)
{
    return QStringLiteral("Can't add ") + typed + QStringLiteral(" , not a cpu or an ip adress");
}

namespace {

// The codes of the serial-only models; the N4's code depends on the link.
std::optional<int> serial_model_code(const QString& model)
{
    if (model == QLatin1String("Zarvik-S1"))
        return 0;
    if (model == QLatin1String("Zarvik-S2A"))
        return 1;
    if (model == QLatin1String("Zarvik-S2B"))
        return 2;
    return std::nullopt;
}

const QString n4_model = QStringLiteral("Zarvik-N4");

} // namespace

int apply_type_code(const QString& model, bool is_ip)
{
    if (model == n4_model)
        return is_ip ? 4 : 3;
    return serial_model_code(model).value_or(0);
}

int remove_type_code(const QString& model)
{
    // "Zarvik-N4" matches a bus N4 too; an unknown text counts as an S2A.
    if (model == n4_model)
        return 4;
    return serial_model_code(model).value_or(1);
}
