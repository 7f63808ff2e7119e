# SPDX-License-Identifier: MIT
"""The see-through background as a user sees it: wherever the calendar's
client area is not covered by a button, a weekday panel, a frame line or
text, the screen shows exactly the desktop wallpaper pixel at that place,
after every move, after every restore, after every change of wallpaper,
and never another window lying underneath.

The wallpapers are screen-sized random noise, so a picture shifted by one
pixel, scaled, or taken from anything but the root pixmap matches almost
nowhere. Run as: python3 test_background.py PROGRAM [RESULTS_DIR]
"""

import calendar
import datetime
import os
import random
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Layout, Rect, SCREEN_W, SCREEN_H  # noqa: E402
import Xlib.display  # noqa: E402  (harness makes Debian's python3-xlib importable)
from Xlib import X, Xatom  # noqa: E402

MOSTLY = 0.5     # share of exact pixels in an area that also holds text
OPAQUE = 0.02    # most an opaque face may share with the noise by chance


class Noise:
    """A screen-sized picture of random pixels, known here byte for byte."""

    def __init__(self, seed, w=SCREEN_W, h=SCREEN_H):
        self.w, self.h = w, h
        self.data = random.Random(seed).randbytes(w * h * 3)
        self.seed = seed

    def row(self, x, y, n):
        """n pixels from (x, y) rightwards, as the tiled root shows them."""
        y %= self.h
        out = bytearray()
        while n > 0:
            x %= self.w
            take = min(n, self.w - x)
            i = (y * self.w + x) * 3
            out += self.data[i:i + take * 3]
            x += take
            n -= take
        return bytes(out)

    def write_png(self, path):
        return harness.save_png(path, self.w, self.h, self.data)


def set_wallpaper(t, noise, tool="hsetroot"):
    path = os.path.join(t.dir, "wall-%d.png" % noise.seed)
    noise.write_png(path)
    if tool == "feh":
        t.run("feh", "--no-fehbg", "--bg-tile", path)
    else:
        t.run("hsetroot", "-tile", path)
    harness.log("wallpaper %d set with %s" % (noise.seed, tool))


def same(a, b):
    """Number of equal pixels of two equally long RGB byte strings."""
    return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] == b[i:i + 3])


class Survey:
    """The calendar's face in a screenshot compared with a wallpaper.

    client: the client area on the screen; origin: the screen place whose
    wallpaper pixel should be under client pixel (0, 0) (the client's own
    place, or a deliberately wrong one for a control)."""

    def __init__(self, img, noise, client, origin=None):
        self.problems = []
        self.strict_total = self.strict_same = 0
        ox, oy = origin if origin else client.pos
        self.img, self.noise, self.client, self.ox, self.oy = img, noise, client, ox, oy
        lay = Layout(client.w, client.h)
        right = 1 + 7 * lay.column
        bottom = lay.cells[41].y + lay.cells[41].h
        first, count = month_cells(datetime.date.today())

        # Nothing but wallpaper: the edges outside the layout, empty cells.
        strict = [("left edge", Rect(0, 0, 1, client.h)), ("top edge", Rect(0, 0, client.w, 1)),
                  ("right of the grid", Rect(right, 0, client.w - right, client.h)),
                  ("below the grid", Rect(0, bottom, client.w, client.h - bottom))]
        mostly = [("inside the date frame", lay.date_label), ("inside the time frame", lay.time_label)]
        for n, cell in enumerate(lay.cells):
            inner = cell.inset(2)
            if first <= n < first + count:
                mostly.append(("inside cell %d (day %d)" % (n, n - first + 1), inner))
            else:
                strict.append(("inside empty cell %d" % n, inner))
        opaque = [("button %d" % i, r) for i, r in enumerate(lay.buttons)]
        opaque += [("weekday panel %d" % i, r) for i, r in enumerate(lay.headers)]

        for name, r in strict:
            equal, total = self.compare(r)
            self.strict_total += total
            self.strict_same += equal
            if equal != total:
                self.problems.append("%s: %d of %d pixels differ from the wallpaper"
                                     % (name, total - equal, total))
        for name, r in mostly:
            equal, total = self.compare(r)
            if total and equal < MOSTLY * total:
                self.problems.append("%s: only %d of %d pixels are the wallpaper" % (name, equal, total))
        for name, r in opaque:
            equal, total = self.compare(r)
            if total and equal > OPAQUE * total:
                self.problems.append("%s: %d of %d pixels show the wallpaper through an opaque face"
                                     % (name, equal, total))

    def compare(self, r):
        """(equal, total) over the part of client rect r that is on the screen."""
        c = self.client
        x0, x1 = max(r.x, -c.x, 0), min(r.x + r.w, SCREEN_W - c.x, c.w)
        y0, y1 = max(r.y, -c.y, 0), min(r.y + r.h, SCREEN_H - c.y, c.h)
        if x1 <= x0 or y1 <= y0:
            return 0, 0
        equal = 0
        for y in range(y0, y1):
            shown = self.img.region(Rect(c.x + x0, c.y + y, x1 - x0, 1))
            wanted = self.noise.row(self.ox + x0, self.oy + y, x1 - x0)
            equal += same(shown, wanted)
        return equal, (x1 - x0) * (y1 - y0)

    @property
    def ok(self):
        return not self.problems and self.strict_total > 0

    def report(self):
        return "; ".join(self.problems[:4]) + (" (+%d more)" % (len(self.problems) - 4)
                                                if len(self.problems) > 4 else "")


