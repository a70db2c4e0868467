#!/usr/bin/env python3
"""Turns an X window dump (xwd, 24/32-bit TrueColor) into a PNG and prints how many distinct
colours it holds, so a test can tell a drawn window from a blank one.
Usage: xwd_to_png.py IN.xwd OUT.png"""

import struct
import sys
import zlib


def main():
    data = open(sys.argv[1], "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    colours = fields[19]
    if bits_per_pixel not in (24, 32):
        print(f"xwd_to_png: {bits_per_pixel} bits per pixel is not supported", file=sys.stderr)
        return 2
    step = bits_per_pixel // 8
    pixels = data[header_size + 12 * colours:]
    rows, seen = [], set()
    for y in range(height):
        line = pixels[y * bytes_per_line:y * bytes_per_line + step * width]
        if byte_order == 0:  # least significant byte first: B, G, R (, unused)
            rgb = bytes(b for i in range(0, len(line), step) for b in (line[i + 2], line[i + 1], line[i]))
        else:
            rgb = bytes(b for i in range(0, len(line), step) for b in (line[i + step - 3], line[i + step - 2], line[i + step - 1]))
        seen.update(rgb[i:i + 3] for i in range(0, len(rgb), 3 * 7))
        rows.append(b"\0" + rgb)

    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b"")
    open(sys.argv[2], "wb").write(png)
    print(f"{width}x{height}, {len(seen)} distinct colours")
    return 0


if __name__ == "__main__":
    sys.exit(main())
