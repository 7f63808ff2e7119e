#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Renders the installed icon theme files from the program's own artwork.

The two pictures are 32 x 32 pixel art (resources/icons/*.svg, one rect per
run of pixels). Each theme size samples the picture at the centre of every
target pixel, as an SVG renderer does with shape-rendering="crispEdges", so
the larger sizes stay sharp: whole blocks of the 16 colours, no blur. The
scalable entry is the artwork's SVG itself.

    python3 render_icons.py           writes resources/icons/hicolor/...
    python3 render_icons.py --check   exits 1 if a file there differs from
                                      what it would write (names the files)

Python 3 standard library only.
"""

import os
import re
import struct
import sys
import zlib

APP_ID = "io.github.ondrel.Ondrel"
SIZES = (32, 48, 64, 128, 256)
HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.join(os.path.dirname(HERE), "resources", "icons")
THEME = os.path.join(RESOURCES, "hicolor")

# Theme name of each picture: the application's icon carries the desktop
# entry's id, the windows' icon the same id with a suffix.
PICTURES = (
    ("ondrel-app.svg", APP_ID),
    ("ondrel-window.svg", APP_ID + "-window"),
)

RECT = re.compile(r"<rect\b([^>]*)/>")
ATTR = re.compile(r'(\w[\w-]*)="([^"]*)"')


def parse_svg(text):
    """The picture of an artwork SVG: (width, height, rows of (r, g, b, a))."""
    root = re.search(r"<svg\b([^>]*)>", text)
    if not root:
        raise ValueError("no <svg> element")
    attrs = dict(ATTR.findall(root.group(1)))
    box = [float(v) for v in attrs.get("viewBox", "").split()]
    if len(box) != 4 or box[0] or box[1]:
        raise ValueError("the artwork needs a viewBox at 0 0")
    width, height = int(box[2]), int(box[3])
    if (width, height) != (box[2], box[3]):
        raise ValueError("the artwork's viewBox is not whole pixels")
    clear = (0, 0, 0, 0)
    pixels = [[clear] * width for _ in range(height)]
    for m in RECT.finditer(text):
        a = dict(ATTR.findall(m.group(1)))
        x, y, w, h = (float(a.get(k, "0")) for k in ("x", "y", "width", "height"))
        if any(v != int(v) for v in (x, y, w, h)):
            raise ValueError("rect off the pixel grid: %s" % m.group(0))
        fill = a.get("fill", "")
        if not re.fullmatch(r"#[0-9a-fA-F]{6}", fill):
            raise ValueError("rect without a #rrggbb fill: %s" % m.group(0))
        colour = (int(fill[1:3], 16), int(fill[3:5], 16), int(fill[5:7], 16), 255)
        for py in range(int(y), int(y + h)):
            for px in range(int(x), int(x + w)):
                if 0 <= px < width and 0 <= py < height:
                    pixels[py][px] = colour
    return width, height, pixels


def render(picture, size):
    """size x size pixels, each the artwork pixel under its centre."""
    width, height, pixels = picture
    rows = []
    for dy in range(size):
        sy = (2 * dy + 1) * height // (2 * size)
        row = pixels[sy]
        rows.append([row[(2 * dx + 1) * width // (2 * size)] for dx in range(size)])
    return rows


def png_bytes(rows):
    """An 8-bit RGBA PNG; deterministic, so the files can be compared."""
    h, w = len(rows), len(rows[0])
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in rows)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def png_content(data):
    """Header and pixel rows of a PNG, so the check does not depend on the
    zlib that compressed it. None when it is no PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    pos, header, idat = 8, None, b""
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    try:
        return header, zlib.decompress(idat)
    except zlib.error:
        return None


def same_file(old, new, rel):
    if rel.endswith(".png"):
        return png_content(old) is not None and png_content(old) == png_content(new)
    return old == new


def theme_files():
    """{path under the theme: bytes} for every file the theme holds."""
    files = {}
    for source, name in PICTURES:
        with open(os.path.join(RESOURCES, source), encoding="utf-8") as f:
            text = f.read()
        picture = parse_svg(text)
        for size in SIZES:
            files["%dx%d/apps/%s.png" % (size, size, name)] = png_bytes(render(picture, size))
        files["scalable/apps/%s.svg" % name] = text.encode("utf-8")
    return files


def main(argv):
    check = "--check" in argv[1:]
    stale = []
    for rel, data in sorted(theme_files().items()):
        path = os.path.join(THEME, rel)
        try:
            with open(path, "rb") as f:
                same = same_file(f.read(), data, rel)
        except OSError:
            same = False
        if same:
            continue
        if check:
            stale.append(rel)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        print("wrote %s" % os.path.relpath(path))
    if stale:
        print("out of date with the artwork (run packaging/render_icons.py): "
              + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
