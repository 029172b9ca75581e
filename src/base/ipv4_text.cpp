// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ipv4_text.h"

// Reads four dotted decimal numbers in one pass over the trimmed text and packs them into 32 bits,
// the first number highest. strict_ipv4_text() unpacks that value again to write the plain form.
std::optional<quint32> strict_ipv4(QStringView text)
{
    const QStringView address = text.trimmed();
    quint32 value = 0;
    int parts = 0;
    qsizetype at = 0;
    while (parts < 4) {
        quint32 part = 0;
        qsizetype digits = 0;
        while (at < address.size() && address.at(at) >= u'0' && address.at(at) <= u'9') {
            part = part * 10 + static_cast<quint32>(address.at(at).unicode() - u'0');
            // Tested after each digit, so a long run of digits is refused before part can
            // overflow.
            if (part > 255)
                return std::nullopt;
            ++digits;
            ++at;
        }
        if (digits == 0)
            return std::nullopt;
        value = (value << 8) | part;
        ++parts;
        if (parts < 4) {
            if (at >= address.size() || address.at(at) != u'.')
                return std::nullopt;
            ++at;
        }
    }
    // Refuses what follows the fourth number, as in 1.2.3.4.5.
    if (at != address.size())
        return std::nullopt;
    return value;
}

std::optional<QString> strict_ipv4_text(QStringView text)
{
    const std::optional<quint32> value = strict_ipv4(text);
    if (!value)
        return std::nullopt;
    return QStringLiteral("%1.%2.%3.%4")
        .arg(*value >> 24)
        .arg((*value >> 16) & 0xFF)
        .arg((*value >> 8) & 0xFF)
        .arg(*value & 0xFF);
}
