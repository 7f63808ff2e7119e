# SPDX-License-Identifier: MIT
"""The icon theme files installed for the menus are the windows' own two
pictures: the committed files are what render_icons.py makes of the artwork
today, the artwork's SVG is the very picture the windows and the About box
show (the embedded 32 x 32 PNGs), and every larger size is that picture in
whole blocks of its own colours, so it is sharp.

Run as: python3 check_icons.py SOURCE_DIR"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pkgcheck import Checks, need, png_rgba, run  # noqa: E402


def main():
    source = sys.argv[1]
    need("convert", "identify")
    sys.path.insert(0, os.path.join(source, "packaging"))
    import render_icons  # noqa: E402

    t = Checks()
    code, out, err = run([sys.executable, os.path.join(source, "packaging", "render_icons.py"), "--check"])
    t.check(code == 0, "the committed theme files are rendered from the current artwork%s"
            % ("" if code == 0 else ": " + (out + err).strip()))

    icons = os.path.join(source, "resources", "icons")
    theme = os.path.join(icons, "hicolor")
    for svg_name, theme_name in render_icons.PICTURES:
        embedded = os.path.join(icons, svg_name[:-4] + ".png")
        w, h, shown = png_rgba(embedded)
        t.check_eq((w, h), (32, 32), "%s: the embedded picture is 32 x 32" % theme_name)

        with open(os.path.join(icons, svg_name), encoding="utf-8") as f:
            svg = f.read()
        sw, sh, art = render_icons.parse_svg(svg)
        art_bytes = b"".join(bytes(p) for row in art for p in row)
        # Fully transparent pixels may carry any colour: compare them as clear.
        def canon(data):
            return b"".join(data[i:i + 4] if data[i + 3] else b"\0\0\0\0" for i in range(0, len(data), 4))
        t.check((sw, sh) == (32, 32) and canon(art_bytes) == canon(shown),
                "%s: the artwork's SVG is pixel for pixel the embedded PNG" % theme_name)

        with open(os.path.join(theme, "scalable", "apps", theme_name + ".svg"), encoding="utf-8") as f:
            t.check(f.read() == svg, "%s: the scalable icon is the artwork's SVG" % theme_name)

        for size in render_icons.SIZES:
            path = os.path.join(theme, "%dx%d" % (size, size), "apps", theme_name + ".png")
            if not t.check(os.path.exists(path), "%s: %dx%d exists" % (theme_name, size, size)):
                continue
            iw, ih, data = png_rgba(path)
            t.check_eq((iw, ih), (size, size), "%s %d: size" % (theme_name, size))
            wrong = 0
            for y in range(min(ih, size)):
                sy = (2 * y + 1) * 32 // (2 * size)
                for x in range(min(iw, size)):
                    sx = (2 * x + 1) * 32 // (2 * size)
                    a = data[(y * iw + x) * 4:(y * iw + x) * 4 + 4]
                    b = shown[(sy * 32 + sx) * 4:(sy * 32 + sx) * 4 + 4]
                    if canon(a) != canon(b):
                        wrong += 1
            t.check(wrong == 0, "%s %d: every pixel is the embedded picture's pixel under its "
                    "centre (%d differ)" % (theme_name, size, wrong))
    t.finish()


if __name__ == "__main__":
    main()
