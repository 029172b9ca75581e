#!/usr/bin/env python3
"""Writes the binary seed inputs of the serial and LAN fuzz targets into
corpus/serial_receive and corpus/lan_datagram: real-looking frames and
datagrams, laid out as the targets read their input. Run it again after
changing a layout; the text corpora are edited by hand."""

import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes(data))


# --- serial: com_mode, address selector, then (control, chunk) pairs -------
def address_byte(address):
    return (address * 8 + 6) % 256


def reply(address, body):
    frame = [address_byte(address), len(body) + 2] + list(body)
    frame.append((2 - sum(frame)) % 256)
    return frame


def selector(address):  # the target takes 1 + byte % 93
    return address - 1


def chunks(frame, size):
    out = []
    for i in range(0, len(frame), size):
        part = frame[i:i + size]
        out += [len(part) - 1] + part
    return out


IDLE, SCAN, POLL, CLOCK = 0, 1, 2, 3
s1 = reply(5, [0xEA, 10, 1])
s2 = reply(7, [0xEA, 11, 1])
n4 = reply(63, [0xEA, 1, 102])
value = reply(5, [0xFE, 0x04, 127, 59, 0x00, 0x23, 0x45, 0x7E])     # index 28, 23.45
value_b = reply(5, [0xFE, 0x04, 14, 80, 0x12, 0x34, 0x56, 0x02])    # index 0 of the B channel
clock = reply(5, [0xFE, 0x0D, 3, 30, 10, 7, 12, 15, 26])
short_value = reply(5, [0xFE, 0x04, 127])
write("serial_receive", "identify_s1_whole", [SCAN, selector(5)] + chunks(s1, 64))
write("serial_receive", "identify_s2_bytewise", [SCAN, selector(7)] + chunks(s2, 1))
write("serial_receive", "identify_n4_segment3", [SCAN, selector(63)] + chunks(n4, 3))
write("serial_receive", "value_reply", [POLL, selector(5)] + chunks(value, 4))
write("serial_receive", "value_reply_second_channel", [POLL, selector(5)] + chunks(value_b, 64))
write("serial_receive", "clock_reply", [CLOCK, selector(5)] + chunks(clock, 2))
write("serial_receive", "value_reply_too_short", [POLL, selector(5)] + chunks(short_value, 64))
write("serial_receive", "value_reply_while_scanning", [SCAN, selector(5)] + chunks(value, 64))
write("serial_receive", "identify_while_idle", [IDLE, selector(5)] + chunks(s1, 64))
# Noise from another meter, then a new request and its reply.
write("serial_receive", "other_address_then_request",
      [POLL, selector(6)] + chunks(value, 64) + [0x80 | (len(value) - 1), selector(5)] + value)
# A reply followed by a stray byte fails the checksum of the whole buffer.
write("serial_receive", "reply_with_trailing_byte", [POLL, selector(5)] + chunks(value + [0x55], 64))
write("serial_receive", "long_noise", [POLL, selector(5)] + chunks([address_byte(5), 0xFF] + [0xA5] * 1100, 64))

# --- LAN: selected meter, then datagram records ----------------------------
SELECT_10_0_0_7, SELECT_192_168_1_20, SELECT_NONE = 0, 1, 2
FROM_10_0_0_7, FROM_MAPPED_10_0_0_7, FROM_10_0_0_8, FROM_192_168_1_20 = 0, 1, 2, 3
DISCOVERY, REQUEST, OTHER = 0, 1, 2
HANDLE_NOW, ANNOUNCE_OTHER = 1, 2


def record(sender, port, data, flags=HANDLE_NOW, other_total=0):
    return [sender + 6 * port, flags] + list(struct.pack("<HH", len(data), other_total + 1)) + list(data)


def header(code):
    h = bytearray(116)
    struct.pack_into("<hhh", h, 2, code, 116, 231)
    return h


def values_reply(count=40, size=1328):
    d = header(4) + bytearray(size - 116)
    for i in range(count):
        if 128 + 4 * i + 4 <= size:
            struct.pack_into("<f", d, 128 + 4 * i, 230.0 + i)
    return d[:size]


def clock_reply(code):
    d = header(code) + bytearray(18)
    struct.pack_into("<ihhhhhhh", d, 116, 0, 15, 30, 10, 2, 7, 12, 2026)
    return d


def discovery_reply(octets, marker=12):
    d = bytearray(1112)
    d[6:10] = bytes(octets)
    struct.pack_into("<h", d, 102, marker)
    return d


write("lan_datagram", "values_from_selected", [SELECT_10_0_0_7] + record(FROM_10_0_0_7, REQUEST, values_reply()))
write("lan_datagram", "values_from_mapped_address",
      [SELECT_10_0_0_7] + record(FROM_MAPPED_10_0_0_7, REQUEST, values_reply()))
write("lan_datagram", "values_from_another_host", [SELECT_10_0_0_7] + record(FROM_10_0_0_8, REQUEST, values_reply()))
write("lan_datagram", "values_short_200_bytes",
      [SELECT_10_0_0_7] + record(FROM_10_0_0_7, REQUEST, values_reply(18, 200)))
write("lan_datagram", "values_no_meter_selected", [SELECT_NONE] + record(FROM_10_0_0_7, REQUEST, values_reply()))
write("lan_datagram", "clock_read_reply", [SELECT_192_168_1_20] + record(FROM_192_168_1_20, REQUEST, clock_reply(11)))
write("lan_datagram", "clock_write_reply", [SELECT_192_168_1_20] + record(FROM_192_168_1_20, REQUEST, clock_reply(13)))
bad_code = values_reply()
bad_code[2:4] = b"\x04\x01"  # the int16 260
write("lan_datagram", "code_260_dropped", [SELECT_10_0_0_7] + record(FROM_10_0_0_7, REQUEST, bad_code))
write("lan_datagram", "values_size_announced_wrong",
      [SELECT_10_0_0_7] + record(FROM_10_0_0_7, REQUEST, values_reply(), HANDLE_NOW | ANNOUNCE_OTHER, 1112))
write("lan_datagram", "oversized_reply",
      [SELECT_10_0_0_7] + record(FROM_10_0_0_7, REQUEST, values_reply(40, 1328) + bytearray(800)))
write("lan_datagram", "discovery_reply", [SELECT_NONE] + record(FROM_10_0_0_8, DISCOVERY, discovery_reply([10, 0, 0, 7])))
write("lan_datagram", "discovery_bad_marker",
      [SELECT_NONE] + record(FROM_10_0_0_8, DISCOVERY, discovery_reply([10, 0, 0, 9], 11)))
# Two replies queued before one arrival announces both.
write("lan_datagram", "discovery_burst",
      [SELECT_NONE] + record(FROM_10_0_0_7, DISCOVERY, discovery_reply([192, 168, 1, 20]), 0)
      + record(FROM_10_0_0_8, DISCOVERY, discovery_reply([255, 0, 10, 1]), HANDLE_NOW | ANNOUNCE_OTHER, 2223))
write("lan_datagram", "other_port_then_values",
      [SELECT_10_0_0_7] + record(FROM_10_0_0_7, OTHER, b"\x61\x00", 0, 5353)
      + record(FROM_10_0_0_7, REQUEST, values_reply()))
