#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws the program's two 32 x 32 pictures into PNG and SVG files, and
into icons/pictures.h as XPM text for the windows to build them from.

All use only the 16 basic colours (plus transparency), pixel by pixel, so
the PNG, the SVG and the XPM show the same picture. The program reads the
XPM: Qt parses it without its image readers, whose first use looks through
every image format plugin, a millisecond of each start. Run from this
directory:
    python3 draw_icons.py
"""
import math
import struct
import zlib

SIZE = 32
# The 16 basic colours; index 16 is transparent.
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GRAY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)
CLEAR = 16


def canvas():
    return [[CLEAR] * SIZE for _ in range(SIZE)]


def rect(img, x0, y0, x1, y1, colour):
    """Fills the inclusive rectangle (x0, y0)-(x1, y1)."""
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            img[y][x] = colour


def frame(img, x0, y0, x1, y1, colour):
    rect(img, x0, y0, x1, y0, colour)
    rect(img, x0, y1, x1, y1, colour)
    rect(img, x0, y0, x0, y1, colour)
    rect(img, x1, y0, x1, y1, colour)


def calendar_page():
    """The application's icon: a month page with a red band and two rings."""
    img = canvas()
    rect(img, 1, 4, 31, 31, GRAY)            # shadow
    rect(img, 0, 3, 30, 30, WHITE)           # page
    frame(img, 0, 3, 30, 30, BLACK)
    rect(img, 1, 4, 29, 9, RED)              # band
    rect(img, 1, 10, 29, 10, MAROON)
    for rx in (7, 22):                       # rings through holes in the band
        rect(img, rx, 6, rx + 1, 7, BLACK)
        rect(img, rx - 1, 1, rx - 1, 6, SILVER)
        rect(img, rx + 2, 1, rx + 2, 6, GRAY)
        rect(img, rx, 0, rx + 1, 0, SILVER)
    # 7 columns of 3-pixel days, Sunday red, Saturday blue.
    for row in range(4):
        for col in range(7):
            x, y = 2 + col * 4, 13 + row * 4
            colour = RED if col == 0 else BLUE if col == 6 else GRAY
            rect(img, x, y, x + 2, y + 2, colour)
    # One marked day, crossed in green like the calendar's marked cells.
    x, y = 2 + 3 * 4, 17
    rect(img, x, y, x + 2, y + 2, LIME)
    for dx, dy in ((0, 0), (2, 0), (1, 1), (0, 2), (2, 2)):
        img[y + dy][x + dx] = GREEN
    return img


def clock_face():
    """The windows' icon: a round clock face, for the clock the calendar runs."""
    img = canvas()
    cx = cy = 15.5
    for y in range(SIZE):
        for x in range(SIZE):
            r = math.hypot(x - cx, y - cy)
            if r <= 13.0:
                img[y][x] = YELLOW if r > 11.0 else WHITE
            if 13.0 < r <= 15.0:
                img[y][x] = NAVY
    for hour in range(12):                   # hour ticks
        a = hour * math.pi / 6
        x = round(cx + 9.5 * math.sin(a))
        y = round(cy - 9.5 * math.cos(a))
        img[y][x] = BLACK if hour % 3 else RED

    def hand(angle, length, colour):
        steps = int(length * 4)
        for i in range(steps + 1):
            t = length * i / steps
            x = round(cx + t * math.sin(angle))
            y = round(cy - t * math.cos(angle))
            img[y][x] = colour

    hand(math.radians(300), 6.0, BLACK)      # ten o'clock
    hand(math.radians(60), 8.5, BLUE)        # ten past
    rect(img, 15, 15, 16, 16, RED)
    return img


def write_png(img, path):
    raw = b"".join(b"\x00" + bytes(row) for row in img)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    plte = b"".join(bytes(c) for c in PALETTE) + b"\x00\x00\x00"
    trns = b"\xff" * 16 + b"\x00"
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 3, 0, 0, 0))
    png += chunk(b"PLTE", plte)
    png += chunk(b"tRNS", trns)
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def write_svg(img, path, title):
    parts = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" '
        'viewBox="0 0 32 32" shape-rendering="crispEdges">',
        f"<title>{title}</title>",
    ]
    for y, row in enumerate(img):
        x = 0
        while x < SIZE:
            colour = row[x]
            end = x
            while end + 1 < SIZE and row[end + 1] == colour:
                end += 1
            if colour != CLEAR:
                r, g, b = PALETTE[colour]
                parts.append(
                    f'<rect x="{x}" y="{y}" width="{end - x + 1}" height="1" '
                    f'fill="#{r:02x}{g:02x}{b:02x}"/>'
                )
            x = end + 1
    parts.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(parts) + "\n")


XPM_KEYS = "0123456789abcdef"  # palette index as one character; " " is transparent


def xpm_lines(img, name):
    lines = [f"static const char *const {name}[] = {{", f'    "{SIZE} {SIZE} 17 1",', '    "  c None",']
    for i, (r, g, b) in enumerate(PALETTE):
        lines.append(f'    "{XPM_KEYS[i]} c #{r:02X}{g:02X}{b:02X}",')
    for row in img:
        text = "".join(" " if c == CLEAR else XPM_KEYS[c] for c in row)
        lines.append(f'    "{text}",')
    lines.append("};")
    return lines


def write_xpm_header(pictures, path):
    lines = ["// SPDX-License-Identifier: MIT",
             "// Written by resources/draw_icons.py: the pictures of icons/*.png as XPM.",
             "#pragma once", ""]
    for img, name in pictures:
        lines += xpm_lines(img, name) + [""]
    with open(path, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    xpm = []
    for name, picture, title, symbol in (
        ("ondrel-app", calendar_page(), "Ondrel", "kAppIconXpm"),
        ("ondrel-window", clock_face(), "Ondrel window", "kWindowIconXpm"),
    ):
        write_png(picture, f"icons/{name}.png")
        write_svg(picture, f"icons/{name}.svg", title)
        xpm.append((picture, symbol))
    write_xpm_header(xpm, "icons/pictures.h")
