#!/usr/bin/env python3
"""Compares the layout of the editor as the Windows build showed it on screen under Wine with the
Linux picture tool's drawing of the same size, and fails when they differ by more than a tolerance.

Usage: editor_layout.py SCREEN.xwd X Y LINUX.png [TOLERANCE_PX] [OUT.png]
       editor_layout.py --colours SCREEN.xwd X Y WIDTH HEIGHT   (prints the area's distinct colours)
  SCREEN.xwd   a dump of the whole screen while the editor was open (xwd -root)
  X Y          where the editor's client area begins on that screen, in pixels
  LINUX.png    the Linux picture of the editor; its size is the size of the area compared
  OUT.png      optional: the cut-out Windows picture, for looking at

The two pictures are not expected to be equal pixel for pixel (the renderers anti-alias text and
curves slightly differently), so what is compared is where things are. Each picture is turned into
an edge map: pixels whose luminance differs from the right or lower neighbour by more than
EDGE_STEP levels. The area is cut into tiles of TILE pixels; in every tile with content in the Linux
picture, the Windows tile must have content too (a black or undrawn window has none), and the
shift of at most SEARCH pixels each way that lays most Windows edge pixels onto Linux edge pixels
is taken as that tile's displacement. The layout matches when no tile is displaced by more than
the tolerance on either axis, and at that shift most of the Linux tile's edge pixels lie within a
pixel of a Windows edge (so the shift was found from shared outlines, not from noise).
"""

import struct
import sys
import zlib

EDGE_STEP = 40  # luminance levels (0-255) between neighbours that make an edge
TILE = 75  # tile side in pixels: a control and its label, about
SEARCH = 6  # largest displacement looked for, pixels each way
MIN_EDGES = 60  # edge pixels that make a tile one with content
MIN_MATCHED = 0.6  # share of a tile's Linux edge pixels within 1 px of a Windows edge, after the shift


def read_xwd(path):
    """Returns (width, height, rows of RGB bytes) of a 24/32-bit TrueColor dump."""
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    colours = fields[19]
    if bits_per_pixel not in (24, 32):
        raise SystemExit(f"editor_layout: {bits_per_pixel} bits per pixel is not supported")
    step = bits_per_pixel // 8
    pixels = data[header_size + 12 * colours:]
    rows = []
    for y in range(height):
        line = pixels[y * bytes_per_line:y * bytes_per_line + step * width]
        if byte_order == 0:  # least significant byte first: B, G, R (, unused)
            r, g, b = line[2::step], line[1::step], line[0::step]
        else:
            r, g, b = line[step - 3::step], line[step - 2::step], line[step - 1::step]
        rgb = bytearray(3 * width)
        rgb[0::3], rgb[1::3], rgb[2::3] = r, g, b
        rows.append(bytes(rgb))
    return width, height, rows


