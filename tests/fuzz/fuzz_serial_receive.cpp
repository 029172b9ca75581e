// SPDX-License-Identifier: GPL-3.0-or-later
// The serial receive path: bytes from the bus arrive in any chunks, with
// requests going out between them. A reply comes out only of a whole valid
// frame from the last address, only of the kind the line is waiting for, and
// the buffer never grows past its limit. The reply parsers and the packed
// decimal number (at every offset) also run on the raw input and on every
// state of the buffer, each in a block of its exact size.
//
// Input: com_mode, address, then chunks: a control byte (top bit: a new
// request went out first, to the address in the next byte; low six bits: the
// chunk's length - 1) and the chunk's bytes.

#include "comm/packed_decimal.h"
#include "comm/parameter_catalogue.h"
#include "comm/serial_frame.h"
#include "comm/serial_link.h"
#include "comm/serial_replies.h"
#include "fuzz/chunk_serial_port.h"
#include "fuzz/fuzz_support.h"

#include <cmath>
#include <variant>

namespace {

// Any bus address; the request procedures refuse every other one.
int bus_address_from(std::uint8_t byte)
{
    return serial_first_address + byte % serial_last_bus_address;
}

void check_identify(const serial_identify_reply& reply, int address)
{
    FUZZ_CHECK(reply.meters.size() == 1 || reply.meters.size() == 2);
    const QString idp = QString::number(address);
    for (const found_meter& meter : reply.meters) {
        FUZZ_CHECK(meter.idp == idp);
        FUZZ_CHECK(meter.desc.startsWith(idp + QLatin1String("-Zarvik-")));
        FUZZ_CHECK(meter.sug >= 0 && meter.sug <= 3);
    }
}

void check_clock(const meter_clock& clock)
{
    for (const int field : {clock.hour, clock.min, clock.sec, clock.day_of_month, clock.month, clock.year,
                            clock.day_of_week})
        FUZZ_CHECK(field >= 0 && field <= 255);
}

void check_reply(const serial_reply& reply, int address)
{
    if (const auto* identify = std::get_if<serial_identify_reply>(&reply))
        check_identify(*identify, address);
    else if (const auto* value = std::get_if<serial_value_reply>(&reply))
        FUZZ_CHECK(value->parameter_index >= 0 && value->parameter_index < static_cast<int>(parameter_count));
    else
        check_clock(std::get<serial_clock_reply>(reply).clock);
}

// The parsers on bytes that end where their allocation ends.
void parse_in_place(const QByteArray& bytes, int address, const parameter_catalogue& catalogue)
{
    if (const auto reply = serial_parse_identify_reply(bytes, address)) {
        FUZZ_CHECK(std::holds_alternative<serial_identify_reply>(*reply));
        check_reply(*reply, address);
    }
    if (const auto reply = serial_parse_value_reply(bytes, catalogue)) {
        FUZZ_CHECK(!std::holds_alternative<serial_identify_reply>(*reply));
        check_reply(*reply, address);
    }
    const reply_envelope envelope = check_reply_envelope(bytes, address);
    if (envelope == reply_envelope::valid)
        FUZZ_CHECK(reply_frame(bytes).size() <= bytes.size());
    (void)frame_checksum(bytes);
    for (qsizetype offset = -2; offset <= bytes.size() + 1; ++offset) {
        const float number = decode_meter_number(bytes, offset);
        FUZZ_CHECK(std::isfinite(number));
        if (offset < 0 || offset + 4 > bytes.size())
            FUZZ_CHECK(number == 0.0f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const parameter_catalogue catalogue = init_parameter_catalogue();
    fuzz_input input(data, size);
    const int com_mode = input.byte() % 5; // 4: a mode that takes no replies
    serial_link_state state;
    state.serial_last_address = bus_address_from(input.byte());

    parse_in_place(fuzz_input::raw(data, size), state.serial_last_address, catalogue);

    chunk_serial_port port;
    while (!input.empty()) {
        const std::uint8_t control = input.byte();
        if (control & 0x80) {
            serial_reset_input(port, state);
            state.serial_last_address = bus_address_from(input.byte());
            FUZZ_CHECK(state.serial_rx_buffer.isEmpty());
        }
        const QByteArray chunk = input.bytes((control & 0x3F) + 1u);
        port.arrive(chunk);
        const qsizetype before = state.serial_rx_buffer.size();
        const auto reply = serial_receive(port, state, com_mode, catalogue);

        // The parsers on the buffer as it stands, ending where its bytes end.
        parse_in_place(exact_bytes(state.serial_rx_buffer).view(), state.serial_last_address, catalogue);
        parse_in_place(exact_bytes(reply_frame(state.serial_rx_buffer)).view(), state.serial_last_address,
                       catalogue);

        FUZZ_CHECK(port.bytes_waiting() == 0);
        FUZZ_CHECK(state.serial_rx_buffer.size() <= serial_rx_buffer_limit);
        FUZZ_CHECK(state.serial_rx_buffer.isEmpty() || state.serial_rx_buffer.size() == before + chunk.size());
        if (chunk.isEmpty())
            FUZZ_CHECK(!reply);
        if (!reply)
            continue;
        FUZZ_CHECK(state.serial_rx_buffer.size() >= 4);
        FUZZ_CHECK(check_reply_envelope(state.serial_rx_buffer, state.serial_last_address) == reply_envelope::valid);
        if (com_mode == com_mode_scanning)
            FUZZ_CHECK(std::holds_alternative<serial_identify_reply>(*reply));
        else
            FUZZ_CHECK((com_mode == com_mode_polling || com_mode == com_mode_clock)
                       && !std::holds_alternative<serial_identify_reply>(*reply));
        check_reply(*reply, state.serial_last_address);
    }
    return 0;
}
