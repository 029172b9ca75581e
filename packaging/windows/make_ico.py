#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Packs PNG pictures (one per size, square) into a Windows .ico file: every
# Windows since Vista reads PNG-compressed icon entries.
import struct
import sys

out_path, png_paths = sys.argv[1], sys.argv[2:]
images = []
for path in png_paths:
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path} is not a PNG")
    width, height = struct.unpack(">II", data[16:24])
    images.append((width, height, data))

header = struct.pack("<HHH", 0, 1, len(images))
offset = len(header) + 16 * len(images)
entries = b""
for width, height, data in images:
    # 256 is written as 0.
    entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
with open(out_path, "wb") as f:
    f.write(header + entries + b"".join(data for _, _, data in images))
