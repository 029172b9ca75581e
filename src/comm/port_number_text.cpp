// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/port_number_text.h"

#include "base/numeric_text.h"

qint16 parse_port_number_text(const QString& text)
{
    const auto whole = numeric_whole_part(text);
    if (!whole || *whole < 1 || *whole > 32767)
        return 0;
    return static_cast<qint16>(*whole);
}
