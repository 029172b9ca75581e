// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The 40 quantities as the tests know them, written apart from the program's
// catalogue and formatter so that a fault there cannot cancel out in a test
// that builds its expectations from them: each index's request code and the
// scale the values table shows it with, and the table's text of a value.
#include <QLocale>
#include <QString>

#include <array>
#include <cmath>
#include <cstddef>

namespace test_quantities {

inline constexpr std::array<int, 40> request_codes = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 18,
                                                      19, 20, 21, 14, 15, 16, 17, 22, 23, 24, 25, 26, 27, 28,
                                                      60, 61, 62, 40, 63, 64, 65, 41, 66, 67, 68, 42};

inline constexpr std::size_t count = request_codes.size();

// Powers and energies (indices 9 to 20, and 28 on) are shown in thousandths.
constexpr float scale(std::size_t index)
{
    return (index >= 9 && index <= 20) || index >= 28 ? 0.001f : 1.0f;
}

// The values table's text of a shown value in its usual range: two decimals,
// at least two digits before the point, the locale's decimal point, and no
// sign on a value that rounds to zero.
inline QString table_text(float value, const QLocale& locale)
{
    QString text = QString::asprintf("%05.2f", std::fabs(static_cast<double>(value)));
    const bool negative = value < 0 && text != QLatin1String("00.00");
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    return negative ? QLatin1Char('-') + text : text;
}

// The shown value of quantity `index` (what the CSV log and the readings
// carry) for a raw value the meter sent.
inline float shown_value(std::size_t index, float raw)
{
    return scale(index) * raw;
}

// What the table shows for a raw value the meter sent for quantity `index`.
inline QString shown_text(std::size_t index, float raw)
{
    return table_text(shown_value(index, raw), QLocale());
}

} // namespace test_quantities
