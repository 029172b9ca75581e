// SPDX-License-Identifier: GPL-3.0-or-later
// The numeric-text rule against a recogniser written apart from it: a text is
// numeric exactly when it is blanks, a sign, digits with a point and a
// fraction, an exponent, blanks; and the whole part and the nearest int agree
// with the value.

#include "base/numeric_text.h"
#include "fuzz/fuzz_support.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

bool is_digit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool is_blank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Scans the decimal number form by hand.
bool has_number_form(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && is_blank(text[i]))
        ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < n && is_digit(text[i]))
        ++i, ++digits;
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && is_digit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        qsizetype exponent_digits = 0;
        while (i < n && is_digit(text[i]))
            ++i, ++exponent_digits;
        if (exponent_digits == 0)
            return false;
    }
    while (i < n && is_blank(text[i]))
        ++i;
    return i == n;
}

bool fits_int(double value)
{
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

void check(const QString& text)
{
    const auto value = numeric_value(text);
    FUZZ_CHECK(is_numeric(text) == value.has_value());
    if (!value) {
        // Only a number too large for a double may have the form and still
        // not be numeric.
        if (has_number_form(text))
            FUZZ_CHECK(std::isinf(std::strtod(text.trimmed().toLatin1().constData(), nullptr)));
        FUZZ_CHECK(!numeric_whole_part(text) && !numeric_nearest_int(text));
        return;
    }
    FUZZ_CHECK(has_number_form(text));
    FUZZ_CHECK(std::isfinite(*value));

    const auto whole = numeric_whole_part(text);
    FUZZ_CHECK(whole.has_value() == fits_int(std::floor(*value)));
    if (whole)
        FUZZ_CHECK(*whole == std::floor(*value) && *whole <= *value && *value < *whole + 1.0);

    const auto nearest = numeric_nearest_int(text);
    const double rounded = round_half_even(*value);
    FUZZ_CHECK(nearest.has_value() == fits_int(rounded));
    if (nearest) {
        FUZZ_CHECK(std::fabs(*nearest - *value) <= 0.5);
        if (std::fabs(*nearest - *value) == 0.5)
            FUZZ_CHECK(*nearest % 2 == 0);
    }

    // The value written out again reads back the same.
    const QString again = QString::number(*value, 'g', 17);
    const auto reread = numeric_value(again);
    FUZZ_CHECK(reread && *reread == *value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    check(utf8_text(data, size));
    check(utf16_text_in_place(data, size));
    return 0;
}
