#!/usr/bin/env python3
"""Draws the page's icons: the player's yellow ball with its 2 over the sea.

    make_icons.py OUT_DIR

writes icon-192.png and icon-512.png (the app icons of the manifest; the ball stays inside
the middle 80 %, so a launcher's round or rounded mask never cuts it) and favicon.ico (a
32-pixel PNG inside an icon file, for the browser's tab). Standard library only.
"""
import math
import os
import struct
import sys
import zlib


def png(width, height, rgba_rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


# The digit 2 in unit coordinates (0..1 across the ball, y down) as a polyline: the top bow,
# the diagonal down to the left, the base.
def two_path():
    pts = []
    cx, cy, r = 0.5, 0.39, 0.13
    for i in range(0, 25):
        a = math.radians(200 - i * 225 / 24)  # from the left, over the top, round to the right
        pts.append((cx + r * math.cos(a), cy - r * math.sin(a)))
    pts.append((0.36, 0.66))
    pts.append((0.64, 0.66))
    return pts


TWO = two_path()


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def pixel(u, v, aa):
    """Colour at (u, v) in 0..1 of the icon; aa is one pixel in those units."""
    top, bottom = (64, 170, 235), (14, 70, 140)
    color = mix(top, bottom, v)
    # The sea's horizon and a lighter band below it.
    if v > 0.72:
        color = mix(color, (30, 110, 190), 0.5)
    # The ball: centre (0.5, 0.5), radius 0.36 (inside the 80 % safe circle).
    d = math.hypot(u - 0.5, v - 0.5) / 0.36
    if d < 1.0 + aa / 0.36:
        # Lit from the upper left: a yellow sphere with a soft highlight.
        nx, ny = (u - 0.5) / 0.36, (v - 0.5) / 0.36
        nz = math.sqrt(max(0.0, 1 - nx * nx - ny * ny))
        light = max(0.0, -0.45 * nx - 0.55 * ny + 0.7 * nz)
        base = mix((170, 120, 10), (255, 205, 40), light)
        spec = max(0.0, light) ** 24
        ball = mix(base, (255, 255, 235), spec * 0.8)
        # The number, drawn as strokes around the path.
        dist = min(segment_distance(u, v, *TWO[i], *TWO[i + 1]) for i in range(len(TWO) - 1))
        ink = max(0.0, min(1.0, (0.055 - dist) / aa + 0.5))
        ball = mix(ball, (255, 255, 255), ink)
        edge = max(0.0, min(1.0, (1.0 - d) * 0.36 / aa + 0.5))
        color = mix(color, ball, edge)
    return tuple(int(round(c)) for c in color) + (255,)


def draw(size):
    aa = 1.0 / size
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            row.extend(pixel((x + 0.5) / size, (y + 0.5) / size, aa))
        rows.append(row)
    return png(size, size, rows)


def ico(png_bytes, size):
    # One image, stored as PNG (every current browser reads it).
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(png_bytes), 6 + 16)
    return header + entry + png_bytes


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_icons.py OUT_DIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for size in (192, 512):
        with open(os.path.join(out, "icon-%d.png" % size), "wb") as f:
            f.write(draw(size))
    with open(os.path.join(out, "favicon.ico"), "wb") as f:
        f.write(ico(draw(32), 32))


if __name__ == "__main__":
    main()
