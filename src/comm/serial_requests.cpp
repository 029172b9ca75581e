// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/serial_requests.h"

#include "comm/serial_codes.h"
#include "comm/serial_frame.h"

#include <initializer_list>

namespace {

// 00, address byte, length, the body, checksum.
QByteArray request_frame(int address, std::initializer_list<quint8> body)
{
    QByteArray frame;
    // The four extra bytes are the leading zero, the address byte, the length and the checksum.
    frame.reserve(static_cast<qsizetype>(body.size()) + 4);
    frame.append('\0');
    frame.append(static_cast<char>(address_byte(address)));
    // An identify body of 1 byte gives length 3 in a frame of 5; a value request's 4 bytes give
    // length 6 in a frame of 8.
    frame.append(static_cast<char>(body.size() + 2)); // body and checksum, and itself
    for (const quint8 byte : body)
        frame.append(static_cast<char>(byte));
    // Holds the checksum's place, so it must be appended before the frame is sealed.
    frame.append('\0');
    seal_frame(frame);
    return frame;
}

bool send_request(serial_port& port, serial_link_state& state, const QByteArray& frame, int address,
                  qint16 port_number, const QString& line_settings)
{
    // Set before the outcome is known, so a failed write still leaves the new address here.
    state.serial_last_address = address;
    return serial_send_frame(port, state, frame, address, port_number, line_settings);
}

} // namespace

std::optional<QByteArray> serial_build_identify(int address)
{
    if (!is_bus_address(address))
        return std::nullopt;
    return request_frame(address, {serial_command_identify});
}

std::optional<QByteArray> serial_build_read_value(int address, int low, int high)
{
    // The parts are echoed one lower than they are, high part 0 as 127, so a low part below 1
    // could never be matched in a reply.
    if (!is_bus_address(address) || high < 0 || low < 1)
        return std::nullopt;
    // Code 300, for instance, comes in as high 2 and low 44, since 128 x 2 + 44 = 300.
    const request_code_echo echo = echo_of({high, low});
    return request_frame(address, {serial_command_read, serial_read_value, echo.high, echo.low});
}

std::optional<QByteArray> serial_build_read_clock(int address)
{
    if (!is_bus_address(address))
        return std::nullopt;
    return request_frame(address, {serial_command_read, serial_read_clock});
}

bool serial_clock_values_fit(const serial_clock_values& values)
{
    // The values are wider than a byte so that a bad one can be seen here. Once cast, 256 would
    // turn into 0 and pass for a real minute or hour.
    for (const qint16 value : values) {
        if (value < 0 || value > 255)
            return false;
    }
    return true;
}

serial_clock_values serial_clock_values_of(const meter_clock& clock)
{
    // The cast is needed because a braced list does not accept an int variable for a qint16
    // element.
    const auto v = [](int field) { return static_cast<qint16>(field); };
    // 14:30:15 gives 0, 30, 14, then day and month, then 15 and the year. The first place stays 0
    // where a clock reply has the day of the week.
    return {0, v(clock.min), v(clock.hour), v(clock.day_of_month), v(clock.month), v(clock.sec), v(clock.year)};
}

std::optional<QByteArray> serial_build_set_clock(int address, const serial_clock_values& values)
{
    if (!is_bus_address(address) || !serial_clock_values_fit(values))
        return std::nullopt;
    // Narrows to a byte, which loses nothing because the range check above has already passed.
    const auto b = [&](std::size_t i) { return static_cast<quint8>(values[i]); };
    return request_frame(address, {serial_command_write, serial_write_clock, b(0), b(1), b(2), b(3), b(4), b(5), b(6)});
}

bool serial_request_identify(serial_port& port, serial_link_state& state, int address,
                             qint16 port_number, const QString& line_settings)
{
    const auto frame = serial_build_identify(address);
    // The && stops at an empty frame, so it is neither dereferenced nor sent, and the link state
    // is not touched.
    return frame && send_request(port, state, *frame, address, port_number, line_settings);
}

bool serial_request_value(serial_port& port, serial_link_state& state, int address, int low, int high,
                          qint16 port_number, const QString& line_settings)
{
    const auto frame = serial_build_read_value(address, low, high);
    return frame && send_request(port, state, *frame, address, port_number, line_settings);
}

bool serial_request_clock(serial_port& port, serial_link_state& state, int address,
                          qint16 port_number, const QString& line_settings)
{
    const auto frame = serial_build_read_clock(address);
    return frame && send_request(port, state, *frame, address, port_number, line_settings);
}

serial_clock_send_result serial_send_clock(serial_port& port, serial_link_state& state, int address,
                                           const serial_clock_values& values, qint16 port_number,
                                           const QString& line_settings)
{
    // The address is checked first, so a bad address together with a bad value gives refused and
    // not value_out_of_range.
    if (!is_bus_address(address))
        return serial_clock_send_result::refused;
    // Checked here as well as in the builder, because the builder returns the same nothing for a
    // bad address and a bad value.
    if (!serial_clock_values_fit(values))
        return serial_clock_send_result::value_out_of_range;
    const auto frame = serial_build_set_clock(address, values);
    if (!frame)
        return serial_clock_send_result::refused;
    return send_request(port, state, *frame, address, port_number, line_settings)
        ? serial_clock_send_result::sent
        : serial_clock_send_result::not_written;
}
