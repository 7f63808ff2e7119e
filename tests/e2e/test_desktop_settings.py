# SPDX-License-Identifier: MIT
"""The see-through background on desktops that paint their wallpaper from
their own settings, with those settings and no shell running: GNOME's,
MATE's and Cinnamon's through gsettings on a private D-Bus session with the
dconf backend, Plasma's through its desktop applet file. For each placement
mode the window's background pixels are compared with what the desktop
draws there, worked out here pixel by pixel from the desktop's rules; a
mode passes when at least 99 % of them are equal (pixels on the blended
edge of a scaled picture's blocks left aside). A stale root pixmap, left by
hsetroot, must lose to the settings. The settings are changed while the
program runs, so each mode also shows that a change is read (in the
background) and repainted.

Run as: python3 test_desktop_settings.py PROGRAM [RESULTS_DIR]
"""

import datetime
import math
import os
import random
import sys
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Layout, Rect, SCREEN_W, SCREEN_H  # noqa: E402
from test_background import month_cells, move  # noqa: E402

EXACT = 0.99        # share of background pixels that must equal the desktop's
STALE = 0.05        # most a stale root pixmap may share with the window by chance
BILINEAR = 0.55     # picture pixels a bilinear filter blends across an edge
WINDOW = Rect(200, 150, 560, 400)  # client area: over the middle of the screen

PRIMARY, SECONDARY = (0x20, 0x40, 0x60), (0xe0, 0xc0, 0x80)


