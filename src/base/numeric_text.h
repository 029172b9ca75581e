// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// A text is numeric when it reads completely as a decimal number: optional
// blanks, optional sign, digits with an optional decimal point and fraction,
// an optional exponent, optional blanks.
std::optional<double> numeric_value(const QString& text);
bool is_numeric(const QString& text);

// The whole part of a numeric text: the number rounded down. Nothing when the
// text is not numeric or the whole part does not fit an int.
std::optional<int> numeric_whole_part(const QString& text);

// A numeric text converted to the nearest int (halves to even), as the
// program reads numbers into integer fields. Nothing when the text is not
// numeric or the number does not fit.
std::optional<int> numeric_nearest_int(const QString& text);

// Nearest whole number, halves to even, as the program's integer conversions do.
double round_half_even(double value);
