// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/serial_replies.h"

#include "comm/meter_models.h"
#include "comm/packed_decimal.h"
#include "comm/serial_codes.h"

#include <cmath>

namespace {

// Every field must lie before the checksum, the frame's last byte.
bool has_fields_up_to(const QByteArray& frame, qsizetype last_field_offset)
{
    // A field at offset n needs n + 1 bytes and the checksum one more, so offset 9 passes from 11
    // bytes on.
    return frame.size() >= last_field_offset + 2;
}

quint8 byte_at(const QByteArray& frame, qsizetype offset)
{
    return static_cast<quint8>(frame[offset]);
}

} // namespace

std::optional<serial_reply> serial_parse_identify_reply(const QByteArray& frame, int address)
{
    if (!has_fields_up_to(frame, 4) || byte_at(frame, 2) != serial_command_identify)
        return std::nullopt;
    // One pair of type bytes can stand for several models, so a single reply may add several
    // meters.
    const auto models = models_announced_by(byte_at(frame, 3), byte_at(frame, 4));
    if (models.empty())
        return std::nullopt;
    // Every meter found here shares this IDP; the model name after the dash tells them apart.
    const QString idp = QString::number(address);
    serial_identify_reply reply;
    for (const meter_model* model : models)
        reply.meters.push_back({idp, idp + u'-' + QLatin1String(model->name), model->code});
    return reply;
}

std::optional<int> parameter_index_for_echo(quint8 echoed_high, quint8 echoed_low,
                                            const parameter_catalogue& catalogue)
{
    // Ordinary codes travel with high part 0, echoed as 127; the second
    // channel's codes have 2000 added, high part 15 or 16, echoed as 14 or 15.
    const bool first_channel = echo_is_first_channel(echoed_high);
    // Each code is split the way a request splits it and compared with the echo. The first match
    // wins, so of two equal codes the lower index is returned.
    for (std::size_t index = 0; index < catalogue.size(); ++index) {
        long code = std::lround(catalogue[index].request_code);
        // For example, code 5 becomes 2005 = 128 x 15 + 85 and is echoed as high 14, low 84.
        if (!first_channel)
            code += second_channel_code_offset;
        const request_code_parts parts = split_request_code(code);
        // The sum is an int, so an echoed 255 gives 256 and does not wrap to 0.
        const bool low_matches = parts.low == echoed_low + 1;
        const bool high_matches = parts.high == echoed_high + 1 || (echoed_high == 127 && parts.high == 0);
        if (low_matches && high_matches)
            return static_cast<int>(index);
    }
    return std::nullopt;
}

std::optional<serial_reply> serial_parse_value_reply(const QByteArray& frame,
                                                     const parameter_catalogue& catalogue)
{
    if (!has_fields_up_to(frame, 3) || byte_at(frame, 2) != serial_command_read)
        return std::nullopt;
    const quint8 what = byte_at(frame, 3);
    if (what == serial_read_value) {
        // The first check covered only the kind bytes; the number's four bytes, 6 to 9, need their
        // own before they are decoded.
        if (!has_fields_up_to(frame, 9))
            return std::nullopt;
        const auto index = parameter_index_for_echo(byte_at(frame, 4), byte_at(frame, 5), catalogue);
        if (!index)
            return std::nullopt;
        // The channel comes from the same high byte that guided the search, so index and channel
        // agree.
        return serial_value_reply{*index, decode_meter_number(frame, 6), !echo_is_first_channel(byte_at(frame, 4))};
    }
    if (what == serial_read_clock) {
        if (!has_fields_up_to(frame, 10))
            return std::nullopt;
        meter_clock clock;
        // Seconds sit between month and year on the wire, as in the clock setting request.
        clock.day_of_week = byte_at(frame, 4);
        clock.min = byte_at(frame, 5);
        clock.hour = byte_at(frame, 6);
        clock.day_of_month = byte_at(frame, 7);
        clock.month = byte_at(frame, 8);
        clock.sec = byte_at(frame, 9);
        clock.year = byte_at(frame, 10);
        return serial_clock_reply{clock};
    }
    return std::nullopt;
}