def month_cells(today):
    """(first cell, days) of today's month on a Sunday-first grid."""
    weekday, days = calendar.monthrange(today.year, today.month)
    return (weekday + 1) % 7, days


class RootSetter:
    """An X client of its own that sets the root's wallpaper properties the
    way setters do, including the broken ways: a freed pixmap, a bitmap, a
    1 x 1 pixmap, a pixmap smaller than the screen. Its pixmaps outlive it."""

    def __init__(self, display):
        self.d = Xlib.display.Display(":%d" % display)
        self.errors = []
        self.d.set_error_handler(lambda err, *_: self.errors.append(err))
        self.screen = self.d.screen()
        self.root = self.screen.root
        self.root_depth = self.screen.root_depth
        self.d.set_close_down_mode(X.RetainPermanent)

    def sync(self):
        """A round trip; raises on any error the server sent before it."""
        self.d.sync()
        if self.errors:
            err, self.errors = self.errors[0], []
            raise harness.HarnessError("X error %s" % err)

    def pixmap(self, w, h, depth=None, view=None):
        """A new pixmap; for the root's depth, filled from view.row()."""
        depth = depth or self.root_depth
        pix = self.root.create_pixmap(w, h, depth)
        if view is not None and depth == self.root_depth:
            gc = pix.create_gc()
            rows = max(1, 200000 // (w * 4))  # within the core request size
            for y0 in range(0, h, rows):
                n = min(rows, h - y0)
                data = bytearray()
                for y in range(y0, y0 + n):
                    rgb = view.row(0, y, w)
                    for i in range(0, len(rgb), 3):
                        data += bytes((rgb[i + 2], rgb[i + 1], rgb[i], 0))  # BGRX, 32 bits a pixel
                pix.put_image(gc, 0, y0, w, n, X.ZPixmap, depth, 0, bytes(data))
            gc.free()
        self.sync()
        return pix.id

    def free(self, pid):
        self.d.create_resource_object("pixmap", pid).free()
        self.sync()

    def set(self, name, pid):
        self.root.change_property(self.d.intern_atom(name), Xatom.PIXMAP, 32, [pid])
        self.sync()

    def delete(self, name):
        self.root.delete_property(self.d.intern_atom(name))
        self.sync()

    def close(self):
        self.d.close()


class Clipped:
    """What a pixmap of w x h at the root's origin shows: the picture inside,
    a solid colour outside (no tiling)."""

    def __init__(self, noise, w, h, colour):
        self.noise, self.w, self.h, self.colour = noise, w, h, bytes(colour)

    def row(self, x, y, n):
        out = bytearray()
        for xx in range(x, x + n):
            if 0 <= xx < self.w and 0 <= y < self.h:
                out += self.noise.row(xx, y, 1)
            else:
                out += self.colour
        return bytes(out)


class Solid:
    def __init__(self, colour):
        self.colour = bytes(colour)

    def row(self, x, y, n):
        return self.colour * n


def settle(t, label, view, wid, timeout=8, **kw):
    """Screenshots until the window's face passes the survey or timeout;
    returns (survey, image, client) of the last picture, which is kept. The
    client area is asked again with each picture: a window manager's
    animation may still be moving it (a picture taken before a move fails
    the survey and is taken again)."""
    where = {}

    def passes(im):
        where["client"] = t.geometry(wid)
        return Survey(im, view, where["client"], **kw).ok

    img, _ = t.shot_until(label, passes, timeout=timeout)
    client = where["client"]
    return Survey(img, view, client, **kw), img, client


def move(t, wid, x, y):
    """Moves the window so its client area's top left lands at (x, y)."""
    before = t.geometry(wid)
    t.xdotool("windowmove", wid, x, y)  # openbox places the client, not the frame, there
    t.wait_until(lambda: t.geometry(wid).pos != before.pos, timeout=5)
    return t.geometry(wid)


def start(t, noise):
    set_wallpaper(t, noise)
    t.launch()
    wid = t.wait_window()
    return wid


def aligned_after_every_move(t):
    a = Noise(11)
    set_wallpaper(t, a)
    bare = t.shot("bare-desktop")
    t.check(all(bare.region(Rect(0, y, SCREEN_W, 1)) == a.row(0, y, SCREEN_W) for y in range(0, SCREEN_H, 7)),
            "the root shows the generated wallpaper pixel for pixel")
    t.launch()
    wid = t.wait_window()

    s, _, _ = settle(t, "at-start", a, wid)
    t.check(s.ok, "at start: the face shows the wallpaper under it (%s)" % s.report())

    for label, x, y in (("moved", 300, 200), ("moved-one-pixel", 301, 200),
                        ("off-the-left", -70, 380), ("off-the-top", 500, -30)):
        client = move(t, wid, x, y)
        t.check((client.x, client.y) == (x, y), "%s: the client area is at %d,%d (got %d,%d)"
                % (label, x, y, client.x, client.y))
        s, _, _ = settle(t, label, a, wid)
        t.check(s.ok, "%s: the face shows the wallpaper under it (%s)" % (label, s.report()))

    # Control: the same survey on the frame's origin must fail, so the
    # checks above tell a client-area origin from a frame origin.
    move(t, wid, 300, 200)
    _, img, client = settle(t, "for-control", a, wid)
    frame = t.frame_geometry(wid)
    t.check(frame.pos != client.pos, "the window manager's frame is offset from the client (%r, %r)"
            % (frame, client))
    wrong = Survey(img, a, client, origin=frame.pos)
    t.check(not wrong.ok and wrong.strict_same < 0.05 * wrong.strict_total,
            "control: a frame-based origin does not match (%d of %d pixels)"
            % (wrong.strict_same, wrong.strict_total))


def aligned_after_resizes(t):
    """Growing a few pixels at a time, then a long way, then shrinking: the
    pixels under the new parts line up with those kept from before."""
    a = Noise(15)
    wid = start(t, a)
    client = move(t, wid, 200, 150)
    w, h = client.w, client.h
    for label, (nw, nh) in (("grown-a-little", (w + 16, h + 12)), ("grown-again", (w + 32, h + 24)),
                            ("grown-a-lot", (w + 420, h + 330)), ("shrunk", (w - 60, h - 40)),
                            ("grown-back", (w + 100, h + 70))):
        t.resize(wid, nw, nh)
        t.wait_until(lambda: t.geometry(wid).size == (nw, nh), timeout=5)
        s, _, client = settle(t, label, a, wid)
        t.check(client.size == (nw, nh), "%s: the client area is %dx%d (got %dx%d)"
                % (label, nw, nh, client.w, client.h))
        t.check(s.ok, "%s: the face shows the wallpaper under it (%s)" % (label, s.report()))


def repaints_all_on_wallpaper_change(t):
    a, b, c, d = Noise(21), Noise(22), Noise(23), Noise(24)
    wid = start(t, a)
    move(t, wid, 260, 170)
    s, _, _ = settle(t, "first-wallpaper", a, wid)
    t.check(s.ok, "first wallpaper under the face (%s)" % s.report())

    previous = a
    for label, noise, tool in (("second-wallpaper", b, "hsetroot"), ("third-by-feh", c, "feh"),
                               ("fourth-by-hsetroot", d, "hsetroot")):
        set_wallpaper(t, noise, tool)
        s, img, client = settle(t, label, noise, wid)
        t.check(s.ok, "%s: the whole face shows the new wallpaper, without a move (%s)"
                % (label, s.report()))
        old = Survey(img, previous, client)
        t.check(old.strict_same < 0.05 * old.strict_total,
                "%s: nothing of the old wallpaper is left (%d of %d pixels)"
                % (label, old.strict_same, old.strict_total))
        previous = noise


def other_windows_do_not_show_through(t):
    a = Noise(31)
    wid = start(t, a)
    client = move(t, wid, 200, 150)
    msg = Rect(client.x + 60, client.y + 40, 420, 300)  # overlaps most of the grid and beyond
    t.start_client("xmessage", "-geometry", "%dx%d+%d+%d" % (msg.w, msg.h, msg.x, msg.y),
                   "lying underneath")
    other = t.wait_window("^xmessage$")

    t.activate(wid)  # the calendar on top, the other window below it
    s, img, client = settle(t, "other-window-below", a, wid)
    t.check(s.ok, "a window underneath does not show through (%s)" % s.report())
    og = t.geometry(other)
    beside = Rect(client.x + client.w + 10, og.y + 10, og.x + og.w - (client.x + client.w) - 20, 40)
    wallpaper_beside = b"".join(a.row(beside.x, y, beside.w) for y in range(beside.y, beside.y + beside.h))
    t.check(beside.w > 0 and same(img.region(beside), wallpaper_beside) < 0.05 * beside.w * beside.h,
            "the other window is there, beside the calendar (%r)" % og)

    # Covered and then uncovered: the part repainted lines up with the rest.
    t.activate(other)
    t.wait_until(lambda: t.geometry(other).intersects(t.geometry(wid)), timeout=3)
    t.xdotool("windowmove", other, 900, 600)
    t.wait_until(lambda: not t.geometry(other).intersects(t.geometry(wid)), timeout=5)
    s, _, _ = settle(t, "uncovered", a, wid)
    t.check(s.ok, "uncovered again: the repainted part lines up with the wallpaper (%s)" % s.report())


def minimize(t, wid):
    t.xdotool("windowminimize", "--sync", wid, check=False)
    if not t.wait_until(lambda: "_NET_WM_STATE_HIDDEN" in t.net_wm_state(wid), timeout=5):
        raise harness.HarnessError("the window did not minimize")
    time.sleep(0.5)  # a hand's pace: the animation has ended


def aligned_after_every_restore(t):
    """Minimized and restored by every way there is, with openbox's iconify
    animation on (its default), the face lines up with the wallpaper again:
    the frame moves while the animation runs, and Qt hears of no move."""
    a = Noise(51)
    set_wallpaper(t, a)
    t.start_tray()
    t.launch()
    wid = t.wait_window()
    move(t, wid, 300, 200)
    s, _, _ = settle(t, "before-minimizing", a, wid)
    t.check(s.ok, "before minimizing: the face shows the wallpaper under it (%s)" % s.report())

    def by_wm():
        t.xdotool("windowactivate", wid, check=False)

    def by_tray():
        icon = t.wait_until(t.tray_icon, timeout=10)
        if icon is None:
            raise harness.HarnessError("no tray icon to click")
        t.click(*icon.center)

    for label, restore in (("window-manager", by_wm), ("tray-icon", by_tray), ("window-manager-again", by_wm)):
        minimize(t, wid)
        restore()
        t.check(t.wait_until(lambda: t.map_state(wid) == "IsViewable", timeout=5),
                "%s: the window is shown again" % label)
        s, _, client = settle(t, "restored-by-" + label, a, wid)
        t.check(client.pos == (300, 200), "%s: back at its place (%r)" % (label, client))
        t.check(s.ok, "restored by the %s: the face shows the wallpaper under it (%s)"
                % (label.replace("-", " "), s.report()))
    frame = t.frame_geometry(wid)
    t.close(wid)
    t.wait_exit(10)

    # Closed minimized, started minimized: the first restore.
    ini = t.read_ini()
    t.check_eq(ini.get("Position & Size Seting", "Minimized"), "0", "closed shown")
    t.write_ini(t.ini_bytes().replace(b"Minimized=0", b"Minimized=1"))
    t.launch()
    wid = t.wait_window(mapped=False)
    t.wait_until(lambda: "_NET_WM_STATE_HIDDEN" in t.net_wm_state(wid), timeout=10)
    time.sleep(0.5)
    by_wm()
    t.check(t.wait_until(lambda: t.map_state(wid) == "IsViewable", timeout=5),
            "minimized start: the first restore shows the window")
    s, _, client = settle(t, "first-restore-after-minimized-start", a, wid)
    t.check(t.frame_geometry(wid).pos == frame.pos, "minimized start: at its stored place")
    t.check(s.ok, "minimized start, first restore: the face shows the wallpaper under it (%s; %r)"
            % (s.report(), client))


def root_pixmap_edge_cases(t):
    """The root pixmap as setters leave it, broken ways included."""
    wid = start(t, Noise(41))
    client = move(t, wid, 0, 0)  # over the root's first pixel, which a 1 x 1 pixmap has
    t.check_eq(client.pos, (0, 0), "the client area is at the root's origin")
    setter = RootSetter(t.display)
    try:
        # A bitmap (depth 1) and a 1 x 1 pixmap are no wallpaper: a solid
        # colour, the same all over, and not black.
        for label, pid in (("depth-1-pixmap", setter.pixmap(600, 400, depth=1)),
                           ("one-pixel-pixmap", setter.pixmap(1, 1, view=Noise(42)))):
            setter.delete("ESETROOT_PMAP_ID")  # hsetroot set both
            setter.set("_XROOTPMAP_ID", pid)

            def uniform(im):
                return Survey(im, Solid(im.pixel(client.x + client.w - 1, client.y + client.h - 1)), client).ok

            img, _ = t.shot_until(label, uniform)
            colour = img.pixel(client.x + client.w - 1, client.y + client.h - 1)
            s = Survey(img, Solid(colour), client)
            t.check(s.ok and colour != (0, 0, 0), "%s: one solid colour %r under the face, not black (%s)"
                    % (label, colour, s.report()))
        fallback = colour

        client = move(t, wid, 450, 250)  # across the right and bottom edges of a 600 x 400 pixmap
        small = Noise(43, 600, 400)
        view = Clipped(small, 600, 400, fallback)
        setter.delete("_XROOTPMAP_ID")
        setter.set("ESETROOT_PMAP_ID", setter.pixmap(600, 400, view=small))
        s, _, _ = settle(t, "esetroot-only-small", view, wid)
        t.check(s.ok, "ESETROOT_PMAP_ID alone is used; beyond a small pixmap the solid colour (%s)"
                % s.report())

        other = Noise(44, 600, 400)
        freed = setter.pixmap(600, 400, view=Noise(45, 600, 400))
        setter.free(freed)
        setter.set("ESETROOT_PMAP_ID", setter.pixmap(600, 400, view=other))
        setter.set("_XROOTPMAP_ID", freed)
        s, _, _ = settle(t, "freed-pixmap", Clipped(other, 600, 400, fallback), wid)
        t.check(t.alive(), "a root pixmap id naming a freed pixmap does not stop the program")
        t.check(s.ok, "a freed _XROOTPMAP_ID is passed over for ESETROOT_PMAP_ID (%s)" % s.report())
    finally:
        setter.close()

    back = Noise(46)
    set_wallpaper(t, back)
    s, _, _ = settle(t, "wallpaper-again", back, wid)
    t.check(s.ok and t.alive(), "a proper wallpaper afterwards shows again (%s)" % s.report())


if __name__ == "__main__":
    harness.main([aligned_after_every_move, aligned_after_resizes, repaints_all_on_wallpaper_change,
                  other_windows_do_not_show_through, aligned_after_every_restore, root_pixmap_edge_cases])
