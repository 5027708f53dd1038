#!/usr/bin/env python3
"""Draws the product icon: config/assets/icon.png (256 x 256 RGBA) and icon-16.rgba (16 x 16).

A camera: a pink hump on a magenta-to-purple body with a faint shadow, a white-ringed
orange lens with a magenta glint, an orange dot at the upper right, and at the lower right a
dark badge with a white rim holding a white gear with a coral centre. Standard library only.
"""
import math
import os
import struct
import sys
import zlib

SIZE = 256
SUB = 4  # samples per pixel along each axis


def hexrgb(h):
    return tuple(int(h[i:i + 2], 16) for i in (1, 3, 5))


WHITE = (255, 255, 255)
HUMP = hexrgb("#ef85f2")
BODY_A = hexrgb("#de35e4")
BODY_B = hexrgb("#aa0daf")
LENS = hexrgb("#f96642")
GLINT = hexrgb("#de35e4")
DOT = hexrgb("#f8603b")
BADGE = hexrgb("#560d58")
CORAL = hexrgb("#fe967c")


def in_round_rect(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_circle(x, y, cx, cy, r):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_gear(x, y, cx, cy):
    dx, dy = x - cx, y - cy
    r = math.hypot(dx, dy)
    if r <= 15.5:
        return True
    if r > 23.5:
        return False
    a = math.atan2(dy, dx) % (math.pi / 4)
    off = min(a, math.pi / 4 - a) * r  # distance along the rim to the nearest tooth's axis
    return off <= 4.6


def sample(x, y):
    """Colour and opacity at one point, painted from the back."""
    rgb, a = (0, 0, 0), 0.0
    # Faint shadow under the body.
    e = ((x - 120) / 96) ** 2 + ((y - 226) / 11) ** 2
    if e <= 1:
        rgb, a = (40, 0, 45), 0.16 * (1 - e)
    if in_round_rect(x, y, 62, 42, 150, 104, 18):
        rgb, a = HUMP, 1.0
    if in_round_rect(x, y, 20, 78, 220, 222, 30):
        t = min(max(((x - 20) + (y - 78)) / 344, 0.0), 1.0)
        rgb, a = tuple(round(BODY_A[i] + (BODY_B[i] - BODY_A[i]) * t) for i in range(3)), 1.0
    if in_circle(x, y, 116, 152, 50):
        rgb, a = WHITE, 1.0
    if in_circle(x, y, 116, 152, 38):
        rgb, a = LENS, 1.0
    if in_circle(x, y, 102, 138, 9):
        rgb, a = GLINT, 1.0
    if in_circle(x, y, 190, 104, 9):
        rgb, a = DOT, 1.0
    if in_circle(x, y, 198, 201, 42):
        rgb, a = WHITE, 1.0
    if in_circle(x, y, 198, 201, 36):
        rgb, a = BADGE, 1.0
    if in_gear(x, y, 198, 201):
        rgb, a = WHITE, 1.0
    if in_circle(x, y, 198, 201, 7):
        rgb, a = CORAL, 1.0
    return rgb, a


def render():
    """Premultiplied RGBA floats per pixel, rows from the top."""
    px = []
    n = SUB * SUB
    for py in range(SIZE):
        row = []
        for pxl in range(SIZE):
            r = g = b = al = 0.0
            for sy in range(SUB):
                for sx in range(SUB):
                    rgb, a = sample(pxl + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB)
                    r += rgb[0] * a
                    g += rgb[1] * a
                    b += rgb[2] * a
                    al += a
            row.append((r / n, g / n, b / n, al / n))
        px.append(row)
    return px


def to_bytes(pm):
    out = bytearray()
    for row in pm:
        for r, g, b, a in row:
            if a <= 0:
                out += b"\0\0\0\0"
                continue
            out += bytes((min(255, round(r / a)), min(255, round(g / a)), min(255, round(b / a)),
                          min(255, round(a * 255))))
    return bytes(out)


def downscale(pm, factor):
    size = len(pm) // factor
    out = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0] * 4
            for yy in range(y * factor, (y + 1) * factor):
                for xx in range(x * factor, (x + 1) * factor):
                    for i in range(4):
                        acc[i] += pm[yy][xx][i]
            row.append(tuple(v / (factor * factor) for v in acc))
        out.append(row)
    return out


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(rgba, size):
    raw = b"".join(b"\0" + rgba[y * size * 4:(y + 1) * size * 4] for y in range(size))
    z = zlib.compress(raw, 9)
    half = len(z) // 2
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"bKGD", struct.pack(">HHH", 255, 255, 255))
            + chunk(b"IDAT", z[:half]) + chunk(b"IDAT", z[half:])
            + chunk(b"IEND", b""))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, "config", "assets")
    pm = render()
    with open(os.path.join(out, "icon.png"), "wb") as f:
        f.write(png(to_bytes(pm), SIZE))
    with open(os.path.join(out, "icon-16.rgba"), "wb") as f:
        f.write(to_bytes(downscale(pm, SIZE // 16)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
