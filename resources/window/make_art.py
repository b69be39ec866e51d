#!/usr/bin/python3
"""Draws the installer's artwork into OUTDIR: side.bmp, side.dib and
install.ico.

side.bmp: the 100 x 300 picture at the window's left, 24 bits per pixel,
uncompressed: the planner's violet fading into the window's lilac, with
soft waves and a column of calendar days. side.dib: the same without the
file's own 14-byte header, as a bitmap resource holds it; the build packs
it for the installer to unpack.
install.ico: MAINICON, a calendar page with a tick, as a 16 x 16 and a
32 x 32 image of 16 colours each.
Everything is computed, nothing random, so every build draws the same.
"""
import math
import struct
import sys

VIOLET = (182, 64, 238)
LILAC = (247, 238, 251)
PANEL = (207, 225, 239)
FACE = (170, 192, 221)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def side_picture(width=100, height=300):
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            t = y / (height - 1)
            colour = mix(VIOLET, LILAC, min(1.0, t * 1.15))
            # Three soft waves across the picture, lighter crests.
            for k, (base, amp, period) in enumerate(((70, 9, 61), (150, 12, 83), (225, 7, 47))):
                crest = base + amp * math.sin(2 * math.pi * (x + 17 * k) / period)
                d = abs(y - crest)
                if d < 10:
                    colour = mix(colour, PANEL if k != 1 else FACE, 0.55 * (1 - d / 10))
            row.append(colour)
        rows.append(row)
    # A column of calendar days near the bottom: small squares, every
    # third one ticked in violet.
    for i in range(4):
        for j in range(3):
            left, top = 16 + j * 24, 244 - i * 18 + 0
            for y in range(top, top + 12):
                for x in range(left, left + 16):
                    edge = y in (top, top + 11) or x in (left, left + 15)
                    rows[y][x] = (120, 90, 160) if edge else (255, 255, 255)
            if (i + j) % 3 == 0:
                for x in range(left + 4, left + 12):
                    for y in range(top + 4, top + 8):
                        rows[y][x] = VIOLET
    return rows


def write_bmp(path, rows):
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        pixels += line
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 3780, 3780, 0, 0)
    file_header = struct.pack("<2sIHHI", b"BM", 14 + len(header) + len(pixels), 0, 0, 14 + len(header))
    with open(path, "wb") as f:
        f.write(file_header + header + pixels)
    with open(path[: -len(".bmp")] + ".dib", "wb") as f:
        f.write(header + pixels)


# The 16-colour palette of the classic display.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_VIOLET, GREY, LIGHT_GREY, MAGENTA, WHITE = 0, 5, 8, 7, 13, 15


def icon_pixels(size):
    """A calendar page: violet header with two rings, a grid, a tick.
    Returns (indices, opaque) row-major, top row first."""
    n = size
    px = [[None] * n for _ in range(n)]
    m = max(1, n // 16)  # one unit of the 16-pixel design
    page_l, page_r, page_t, page_b = 1 * m, n - 1 * m - 1, 2 * m, n - 1 * m - 1
    for y in range(page_t, page_b + 1):
        for x in range(page_l, page_r + 1):
            edge = x in (page_l, page_r) or y in (page_t, page_b)
            if edge:
                px[y][x] = BLACK
            elif y < page_t + 4 * m:
                px[y][x] = DARK_VIOLET
            else:
                px[y][x] = WHITE
    # Grid lines of the days.
    for y in range(page_t + 4 * m, page_b, 3 * m):
        for x in range(page_l + 1, page_r):
            px[y][x] = LIGHT_GREY
    for x in range(page_l + 3 * m, page_r, 3 * m):
        for y in range(page_t + 4 * m, page_b):
            px[y][x] = LIGHT_GREY
    # Binder rings above the header.
    for cx in (page_l + 3 * m, page_r - 3 * m):
        for y in range(0, page_t + 2 * m):
            for x in range(cx, cx + m):
                px[y][x] = GREY
    # A tick across the days.
    tick = [(4, 10), (5, 11), (6, 12), (7, 11), (8, 10), (9, 9), (10, 8), (11, 7), (12, 6)]
    for tx, ty in tick:
        for dy in range(m):
            for dx in range(m):
                for t in range(m + 1):
                    y, x = ty * m + dy - t, tx * m + dx
                    if 0 <= y < n and 0 <= x < n:
                        px[y][x] = MAGENTA
    indices = [[c if c is not None else 0 for c in row] for row in px]
    opaque = [[c is not None for c in row] for row in px]
    return indices, opaque


def icon_image(size):
    indices, opaque = icon_pixels(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    xor_stride = ((size * 4 + 31) // 32) * 4
    and_stride = ((size + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for y in reversed(range(size)):
        line = bytearray()
        for x in range(0, size, 2):
            line.append((indices[y][x] << 4) | indices[y][x + 1])
        xor += line + b"\0" * (xor_stride - len(line))
        bits = bytearray(and_stride)
        for x in range(size):
            if not opaque[y][x]:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + palette + bytes(xor) + bytes(mask)


def write_ico(path, sizes=(16, 32)):
    images = [icon_image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, img in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 16, 0, 1, 4, len(img), offset)
        offset += len(img)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


def main():
    out = sys.argv[1]
    write_bmp(out + "/side.bmp", side_picture())
    write_ico(out + "/install.ico")


if __name__ == "__main__":
    main()
