#!/usr/bin/env python3
"""Draws the program's icon: a database drum with a check mark, 32 x 32 in 16 colours.

Writes app/resources/app.ico; run it again only when the picture should change.
"""
import struct
import sys
from pathlib import Path

# The 16-colour VGA palette as (red, green, blue); the file stores each as (blue, green, red, 0).
PALETTE = [
    (0, 0, 0), (0, 0, 128), (0, 128, 0), (0, 128, 128), (128, 0, 0), (128, 0, 128), (128, 128, 0),
    (192, 192, 192), (128, 128, 128), (0, 0, 255), (0, 255, 0), (0, 255, 255), (255, 0, 0),
    (255, 0, 255), (255, 255, 0), (255, 255, 255),
]
BLACK, DARK_BLUE, DARK_GREEN, GREY, BLUE, GREEN, WHITE = 0, 1, 2, 8, 9, 10, 15
TRANSPARENT = None
SIZE = 32


def draw():
    pixels = [[TRANSPARENT] * SIZE for _ in range(SIZE)]

    def ellipse_row(cy, y, rx, ry):
        dy = (y - cy) / ry
        return None if abs(dy) > 1 else rx * (1 - dy * dy) ** 0.5

    cx, rx, ry, top, bottom = 14.5, 12, 4, 6, 25
    for y in range(SIZE):
        for x in range(SIZE):
            inside_body = top <= y <= bottom and abs(x - cx) <= rx
            half = ellipse_row(bottom, y, rx, ry)
            inside_base = half is not None and abs(x - cx) <= half
            if inside_body or inside_base:
                pixels[y][x] = BLUE if x < cx + 4 else DARK_BLUE
            half = ellipse_row(top, y, rx, ry)
            if half is not None and abs(x - cx) <= half:
                pixels[y][x] = WHITE if abs(x - cx) <= half - 1.5 else GREY
    for band in (13, 19):
        for x in range(int(cx - rx), int(cx + rx) + 1):
            dx = min(1.0, abs(x - cx) / rx)
            y = band + round(ry * (1 - dx * dx) ** 0.5)
            if 0 <= y < SIZE:
                pixels[y][x] = DARK_BLUE
    # the check mark, bottom right
    stroke = [(18, 22), (19, 23), (20, 24), (21, 25), (22, 24), (23, 23), (24, 22), (25, 21), (26, 20),
              (27, 19), (28, 18), (29, 17)]
    for x, y in stroke:
        for dy in (-2, -1, 0, 1):
            for dx in (-1, 0):
                pixels[y + dy][x + dx] = BLACK if dy in (-2, 1) else GREEN
    return pixels


def ico(pixels):
    rows = []
    masks = []
    for y in reversed(range(SIZE)):  # bottom-up
        row = bytearray()
        for x in range(0, SIZE, 2):
            a = pixels[y][x] or 0
            b = pixels[y][x + 1] or 0
            row.append((a << 4) | b)
        rows.append(bytes(row))
        mask = 0
        for x in range(SIZE):
            mask = (mask << 1) | (1 if pixels[y][x] is TRANSPARENT else 0)
        masks.append(struct.pack(">I", mask))
    palette = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in PALETTE)
    image = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    image += palette + b"".join(rows) + b"".join(masks)
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return header + entry + image


if __name__ == "__main__":
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "app/resources/app.ico"
    out.write_bytes(ico(draw()))
    print(out)
