// SPDX-License-Identifier: GPL-3.0-or-later
// Line settings as typed: what is accepted is a whole, sane setting, and the
// setting written out again in its plain form reads back the same.

#include "comm/port/line_settings.h"
#include "fuzz/fuzz_support.h"

namespace {

QString plain_form(const serial_line_settings& s)
{
    const char parity = "neoms"[static_cast<int>(s.parity)];
    const char* stop = s.stop_bits == serial_stop_bits::one ? "1" : s.stop_bits == serial_stop_bits::two ? "2" : "1.5";
    return QStringLiteral("%1,%2,%3,%4")
        .arg(s.baud_rate)
        .arg(QLatin1Char(parity))
        .arg(s.data_bits)
        .arg(QLatin1String(stop));
}

void check(const QString& text)
{
    const auto settings = parse_line_settings(text);
    if (!settings)
        return;
    FUZZ_CHECK(text.count(u',') == 3);
    FUZZ_CHECK(settings->baud_rate >= 1);
    FUZZ_CHECK(settings->data_bits >= 5 && settings->data_bits <= 8);
    const auto again = parse_line_settings(plain_form(*settings));
    FUZZ_CHECK(again && again->baud_rate == settings->baud_rate && again->parity == settings->parity
               && again->data_bits == settings->data_bits && again->stop_bits == settings->stop_bits);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    check(utf8_text(data, size));
    check(utf16_text_in_place(data, size));
    return 0;
}
