// SPDX-License-Identifier: GPL-3.0-or-later
// The port number as typed: always 0 (no port) or 1 to 32767, and a port
// only for a numeric text whose whole part it is.

#include "base/numeric_text.h"
#include "comm/port_number_text.h"
#include "fuzz/fuzz_support.h"

#include <cmath>

namespace {

void check(const QString& text)
{
    const qint16 port = parse_port_number_text(text);
    FUZZ_CHECK(port >= 0);
    const auto value = numeric_value(text);
    if (port == 0) {
        FUZZ_CHECK(!value || std::floor(*value) < 1 || std::floor(*value) > 32767);
        return;
    }
    FUZZ_CHECK(value && std::floor(*value) == port);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    check(utf8_text(data, size));
    check(utf16_text_in_place(data, size));
    return 0;
}
