#include "comm/serial_link.h"

#include "comm/serial_frame.h"

bool serial_open_port(serial_port& port, qint16 port_number, const QString& line_settings)
{
    if (port.is_open())
        port.close();
    if (port_number < 1)
        return false;
    if (port.set_line_settings(line_settings)) {
        port.set_port_number(port_number);
        port.open();
    }
    return port.is_open();
}

bool serial_send_frame(serial_port& port, serial_link_state& state, const QByteArray& frame,
                       int address, qint16 port_number, const QString& line_settings)
{
    if (!port.is_open() && !serial_open_port(port, port_number, line_settings))
        return false;
    const bus_segment_lines lines = segment_lines_for_address(address);
    port.set_rts(lines.rts);
    port.set_dtr(lines.dtr);
    serial_reset_input(port, state);
    return port.write(frame);
}

void serial_reset_input(serial_port& port, serial_link_state& state)
{
    port.read_waiting();
    state.serial_rx_buffer.clear();
}

std::optional<serial_reply> serial_receive(serial_port& port, serial_link_state& state, int com_mode,
                                           const parameter_catalogue& catalogue)
{
    if (!port.is_open() || port.bytes_waiting() < 1)
        return std::nullopt;
    state.serial_rx_buffer.append(port.read_waiting());
    if (state.serial_rx_buffer.size() > serial_rx_buffer_limit) {
        state.serial_rx_buffer.clear();
        return std::nullopt;
    }
    if (state.serial_rx_buffer.size() < 4)
        return std::nullopt;
    if (com_mode != com_mode_scanning && com_mode != com_mode_polling && com_mode != com_mode_clock)
        return std::nullopt;

    switch (check_reply_envelope(state.serial_rx_buffer, state.serial_last_address)) {
    case reply_envelope::not_ours:
        state.serial_rx_buffer.clear();
        return std::nullopt;
    case reply_envelope::incomplete:
    case reply_envelope::bad_checksum:
        return std::nullopt;
    case reply_envelope::valid:
        break;
    }
    const QByteArray frame = reply_frame(state.serial_rx_buffer);
    if (com_mode == com_mode_scanning)
        return serial_parse_identify_reply(frame, state.serial_last_address);
    return serial_parse_value_reply(frame, catalogue);
}
