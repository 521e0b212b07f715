#!/usr/bin/env python3
"""Draws the two program icons and writes them as .ico files and PNG renderings.

ravelot: a gold bell on a blue tile, the icon of the event window and of the program file.
attente: a clock face on a green tile, the waiting window's own icon, so that its task-bar
button is told apart from the program's at a glance.

Each size is drawn afresh from the shapes (4 x 4 samples a pixel), not scaled down from the
largest, so the small sizes stay sharp. Standard library only; run it from anywhere:
    python3 packaging/icons/make_icons.py
"""
import math
import os
import struct
import zlib

SIZES = (16, 32, 48, 256)
HERE = os.path.dirname(os.path.abspath(__file__))


def rounded_box(x, y, cx, cy, hw, hh, r):
    """Signed distance to a rounded rectangle (negative inside)."""
    qx = abs(x - cx) - hw + r
    qy = abs(y - cy) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def segment(x, y, ax, ay, bx, by, r):
    px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
    h = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - dx * h, py - dy * h) - r


def bell(x, y):
    """The bell's body: a dome over flaring sides, closed by a rim."""
    if y < 0.30:
        body = circle(x, y, 0.5, 0.42, 0.20)
    else:
        # Half-width grows from 0.20 at the shoulder to 0.30 at the mouth.
        t = min(max((y - 0.30) / 0.38, 0.0), 1.0)
        hw = 0.20 + 0.10 * t * t
        body = max(abs(x - 0.5) - hw, y - 0.68, 0.30 - y)
        body = min(body, circle(x, y, 0.5, 0.42, 0.20))
    rim = rounded_box(x, y, 0.5, 0.70, 0.34, 0.045, 0.04)
    return min(body, rim)


def layers_ravelot(x, y):
    tile = rounded_box(x, y, 0.5, 0.5, 0.47, 0.47, 0.12)
    return [
        (tile, (0x1f, 0x4e, 0x9c)),
        (rounded_box(x, y, 0.5, 0.5, 0.43, 0.43, 0.10), (0x2f, 0x6f, 0xd0)),
        (circle(x, y, 0.5, 0.79, 0.075), (0x7a, 0x4a, 0x08)),
        (bell(x, y), (0xf2, 0xb7, 0x1f)),
        (segment(x, y, 0.40, 0.40, 0.36, 0.60, 0.03), (0xfb, 0xe3, 0x8e)),
        (circle(x, y, 0.5, 0.19, 0.05), (0xf2, 0xb7, 0x1f)),
    ]


def layers_attente(x, y):
    tile = rounded_box(x, y, 0.5, 0.5, 0.47, 0.47, 0.12)
    layers = [
        (tile, (0x1b, 0x6b, 0x3a)),
        (rounded_box(x, y, 0.5, 0.5, 0.43, 0.43, 0.10), (0x2e, 0x9b, 0x57)),
        (circle(x, y, 0.5, 0.5, 0.36), (0x20, 0x20, 0x20)),
        (circle(x, y, 0.5, 0.5, 0.31), (0xfa, 0xfa, 0xf5)),
    ]
    for hour in range(0, 12, 3):
        a = hour * math.pi / 6
        layers.append((circle(x, y, 0.5 + 0.24 * math.sin(a), 0.5 - 0.24 * math.cos(a), 0.03),
                       (0x20, 0x20, 0x20)))
    layers += [
        (segment(x, y, 0.5, 0.5, 0.5, 0.27, 0.035), (0x20, 0x20, 0x20)),
        (segment(x, y, 0.5, 0.5, 0.66, 0.58, 0.035), (0x20, 0x20, 0x20)),
        (circle(x, y, 0.5, 0.5, 0.045), (0xc0, 0x20, 0x20)),
    ]
    return layers


def render(layers_of, size):
    """RGBA rows, top row first."""
    n = 4
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / size
                    y = (py + (sy + 0.5) / n) / size
                    colour = None
                    for dist, c in layers_of(x, y):
                        if dist <= 0:
                            colour = c
                    if colour is not None:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 1
            k = n * n
            if acc[3] == 0:
                row += bytes(4)
            else:
                row += bytes((round(acc[0] / acc[3]), round(acc[1] / acc[3]),
                              round(acc[2] / acc[3]), round(255 * acc[3] / k)))
        rows.append(bytes(row))
    return rows


def png(rows, size):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(rows, size):
    """A 32-bit bottom-up bitmap with its AND mask, as icon entries below 256 pixels are kept."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for r in reversed(rows):
        for i in range(0, len(r), 4):
            pixels += bytes((r[i + 2], r[i + 1], r[i], r[i + 3]))
    stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for r in reversed(rows):
        line = bytearray(stride)
        for px in range(size):
            if r[px * 4 + 3] == 0:
                line[px // 8] |= 0x80 >> (px % 8)
        mask += line
    return header + bytes(pixels) + bytes(mask)


def write_icon(name, layers_of):
    images = []
    for size in SIZES:
        rows = render(layers_of, size)
        data = png(rows, size)
        with open(os.path.join(HERE, f"{name}-{size}.png"), "wb") as f:
            f.write(data)
        images.append((size, data if size >= 256 else dib(rows, size)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    with open(os.path.join(HERE, f"{name}.ico"), "wb") as f:
        f.write(out)


if __name__ == "__main__":
    write_icon("ravelot", layers_ravelot)
    write_icon("attente", layers_attente)