class Picture:
    """An RGB picture known here pixel for pixel, saved as a PNG."""

    def __init__(self, w, h, data, block=0):
        self.w, self.h, self.data, self.block = w, h, data, block

    @classmethod
    def noise(cls, w, h, seed):
        return cls(w, h, random.Random(seed).randbytes(w * h * 3))

    @classmethod
    def blocks(cls, columns, rows, size, seed):
        """Flat squares of size pixels, each its own colour: scaled, their
        insides stay exact whatever the filter."""
        colours = random.Random(seed).randbytes(columns * rows * 3)
        data = bytearray()
        for y in range(rows * size):
            for x in range(columns * size):
                i = ((y // size) * columns + x // size) * 3
                data += colours[i:i + 3]
        return cls(columns * size, rows * size, bytes(data), size)

    def pixel(self, x, y):
        i = (y * self.w + x) * 3
        return self.data[i:i + 3]

    def write(self, path):
        return harness.save_png(path, self.w, self.h, self.data)


TILE = Picture.noise(400, 300, 1)          # a tile smaller than the screen, of an odd shape
SMALL = Picture.noise(333, 221, 2)         # odd sides: the halving shows
DARK = Picture.noise(333, 221, 3)
BLOCKS = Picture.blocks(16, 8, 20, 4)      # 320 x 160, 2 : 1 against the screen's 1.6 : 1
TALL = Picture.blocks(8, 16, 20, 6)        # 160 x 320: fitted, it leaves the colour beside it
STALE_ROOT = Picture.noise(SCREEN_W, SCREEN_H, 5)


def trunc_half(a):
    """a / 2 as C truncates it."""
    return int(a / 2)


# How a screen pixel is made. A view maps (x, y) to the RGB bytes the
# desktop shows there, or None for a pixel on a blended edge.

def sample(pic, u, v, exact_u=False, exact_v=False):
    """The picture at (u, v) (picture coordinates, pixel centres at .5);
    None where a filter would blend two blocks."""
    def clear(at, size, exact):
        if at < 0 or at >= size:
            return False
        if exact:
            return True
        inside = at - math.floor(at / pic.block) * pic.block
        return min(inside, pic.block - inside) >= BILINEAR
    if not clear(u, pic.w, exact_u) or not clear(v, pic.h, exact_v):
        return None
    return pic.pixel(int(math.floor(u)), int(math.floor(v)))


def scaled_into(pic, x, y, left, top, width, height):
    """A pixel of a picture stretched over a rectangle, or None on its border."""
    cx, cy = x + 0.5, y + 0.5
    if cx < left + 1 or cy < top + 1 or cx > left + width - 1 or cy > top + height - 1:
        return None
    return sample(pic, (cx - left) * pic.w / width, (cy - top) * pic.h / height)


def within(x, y, left, top, width, height):
    return left <= x + 0.5 < left + width and top <= y + 0.5 < top + height


def shade(kind, rules):
    """The colour behind the picture on the one monitor: solid, or a gradient
    of primary to secondary, left to right or top to bottom, rounded as the
    desktop's rules ("mutter", "mate" or "cinnamon") round it."""
    def at(x, y):
        if kind == "solid":
            return bytes(PRIMARY)
        i, n = (x, SCREEN_W) if kind == "horizontal" else (y, SCREEN_H)
        centre = Fraction(2 * i + 1, 2 * n)
        out = []
        for p, s in zip(PRIMARY, SECONDARY):
            if rules == "mutter":    # two texels at a quarter and three quarters, blended, rounded
                t = min(max(2 * centre - Fraction(1, 2), Fraction(0)), Fraction(1))
                out.append(math.floor(p + (s - p) * t + Fraction(1, 2)))
            elif rules == "mate":    # 16 bits a channel, rounded, the top 8
                out.append(math.floor(257 * p + 257 * (s - p) * centre + Fraction(1, 2)) // 256)
            else:                    # Cinnamon: 16 bits a channel, truncated, the top 8
                out.append(math.floor(257 * p + 257 * (s - p) * centre) // 256)
        return bytes(out)
    return at


def mutter_view(placement, pic, colour):
    """GNOME's compositor on one monitor the size of the screen."""
    W, H = SCREEN_W, SCREEN_H

    def at(x, y):
        if placement == "none":
            return colour(x, y)
        if placement == "wallpaper":  # a tile centred on the screen, repeated
            ax, ay = trunc_half(W - pic.w), trunc_half(H - pic.h)
            return pic.pixel((x - ax) % pic.w, (y - ay) % pic.h)
        if placement == "centered":
            ox, oy = W // 2 - pic.w // 2, H // 2 - pic.h // 2
            if 0 <= x - ox < pic.w and 0 <= y - oy < pic.h:
                return pic.pixel(x - ox, y - oy)
            return colour(x, y)
        if placement in ("stretched", "spanned"):
            return scaled_into(pic, x, y, 0, 0, W, H)
        # scaled and zoom: one side fills the monitor, the other keeps the aspect
        fill_width = (W * pic.h < H * pic.w) if placement == "scaled" else (W * pic.h > H * pic.w)
        w, h = (W, pic.h * W // pic.w) if fill_width else (pic.w * H // pic.h, H)
        left, top = W // 2 - w // 2, H // 2 - h // 2
        if not within(x, y, left, top, w, h):
            return colour(x, y)
        return scaled_into(pic, x, y, left, top, w, h)
    return at


def library_view(placement, pic, colour):
    """MATE's and Cinnamon's desktop library on one monitor."""
    W, H = SCREEN_W, SCREEN_H

    def at(x, y):
        if placement == "wallpaper":  # from the screen's top left
            return pic.pixel(x % pic.w, y % pic.h)
        if placement == "centered":
            ox, oy = (W - pic.w) // 2, (H - pic.h) // 2
            if 0 <= x - ox < pic.w and 0 <= y - oy < pic.h:
                return pic.pixel(x - ox, y - oy)
            return colour(x, y)
        if placement == "zoom":  # the larger ratio, cropped around the middle
            f = max(W / pic.w, H / pic.h)
            whole_w, whole_h = math.floor(pic.w * f + 0.5), math.floor(pic.h * f + 0.5)
            return scaled_into(pic, x, y, -((whole_w - W) // 2), -((whole_h - H) // 2), pic.w * f, pic.h * f)
        # scaled and spanned (one monitor): fitted, sizes rounded, centred
        f = min(W / pic.w, H / pic.h)
        w, h = math.floor(pic.w * f + 0.5), math.floor(pic.h * f + 0.5)
        left, top = (W - w) // 2, (H - h) // 2
        if not within(x, y, left, top, w, h):
            return colour(x, y)
        return scaled_into(pic, x, y, left, top, w, h)
    return at


def plasma_view(fill_mode, pic, colour=(0, 0, 0)):
    """Qt Quick's Image in Plasma's image wallpaper, the item the size of the
    screen; the picture loaded at the item's size as Qt Quick loads it."""
    W, H = SCREEN_W, SCREEN_H
    background = bytes(colour)
    wr, hr = W / pic.w, H / pic.h
    if fill_mode == 1:
        ratio = min(wr, hr)
    elif fill_mode == 2:
        ratio = max(wr, hr)
    else:  # shrunk to fit, never grown
        shrink = [r for r, small in ((wr, W < pic.w), (hr, H < pic.h)) if small]
        ratio = min(shrink) if shrink else 1
    lw, lh = round(pic.w * ratio), round(pic.h * ratio)
    su, sv = pic.w / lw, pic.h / lh  # picture pixels per loaded pixel

    def at(x, y):
        if fill_mode == 0:
            return scaled_into(pic, x, y, 0, 0, W, H)
        if fill_mode == 1:
            by_width = W / lw <= H / lh
            pw, ph = (W, lh * W / lw) if by_width else (lw * H / lh, H)
            left, top = int((W - pw) / 2), int((H - ph) / 2)
            if not within(x, y, left, top, pw, ph):
                return background
            return scaled_into(pic, x, y, left, top, pw, ph)
        if fill_mode == 2:
            if W / lw > H / lh:
                kept = int((H / lh) / (W / lw) * lh)
                sx0, sy0, sw, sh = 0, math.ceil((lh - kept) / 2), lw, kept
            else:
                kept = int((W / lw) / (H / lh) * lw)
                sx0, sy0, sw, sh = math.ceil((lw - kept) / 2), 0, kept, lh
            if x < 1 or y < 1 or x >= W - 1 or y >= H - 1:
                return None
            return sample(pic, (sx0 + (x + 0.5) * sw / W) * su, (sy0 + (y + 0.5) * sh / H) * sv)
        ox, oy = int((W - lw) / 2), int((H - lh) / 2)
        if fill_mode == 3:
            return sample(pic, ((x - ox) % lw + 0.5) * su, ((y - oy) % lh + 0.5) * sv, True, True)
        if fill_mode == 4:  # stretched across, tiled down
            if x < 1 or x >= W - 1:
                return None
            return sample(pic, (x + 0.5) * pic.w / W, ((y - oy) % lh + 0.5) * sv, False, True)
        if fill_mode == 5:  # tiled across, stretched down
            if y < 1 or y >= H - 1:
                return None
            return sample(pic, ((x - ox) % lw + 0.5) * su, (y + 0.5) * pic.h / H, True, False)
        # 6, pad: as large as it is, centred
        if 0 <= x - ox < lw and 0 <= y - oy < lh:
            return sample(pic, x - ox + 0.5, y - oy + 0.5, True, True)
        return background
    return at


def background_areas(client):
    """The parts of the calendar's face that show nothing but the background:
    the edges, right of and below the grid, the empty cells."""
    lay = Layout(client.w, client.h)
    right = 1 + 7 * lay.column
    bottom = lay.cells[41].y + lay.cells[41].h
    first, count = month_cells(datetime.date.today())
    areas = [Rect(0, 0, 1, client.h), Rect(1, 0, client.w - 1, 1),
             Rect(right, 1, client.w - right, client.h - 1), Rect(1, bottom, right - 1, client.h - bottom)]
    areas += [cell.inset(2) for n, cell in enumerate(lay.cells) if not first <= n < first + count]
    return areas


def measure(img, client, view):
    """(equal, counted): background pixels of the window equal to the view."""
    equal = counted = 0
    for r in background_areas(client):
        for y in range(client.y + r.y, client.y + r.y + r.h):
            if not 0 <= y < SCREEN_H:
                continue
            for x in range(client.x + r.x, client.x + r.x + r.w):
                if not 0 <= x < SCREEN_W:
                    continue
                want = view(x, y)
                if want is None:
                    continue
                counted += 1
                i = (y * img.width + x) * 3
                equal += img.data[i:i + 3] == want
    return equal, counted


class Desk:
    """A session as a desktop's: XDG_CURRENT_DESKTOP, a private session bus
    whose dconf keeps its settings in the session's home, the pictures."""

    def __init__(self, t, desktop, gsettings=True):
        self.t = t
        self.files = {}
        self.measured = []
        t.env["XDG_CURRENT_DESKTOP"] = desktop
        if not gsettings:
            return
        run = os.path.join(t.dir, "run")
        os.makedirs(run, mode=0o700)
        bus = os.path.join(run, "bus")
        t.env.update({"XDG_RUNTIME_DIR": run,
                      "GSETTINGS_BACKEND": "dconf", "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + bus})
        t.start_client("dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + bus)
        t.wait_until(lambda: os.path.exists(bus), timeout=10)

    def file(self, pic):
        if id(pic) not in self.files:
            self.files[id(pic)] = pic.write(os.path.join(self.t.dir, "picture-%d.png" % len(self.files)))
        return self.files[id(pic)]

    def uri(self, pic):
        return "file://" + self.file(pic)

    def set(self, schema, **keys):
        for key, value in keys.items():
            value = value if isinstance(value, str) and value.startswith("'") else "'%s'" % value
            self.t.run("gsettings", "set", schema, key.replace("_", "-"), value)

    def check(self, label, wid, view, stale=None):
        """Screenshots until the window's background equals the view (a
        change may take a moment to be read and repainted); records and
        checks the share."""
        client = self.t.geometry(wid)

        def share(img):
            equal, counted = measure(img, client, view)
            return equal / counted if counted else 0.0

        img, _ = self.t.shot_until(label, lambda im: share(im) >= EXACT, timeout=10)
        equal, counted = measure(img, client, view)
        self.measured.append((label, equal, counted))
        self.t.check(counted > 0.5 * sum(r.w * r.h for r in background_areas(client)) and equal >= EXACT * counted,
                     "%s: %d of %d background pixels (%.1f %%) are what the desktop shows"
                     % (label, equal, counted, 100.0 * equal / max(counted, 1)))
        if stale is not None:
            old, total = measure(img, client, stale)
            self.t.check(old <= STALE * total, "%s: the stale root pixmap shows in %d of %d pixels"
                         % (label, old, total))

    def report(self):
        for label, equal, counted in self.measured:
            harness.log("measured %-44s %6.2f %% (%d of %d)" % (label, 100.0 * equal / counted, equal, counted))


def start(t):
    t.launch()
    wid = t.wait_window()
    if t.geometry(wid).pos != WINDOW.pos:  # a second start comes back where the first was
        move(t, wid, WINDOW.x, WINDOW.y)
    t.resize(wid, WINDOW.w, WINDOW.h)
    t.wait_until(lambda: t.geometry(wid).size == WINDOW.size, timeout=5)
    return wid


def stale_root_pixmap(t):
    path = STALE_ROOT.write(os.path.join(t.dir, "stale.png"))
    t.run("hsetroot", "-tile", path)


def gnome(t):
    desk = Desk(t, "GNOME")
    bg = "org.gnome.desktop.background"
    stale_root_pixmap(t)
    desk.set(bg, picture_uri=desk.uri(TILE), picture_options="wallpaper", primary_color="#204060",
             secondary_color="#e0c080", color_shading_type="solid")
    wid = start(t)
    solid = shade("solid", "mutter")
    stale = lambda x, y: STALE_ROOT.pixel(x, y)  # noqa: E731
    desk.check("gnome wallpaper (tiled), stale root pixmap", wid, mutter_view("wallpaper", TILE, solid), stale)

    desk.set(bg, picture_uri=desk.uri(SMALL), picture_options="centered")
    desk.check("gnome centered", wid, mutter_view("centered", SMALL, solid))
    desk.set(bg, picture_options="none", color_shading_type="vertical")
    desk.check("gnome none, vertical gradient", wid, mutter_view("none", SMALL, shade("vertical", "mutter")))
    desk.set(bg, color_shading_type="horizontal")
    desk.check("gnome none, horizontal gradient", wid, mutter_view("none", SMALL, shade("horizontal", "mutter")))
    desk.set(bg, picture_uri=desk.uri(TALL), picture_options="scaled")
    desk.check("gnome scaled over a gradient", wid, mutter_view("scaled", TALL, shade("horizontal", "mutter")))
    desk.set(bg, picture_uri=desk.uri(BLOCKS))
    desk.set(bg, color_shading_type="solid")
    for placement in ("stretched", "zoom", "spanned"):
        desk.set(bg, picture_options=placement)
        desk.check("gnome " + placement, wid, mutter_view(placement, BLOCKS, solid))

    # The dark picture under a dark colour scheme.
    desk.set(bg, picture_uri=desk.uri(SMALL), picture_uri_dark=desk.uri(DARK), picture_options="centered")
    desk.set("org.gnome.desktop.interface", color_scheme="prefer-dark")
    desk.check("gnome picture-uri-dark, prefer-dark", wid, mutter_view("centered", DARK, solid))
    desk.report()


def plasma(t):
    desk = Desk(t, "KDE", gsettings=False)
    config = os.path.join(t.home, ".config")
    os.makedirs(config)
    path = os.path.join(config, "plasma-org.kde.plasma.desktop-appletsrc")
    files = {id(p): p.write(os.path.join(t.dir, "plasma-%d.png" % i)) for i, p in enumerate((BLOCKS, TILE, SMALL))}

    def write(fill_mode, pic, colour=None):
        text = ("[Containments][1]\nactivityId=x\nformfactor=0\nlastScreen=0\nlocation=0\n"
                "plugin=org.kde.desktopcontainment\nwallpaperplugin=org.kde.image\n\n"
                "[Containments][1][Wallpaper][org.kde.image][General]\n"
                + ("Color=%d,%d,%d\n" % colour if colour else "")
                + "FillMode=%d\nImage=file://%s\n" % (fill_mode, files[id(pic)]))
        with open(path + ".new", "w") as f:
            f.write(text)
        os.replace(path + ".new", path)  # as KConfig saves

    stale_root_pixmap(t)
    write(0, BLOCKS)
    wid = start(t)
    names = {0: "Stretch", 1: "PreserveAspectFit", 2: "PreserveAspectCrop", 3: "Tile",
             4: "TileVertically", 5: "TileHorizontally", 6: "Pad"}
    for mode, pic, colour in ((0, BLOCKS, None), (1, BLOCKS, (10, 20, 30)), (2, BLOCKS, None), (3, TILE, None),
                              (4, BLOCKS, None), (5, BLOCKS, None), (6, SMALL, None)):
        if mode:
            write(mode, pic, colour)
        desk.check("plasma FillMode %d (%s)%s" % (mode, names[mode], "" if colour else ", no Color"), wid,
                   plasma_view(mode, pic, colour or (0, 0, 0)))
    desk.report()


def mate_and_cinnamon(t):
    desk = Desk(t, "MATE")
    stale_root_pixmap(t)
    mate = "org.mate.background"
    desk.set(mate, picture_filename=desk.file(TILE), picture_options="wallpaper", primary_color="#204060",
             secondary_color="#e0c080", color_shading_type="vertical-gradient")
    wid = start(t)
    desk.check("mate wallpaper (tiled)", wid, library_view("wallpaper", TILE, None),
               lambda x, y: STALE_ROOT.pixel(x, y))
    # MATE draws the root pixmap itself, from the same settings: where it
    # shows what they show (here a level off in blue, as another scaler's
    # rounding would be), it is taken as it is.
    own = library_view("wallpaper", TILE, None)
    drawn = Picture(SCREEN_W, SCREEN_H, b"".join(
        bytes((r, g, min(b + 1, 255))) for y in range(SCREEN_H) for x in range(SCREEN_W)
        for r, g, b in (own(x, y),)))
    t.run("hsetroot", "-tile", drawn.write(os.path.join(t.dir, "drawn-by-mate.png")))
    desk.check("mate wallpaper, its own root pixmap", wid, lambda x, y: drawn.pixel(x, y))
    desk.set(mate, picture_filename=desk.file(TALL), picture_options="spanned")
    desk.check("mate spanned over a vertical gradient, the old root pixmap passed over", wid,
               library_view("spanned", TALL, shade("vertical", "mate")))
    t.close(wid)
    t.wait_exit()

    t.env["XDG_CURRENT_DESKTOP"] = "X-Cinnamon"
    cinnamon = "org.cinnamon.desktop.background"
    desk.set(cinnamon, picture_uri=desk.uri(SMALL), picture_options="centered", primary_color="#204060",
             secondary_color="#e0c080", color_shading_type="horizontal")
    wid = start(t)
    desk.check("cinnamon centered over a horizontal gradient", wid,
               library_view("centered", SMALL, shade("horizontal", "cinnamon")))
    desk.set(cinnamon, picture_uri=desk.uri(BLOCKS), picture_options="zoom")
    desk.check("cinnamon zoom", wid, library_view("zoom", BLOCKS, None))
    desk.report()


if __name__ == "__main__":
    harness.main([gnome, plasma, mate_and_cinnamon])
