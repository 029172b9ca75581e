// SPDX-License-Identifier: GPL-3.0-or-later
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
    // Emptied before the write, so that a late answer to an earlier request is not read as the
    // answer to this one.
    serial_reset_input(port, state);
    return port.write(frame);
}

void serial_reset_input(serial_port& port, serial_link_state& state)
{
    // The returned bytes are discarded; reading them is what empties the port.
    port.read_waiting();
    state.serial_rx_buffer.clear();
}

std::optional<serial_reply> serial_receive(serial_port& port, serial_link_state& state, int com_mode,
                                           const parameter_catalogue& catalogue)
{
    return serial_receive_checked(port, state, com_mode, catalogue).reply;
}

serial_receipt serial_receive_checked(serial_port& port, serial_link_state& state, int com_mode,
                                      const parameter_catalogue& catalogue)
{
    serial_receipt receipt;
    if (!port.is_open() || port.bytes_waiting() < 1)
        return receipt;
    state.serial_rx_buffer.append(port.read_waiting());
    if (state.serial_rx_buffer.size() > serial_rx_buffer_limit) {
        receipt.verdict = traffic_verdict::not_expected;
        receipt.bytes = state.serial_rx_buffer;
        state.serial_rx_buffer.clear();
        return receipt;
    }
    // Address, length, kind and checksum make 4 bytes, the least a reply can have.
    if (state.serial_rx_buffer.size() < 4)
        return receipt;
    if (com_mode != com_mode_scanning && com_mode != com_mode_polling && com_mode != com_mode_clock)
        return receipt;

    switch (check_reply_envelope(state.serial_rx_buffer, state.serial_last_address)) {
    case reply_envelope::not_ours:
        receipt.verdict = traffic_verdict::not_for_this_meter;
        receipt.bytes = state.serial_rx_buffer;
        state.serial_rx_buffer.clear();
        return receipt;
    case reply_envelope::incomplete:
        return receipt;
    // The buffer is kept, so later bytes are added to it and the whole is checked again.
    case reply_envelope::bad_checksum:
        receipt.verdict = traffic_verdict::bad_checksum;
        receipt.bytes = state.serial_rx_buffer;
        return receipt;
    case reply_envelope::valid:
        break;
    }
    receipt.bytes = reply_frame(state.serial_rx_buffer);
    receipt.reply = com_mode == com_mode_scanning
        ? serial_parse_identify_reply(receipt.bytes, state.serial_last_address)
        : serial_parse_value_reply(receipt.bytes, catalogue);
    receipt.verdict = receipt.reply ? traffic_verdict::accepted : traffic_verdict::not_expected;
    return receipt;
}
