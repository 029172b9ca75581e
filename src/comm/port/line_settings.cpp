// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/port/line_settings.h"

#include <QStringList>

#include <limits>

namespace {

// Turns a settings text into serial_line_settings, all or nothing. parse_line_settings splits the
// text at its commas, trims the items and gives each to its own parser, which returns nothing for
// what it does not accept. One empty result discards the whole text, so no partly filled settings
// reach the caller.
bool all_digits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

std::optional<qint32> parse_baud(const QString& text)
{
    // toLongLong alone would also accept a sign, as in "+4800".
    if (!all_digits(text))
        return std::nullopt;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // ok is false for digits beyond 64 bits; the upper limit keeps the cast to qint32 from
    // changing the value.
    if (!ok || value < 1 || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(value);
}

std::optional<serial_parity> parse_parity(const QString& text)
{
    // The length check also keeps at(0) off an empty text.
    if (text.size() != 1)
        return std::nullopt;
    switch (text.at(0).toLower().unicode()) {
    case u'n': return serial_parity::none;
    case u'e': return serial_parity::even;
    case u'o': return serial_parity::odd;
    case u'm': return serial_parity::mark;
    case u's': return serial_parity::space;
    default: return std::nullopt;
    }
}

std::optional<int> parse_data_bits(const QString& text)
{
    if (text.size() != 1 || text.at(0) < u'5' || text.at(0) > u'8')
        return std::nullopt;
    return text.at(0).unicode() - u'0';
}

std::optional<serial_stop_bits> parse_stop_bits(const QString& text)
{
    if (text == u"1")
        return serial_stop_bits::one;
    if (text == u"1.5")
        return serial_stop_bits::one_and_half;
    if (text == u"2")
        return serial_stop_bits::two;
    return std::nullopt;
}

} // namespace

std::optional<serial_line_settings> parse_line_settings(const QString& text)
{
    const QStringList items = text.split(u',');
    // Empty items count, so "4800,e,8,1," has five and is refused.
    if (items.size() != 4)
        return std::nullopt;
    const auto baud = parse_baud(items[0].trimmed());
    const auto parity = parse_parity(items[1].trimmed());
    const auto data = parse_data_bits(items[2].trimmed());
    const auto stop = parse_stop_bits(items[3].trimmed());
    if (!baud || !parity || !data || !stop)
        return std::nullopt;
    return serial_line_settings{*baud, *parity, *data, *stop};
}