def read_png(path):
    """Returns (width, height, rows of RGB bytes) of an 8-bit RGB or RGBA PNG without interlacing."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"editor_layout: {path} is not a PNG")
    pos, idat = 8, []
    while pos < len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if tag == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif tag == b"IDAT":
            idat.append(body)
        pos += 12 + length
    if depth != 8 or colour_type not in (2, 6) or interlace != 0:
        raise SystemExit(f"editor_layout: {path}: only 8-bit RGB(A) PNGs without interlacing are read")
    bpp = 3 if colour_type == 2 else 4
    raw = zlib.decompress(b"".join(idat))
    stride = width * bpp
    previous = bytearray(stride)
    rows = []
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif kind == 2:
            line = bytearray((a + b) & 0xFF for a, b in zip(line, previous))
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = previous[i]
                c = previous[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        previous = line
        if bpp == 4:
            rgb = bytearray(3 * width)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[0::4], line[1::4], line[2::4]
            line = rgb
        rows.append(bytes(line))
    return width, height, rows


def write_png(path, width, rows):
    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(rows), 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(b"\0" + r for r in rows), 6)) + chunk(b"IEND", b"")
    open(path, "wb").write(png)


def edge_rows(rows, width):
    """Edge map as one integer bit mask per row (bit x set: an edge at column x)."""
    lum = [bytes((r * 77 + g * 150 + b * 29) >> 8 for r, g, b in zip(row[0::3], row[1::3], row[2::3])) for row in rows]
    masks = []
    for y, line in enumerate(lum):
        below = lum[y + 1] if y + 1 < len(lum) else line
        bits = 0
        for x in range(width):
            v = line[x]
            right = line[x + 1] if x + 1 < width else v
            if abs(v - right) > EDGE_STEP or abs(v - below[x]) > EDGE_STEP:
                bits |= 1 << x
        masks.append(bits)
    return masks


def shifted(mask, dx):
    return mask << dx if dx >= 0 else mask >> -dx


def dilate(masks):
    """Each edge pixel grown to its 3x3 neighbourhood."""
    grown = [m | (m << 1) | (m >> 1) for m in masks]
    return [grown[y] | (grown[y - 1] if y > 0 else 0) | (grown[y + 1] if y + 1 < len(grown) else 0)
            for y in range(len(grown))]


def compare(linux_rows, windows_rows, width, height, tolerance):
    """Returns (tiles with content, largest displacement (dx, dy), failure lines)."""
    linux_edges, windows_edges = edge_rows(linux_rows, width), edge_rows(windows_rows, width)
    windows_grown = dilate(windows_edges)

    worst, failures, tiles = (0, 0), [], 0
    for ty in range(0, height - TILE // 2, TILE):
        for tx in range(0, width - TILE // 2, TILE):
            tile_mask = ((1 << min(TILE, width - tx)) - 1) << tx
            rows = range(ty, min(ty + TILE, height))
            linux_tile = [linux_edges[y] & tile_mask for y in rows]
            linux_count = sum(m.bit_count() for m in linux_tile)
            if linux_count < MIN_EDGES:
                continue
            tiles += 1
            # Counted over the tile grown by the search range, so that a moved tile is not an empty one.
            around = (((1 << (min(TILE, width - tx) + 2 * SEARCH)) - 1) << tx) >> SEARCH
            windows_count = sum((windows_edges[y] & around).bit_count()
                                for y in range(max(ty - SEARCH, 0), min(ty + TILE + SEARCH, height)))
            where = f"tile at {tx},{ty}"
            if windows_count < MIN_EDGES:
                failures.append(f"{where}: drawn on Linux ({linux_count} edge pixels), empty on Windows ({windows_count})")
                continue
            best = None
            for dy in range(-SEARCH, SEARCH + 1):
                for dx in range(-SEARCH, SEARCH + 1):
                    score = 0
                    for i, y in enumerate(rows):
                        if 0 <= y + dy < height:
                            score += (linux_tile[i] & shifted(windows_edges[y + dy], -dx)).bit_count()
                    key = (score, -(abs(dx) + abs(dy)))
                    if best is None or key > best[0]:
                        best = (key, dx, dy)
            _, dx, dy = best
            matched = sum((linux_tile[i] & shifted(windows_grown[y + dy], -dx)).bit_count()
                          for i, y in enumerate(rows) if 0 <= y + dy < height)
            share = matched / linux_count
            if max(abs(dx), abs(dy)) > max(abs(worst[0]), abs(worst[1])):
                worst = (dx, dy)
            if max(abs(dx), abs(dy)) > tolerance:
                failures.append(f"{where}: displaced by {dx:+d},{dy:+d} px")
            elif share < MIN_MATCHED:
                failures.append(f"{where}: only {share:.2f} of the Linux outlines found on Windows")
    return tiles, worst, failures


def moved(rows, width, dx, dy):
    """The picture moved by dx, dy pixels, the uncovered border filled with the nearest pixels."""
    out = []
    for y in range(len(rows)):
        row = rows[min(max(y - dy, 0), len(rows) - 1)]
        if dx > 0:
            row = row[:3] * dx + row[:3 * (width - dx)]
        elif dx < 0:
            row = row[-3 * dx:] + row[-3:] * -dx
        out.append(row)
    return out


def count_colours(screen, x0, y0, width, height):
    """Distinct colours in an area of a screen dump: a few for a black or blank window."""
    _, _, rows = read_xwd(screen)
    seen = set()
    for row in rows[y0:y0 + height]:
        line = row[3 * x0:3 * (x0 + width)]
        seen.update(line[i:i + 3] for i in range(0, len(line), 3))
    return len(seen)


def main():
    if len(sys.argv) == 7 and sys.argv[1] == "--colours":
        print(count_colours(sys.argv[2], *(int(v) for v in sys.argv[3:7])))
        return 0
    if len(sys.argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    screen, x0, y0, linux_png = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    tolerance = int(sys.argv[5]) if len(sys.argv) > 5 else 2
    out_png = sys.argv[6] if len(sys.argv) > 6 else None

    width, height, linux_rows = read_png(linux_png)
    screen_width, screen_height, screen_rows = read_xwd(screen)
    if x0 < 0 or y0 < 0 or x0 + width > screen_width or y0 + height > screen_height:
        print(f"editor_layout: the {width}x{height} area at {x0},{y0} is not on the {screen_width}x{screen_height} screen")
        return 1
    windows_rows = [row[3 * x0:3 * (x0 + width)] for row in screen_rows[y0:y0 + height]]
    if out_png:
        write_png(out_png, width, windows_rows)

    # The measure itself must see a small move of the Linux picture, or its passing says nothing.
    _, seen, _ = compare(linux_rows, moved(linux_rows, width, 3, -2), width, height, tolerance)
    if seen != (3, -2):
        print(f"editor_layout: the Linux picture moved by +3,-2 px was measured as {seen[0]:+d},{seen[1]:+d} px")
        return 1

    tiles, worst, failures = compare(linux_rows, windows_rows, width, height, tolerance)
    print(f"layout: {tiles} tiles of {TILE} px with content, largest displacement {worst[0]:+d},{worst[1]:+d} px "
          f"(tolerance {tolerance} px)")
    for f in failures:
        print("  " + f)
    if tiles == 0:
        print("editor_layout: the Linux picture has no content to compare")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
