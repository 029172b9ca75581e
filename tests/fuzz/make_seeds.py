#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the binary seed inputs of the fuzz targets into corpus/<target>:
real-looking frames, datagrams, meter lists and readings, laid out as the
targets read their input (serial_receive and serial_verdict share theirs).
Run it again after changing a layout; the text corpora are edited by hand."""

import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes(data))


def write_serial(name, data):
    write("serial_receive", name, data)
    write("serial_verdict", name, data)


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
write_serial("identify_s1_whole", [SCAN, selector(5)] + chunks(s1, 64))
write_serial("identify_s2_bytewise", [SCAN, selector(7)] + chunks(s2, 1))
write_serial("identify_n4_segment3", [SCAN, selector(63)] + chunks(n4, 3))
write_serial("value_reply", [POLL, selector(5)] + chunks(value, 4))
write_serial("value_reply_second_channel", [POLL, selector(5)] + chunks(value_b, 64))
write_serial("clock_reply", [CLOCK, selector(5)] + chunks(clock, 2))
write_serial("value_reply_too_short", [POLL, selector(5)] + chunks(short_value, 64))
write_serial("value_reply_while_scanning", [SCAN, selector(5)] + chunks(value, 64))
write_serial("identify_while_idle", [IDLE, selector(5)] + chunks(s1, 64))
# Noise from another meter, then a new request and its reply.
write_serial("other_address_then_request",
      [POLL, selector(6)] + chunks(value, 64) + [0x80 | (len(value) - 1), selector(5)] + value)
# A reply followed by a stray byte fails the checksum of the whole buffer.
write_serial("reply_with_trailing_byte", [POLL, selector(5)] + chunks(value + [0x55], 64))
write_serial("long_noise", [POLL, selector(5)] + chunks([address_byte(5), 0xFF] + [0xA5] * 1100, 64))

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


# --- MQTT topics: flags, prefix, then (description, address) ---------------
UTF8, UTF16 = 0, 1
SAME = None  # the length 0xFFFF: the text before it again


def texts(*items, utf16=False):
    out = []
    for item in items:
        if item is SAME:
            out += [0xFF, 0xFF]
            continue
        data = item.encode("utf-16-le" if utf16 else "utf-8", "surrogatepass") if isinstance(item, str) else item
        out += list(struct.pack("<H", len(data))) + list(data)
    return out


write("mqtt_topic", "plain_list", [UTF8] + texts("zarvik", "5-Zarvik-S1", "5", "Hall 2.1 main", "10.0.0.7"))
write("mqtt_topic", "shared_descriptions",
      [UTF8] + texts("site/z", "Pump", "5", "Fan", "6", "Pump", "10.0.0.7"))
write("mqtt_topic", "two_channels_one_description", [UTF8] + texts("zarvik", "Main", "7", SAME, SAME))
write("mqtt_topic", "numbered_name_taken", [UTF8] + texts("zarvik", "M", "7", SAME, SAME, "M-7-2", "9"))
write("mqtt_topic", "wildcards_and_controls",
      [UTF8] + texts("zarvik/", "a/b", "5", "a+b", "6", "#\t\x00\x85", "7", "", "8", SAME, "9"))
write("mqtt_topic", "utf16_broken_surrogates",
      [UTF16] + texts("plant", "x\ud800y", "5", "m\U0001F50C\uffff", "6", "\udc00", "7", utf16=True))
write("mqtt_topic", "long_shared_description", [UTF8] + texts("zarvik", "\u00e4" * 1100, "5", SAME, "6"))
write("mqtt_topic", "bad_prefix_falls_back", [UTF8] + texts("a/+/b", "Pump", "5"))


# --- JSON readings: flags, time, stale bits, 40 floats, meter/address/model -
def reading(meter, address, model, values, stale=0, seconds=851_000_000, offset_minutes=60, utf16=False):
    out = [UTF16 if utf16 else UTF8]
    out += list(struct.pack("<IH", seconds, offset_minutes + 14 * 60))
    out += list(stale.to_bytes(5, "little"))
    for v in values:
        out += list(struct.pack("<I", v)) if isinstance(v, int) else list(struct.pack("<f", v))
    return out + texts(meter, address, model, utf16=utf16)


mains = [230.5 + i for i in range(40)]
write("reading_json", "mains_values", reading("Pump", "5", "Zarvik-S1", mains))
write("reading_json", "stale_half", reading("Main", "7", "Zarvik-S2", mains, stale=0x00FF00FF0F))
write("reading_json", "nan_inf_huge_denormal",
      reading("Fan", "10.0.0.7", "Zarvik-N4",
              [0x7FC00000, 0x7F800000, 0xFF800000, 0x7F7FFFFF, 0x00000001, 0x80000000, 0x807FFFFF, 1.2340001]
              + mains[8:], offset_minutes=-300))
write("reading_json", "quotes_controls_utf8",
      reading("Hall \"2\"\\\n\t\x00\x1f", "10.0.0.7", "Z\u00e4hler \U0001F50C", mains, offset_minutes=0))
write("reading_json", "utf16_lone_surrogate", reading("x\ud800y", "5", "\udfff", mains, utf16=True))
# Ties at the seventh digit, rounded away from zero as the CSV does.
write("reading_json", "ties_away_from_zero",
      reading("Tie", "5", "Zarvik-S1", [237.53125, -237.53125, 57319.125, 0.5, 9999999.5, -0.0015625] + mains[6:]))


# --- CSV logs read back: the cut byte, then the file's bytes -----------------
def log_line(time, base=230.5):
    return ("21/12/2026, %s" % time + "".join(",  %g" % (base + i) for i in range(40))).encode()


log_header = ("date, time, " + ", ".join("q%d (Volt)" % i for i in range(40))).encode()
good_line = log_line("10:00:05")
write("log_parser", "glued_pairs_50000", [7] + list(b"21/12/2026,10:00:05" * 50000 + b"\r\n" + good_line + b"\r\n"))
write("log_parser", "torn_header_glued", [40] + list(log_header[:30] + good_line + b"\r\n" + log_header[:3] + log_header + b"\r\n"))
write("log_parser", "glued_torn_dates_and_times",
      [90] + list(good_line[:4] + good_line + b"\r\n" + good_line[:15] + good_line + b"\n" + good_line[:60] + log_header + b"\r" + good_line))


# --- the engine: first meter, then (operation, argument, ...) --------------
OP_SELECT, OP_SERIAL, OP_DATAGRAM, OP_TICK, OP_SCAN, OP_DISCOVERY, OP_CLOCK, OP_OTHER = range(8)
SEL_S1_5, SEL_S2A_7, SEL_S2B_7, SEL_N4S_63, SEL_0, SEL_ABC, SEL_LAN_7, SEL_LAN_20, SEL_MAPPED_7, SEL_LAN_NONE = range(10)
POLL_NOW = 0x80
SND_7, SND_MAPPED_7, SND_8, SND_20, SND_0005, SND_EMPTY, SND_BAD = range(7)
PORT_DISCOVERY, PORT_REQUEST, PORT_OTHER = range(3)


def serial_bytes(frame):
    out = []
    for i in range(0, len(frame), 64):
        part = frame[i:i + 64]
        out += [OP_SERIAL, len(part) - 1] + part
    return out


def datagram(sender, port, data, queue_only=False):
    arg = sender + 7 * port + (0x80 if queue_only else 0)
    return [OP_DATAGRAM, arg] + list(struct.pack("<H", len(data))) + list(data)


def tick(hundredths, lan=False):
    return [OP_TICK, (hundredths & 0xFE) | (1 if lan else 0)]


poll_value = [OP_SELECT, SEL_S1_5 | POLL_NOW] + tick(30) + serial_bytes(value) + tick(30) + serial_bytes(value_b)
write("meter_poller", "poll_bus_meter", [SEL_S1_5] + poll_value)
write("meter_poller", "scan_finds_meters",
      [SEL_S1_5, OP_SCAN, 1] + tick(120) + tick(120) + tick(120) + tick(120) + tick(120) + serial_bytes(s1)
      + tick(120) + serial_bytes(s2) + [OP_SCAN, 0])
write("meter_poller", "lan_values_from_selected",
      [SEL_LAN_7, OP_SELECT, SEL_LAN_7] + tick(50, lan=True) + datagram(SND_7, PORT_REQUEST, values_reply())
      + datagram(SND_MAPPED_7, PORT_REQUEST, values_reply()))
write("meter_poller", "lan_values_from_others",
      [SEL_LAN_7, OP_SELECT, SEL_LAN_7] + tick(50, lan=True) + datagram(SND_8, PORT_REQUEST, values_reply())
      + datagram(SND_20, PORT_REQUEST, values_reply()) + datagram(SND_7, PORT_OTHER, values_reply())
      + [OP_SELECT, SEL_S1_5] + datagram(SND_0005, PORT_REQUEST, values_reply()))
write("meter_poller", "discovery_and_clock",
      [SEL_LAN_20, OP_SELECT, SEL_LAN_20, OP_DISCOVERY, 1] + datagram(SND_8, PORT_DISCOVERY, discovery_reply([10, 0, 0, 7]), True)
      + datagram(SND_7, PORT_DISCOVERY, discovery_reply([10, 0, 0, 9])) + [OP_DISCOVERY, 0, OP_CLOCK, 1]
      + datagram(SND_20, PORT_REQUEST, clock_reply(11)))
write("meter_poller", "bus_clock_exchange",
      [SEL_S1_5, OP_SELECT, SEL_S1_5, OP_CLOCK, 1] + tick(10) + serial_bytes(clock)
      + [OP_CLOCK, 0] + list(struct.pack("<7H", 115, 130, 110, 102, 107, 112, 126)) + tick(10))
write("meter_poller", "port_gone_and_noise",
      [SEL_S2B_7, OP_SELECT, SEL_S2B_7 | POLL_NOW] + tick(30) + [OP_OTHER, 1] + tick(30)
      + serial_bytes([address_byte(7), 0xFF] + [0xA5] * 1100) + [OP_OTHER, 2 | 0x80] + tick(30)
      + [OP_OTHER, 3] + list(struct.pack("<H", 1329)))
