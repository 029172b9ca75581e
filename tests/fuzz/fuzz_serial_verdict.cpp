// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's verdicts on serial input: bytes from the bus arrive in any
// chunks, with requests going out between them. Every verdict is one a
// serial frame can get, a reply comes only with "accepted" (and "accepted"
// always brings one), the bytes told are the frame or the dropped bytes, and
// the buffer never grows past its limit. The envelope is checked here by its
// own arithmetic, apart from the program's codec.
//
// Input: as the serial_receive target's: com_mode, address, then chunks: a
// control byte (top bit: a new request went out first, to the address in the
// next byte; low six bits: the chunk's length - 1) and the chunk's bytes.

#include "comm/parameter_catalogue.h"
#include "comm/serial_frame.h"
#include "comm/serial_link.h"
#include "fuzz/chunk_serial_port.h"
#include "fuzz/fuzz_support.h"

namespace {

int bus_address_from(std::uint8_t byte)
{
    return serial_first_address + byte % serial_last_bus_address;
}

quint8 address_byte_of(int address)
{
    return static_cast<quint8>((address * 8 + 6) % 256);
}

// The whole buffer sums to 2 (mod 256) when its checksum is right.
bool sums_right(const QByteArray& bytes)
{
    unsigned sum = 0;
    for (const char b : bytes)
        sum += static_cast<quint8>(b);
    return sum % 256 == 2;
}

bool is_whole_frame_from(const QByteArray& buffer, int address)
{
    return buffer.size() >= 2 && static_cast<quint8>(buffer[0]) == address_byte_of(address)
        && buffer.size() >= static_cast<quint8>(buffer[1]) + 1;
}

bool takes_replies(int com_mode)
{
    return com_mode == com_mode_scanning || com_mode == com_mode_polling || com_mode == com_mode_clock;
}

// seen: the buffer before the read and the chunk read; buffer: after it.
void check_receipt(const serial_receipt& receipt, const QByteArray& seen, const QByteArray& buffer_after, int address,
                   int com_mode)
{
    FUZZ_CHECK(buffer_after.size() <= serial_rx_buffer_limit);
    FUZZ_CHECK(receipt.reply.has_value() == (receipt.verdict == traffic_verdict::accepted));
    if (!receipt.verdict) {
        FUZZ_CHECK(receipt.bytes.isEmpty());
        return;
    }
    FUZZ_CHECK(!receipt.bytes.isEmpty());
    switch (*receipt.verdict) {
    case traffic_verdict::accepted:
        FUZZ_CHECK(takes_replies(com_mode));
        FUZZ_CHECK(buffer_after.size() >= 4 && is_whole_frame_from(buffer_after, address) && sums_right(buffer_after));
        FUZZ_CHECK(receipt.bytes == buffer_after.left(static_cast<quint8>(buffer_after[1]) + 1));
        return;
    case traffic_verdict::bad_checksum:
        FUZZ_CHECK(takes_replies(com_mode));
        FUZZ_CHECK(receipt.bytes == buffer_after);
        FUZZ_CHECK(is_whole_frame_from(buffer_after, address) && !sums_right(buffer_after));
        return;
    case traffic_verdict::not_for_this_meter:
        FUZZ_CHECK(takes_replies(com_mode));
        FUZZ_CHECK(buffer_after.isEmpty() && receipt.bytes == seen);
        FUZZ_CHECK(static_cast<quint8>(seen[0]) != address_byte_of(address));
        return;
    case traffic_verdict::not_expected:
        if (buffer_after.isEmpty()) {
            // Dropped as noise: more than the buffer may hold.
            FUZZ_CHECK(receipt.bytes == seen && seen.size() > serial_rx_buffer_limit);
            return;
        }
        // A sound frame the mode has no use for.
        FUZZ_CHECK(takes_replies(com_mode));
        FUZZ_CHECK(is_whole_frame_from(buffer_after, address) && sums_right(buffer_after));
        FUZZ_CHECK(receipt.bytes == buffer_after.left(static_cast<quint8>(buffer_after[1]) + 1));
        return;
    case traffic_verdict::too_short:
        FUZZ_CHECK(takes_replies(com_mode));
        return;
    case traffic_verdict::none:
    case traffic_verdict::from_another_sender:
        break;
    }
    FUZZ_CHECK(!"a verdict no received serial frame can get");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const parameter_catalogue catalogue = init_parameter_catalogue();
    fuzz_input input(data, size);
    const int com_mode = input.byte() % 5; // 0 and 4: modes that take no replies
    serial_link_state state;
    state.serial_last_address = bus_address_from(input.byte());

    chunk_serial_port port;
    while (!input.empty()) {
        const std::uint8_t control = input.byte();
        if (control & 0x80) {
            serial_reset_input(port, state);
            state.serial_last_address = bus_address_from(input.byte());
        }
        const QByteArray chunk = input.bytes((control & 0x3F) + 1u);
        port.arrive(chunk); // a slice of the input: it ends where the input does
        const QByteArray seen = state.serial_rx_buffer + chunk;
        const serial_receipt receipt = serial_receive_checked(port, state, com_mode, catalogue);
        FUZZ_CHECK(port.bytes_waiting() == 0);
        FUZZ_CHECK(state.serial_rx_buffer.isEmpty() || state.serial_rx_buffer == seen);
        check_receipt(receipt, seen, state.serial_rx_buffer, state.serial_last_address, com_mode);
        if (chunk.isEmpty())
            FUZZ_CHECK(!receipt.verdict);
    }
    return 0;
}
