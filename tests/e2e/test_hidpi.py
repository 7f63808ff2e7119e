# SPDX-License-Identifier: MIT
"""The calendar on a HiDPI screen, as Qt scales it: with QT_SCALE_FACTOR=2
the window is twice its stored size in device pixels, the layout is made in
logical pixels and fills them, each one-pixel bevel ring is a crisp band of
two device pixels, the see-through background shows the wallpaper pixel
under every device pixel, the hatch has no blended pixels, and the fitted
fonts are the ones of a 1x screen at twice the size, inside their cells.
Moving the window to a screen of another scale lays it out again there.

Run as: python3 test_hidpi.py PROGRAM [RESULTS_DIR]
"""

import datetime
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Layout, Rect, make_ini  # noqa: E402
from test_background import Noise, month_cells, same, set_wallpaper  # noqa: E402

POS = "Position & Size Seting"
OPT = "Option Seting"
SOLID = (0x2a, 0x3f, 0x54)
HATCH = (0x00, 0x80, 0x00)  # fontColor4's default, 0x008000
LOGICAL = (300, 226)        # client size in logical pixels: odd units, so rounding shows


def dev(r, s):
    return Rect(r.x * s, r.y * s, r.w * s, r.h * s)


def launch_with(t, **env):
    """Starts the program with extra environment (the harness passes its
    own environment on); nothing else is changed."""
    saved = {k: os.environ.get(k) for k in env}
    os.environ.update(env)
    try:
        t.launch()
    finally:
        for k, v in saved.items():
            if v is None:
                os.environ.pop(k, None)
            else:
                os.environ[k] = v
    return t.wait_window()


def window_frame(t):
    """(left, right, top, bottom) of the frame openbox draws, in device
    pixels, from a first start."""
    wid = launch_with(t)
    extents = t.frame_extents(wid)
    t.close(wid)
    t.wait_exit(10)
    return extents


def outer_for(client, extents, s):
    """The stored outer size whose client area is client logical pixels at
    scale s: the frame's share rounded up, as the program reckons it."""
    left, right, top, bottom = extents
    return (client[0] + -(-(left + right) // s), client[1] + -(-(top + bottom) // s))


def placement_ini(x, y, w, h, entries=()):
    sections = [(POS, [("IniCheckFlag", "1"), ("Minimized", "0"), ("WinPosX", str(x)),
                       ("WinPosY", str(y)), ("WinPosW", str(w)), ("WinPosH", str(h))]),
                (OPT, [("IniCheckFlag", "1")])]
    sections += entries
    return make_ini(sections)


def marked_day(today):
    """A day of this month other than today, given a schedule mark: its cell
    is hatched and no message comes up at start."""
    return 10 if today.day != 10 else 11


def bevel_rings(r, rings=2):
    """(light, dark) logical pixels of a raised frame on rect r."""
    light, dark = set(), set()
    for i in range(rings):
        light |= {(r.x + x, r.y + i) for x in range(i, r.w - i)}
        light |= {(r.x + i, r.y + y) for y in range(i, r.h - i - 1)}
        dark |= {(r.x + x, r.y + r.h - i - 1) for x in range(i, r.w - i)}
        dark |= {(r.x + r.w - i - 1, r.y + y) for y in range(i + 1, r.h - i)}
    return light, dark


class Face:
    """The calendar's face in a screenshot, at scale s: the logical layout of
    the client's device size / s, compared at device pixels."""

    def __init__(self, img, client, s):
        self.img, self.client, self.s = img, client, s
        self.lay = Layout(client.w // s, client.h // s)

    def px(self, x, y):
        """Screen pixel at device client coordinates."""
        return self.img.pixel(self.client.x + x, self.client.y + y)

    def block(self, lx, ly):
        """The s x s device pixels of logical pixel (lx, ly)."""
        s = self.s
        return [self.px(lx * s + dx, ly * s + dy) for dy in range(s) for dx in range(s)]

    def frames(self):
        return [self.lay.datewaku, self.lay.timewaku] + self.lay.cells

    def ring_problems(self):
        """Every device pixel of every frame's rings in its one colour."""
        light_px, dark_px = [], []
        for r in self.frames():
            light, dark = bevel_rings(r)
            for lx, ly in light:
                light_px += self.block(lx, ly)
            for lx, ly in dark:
                dark_px += self.block(lx, ly)
        light = max(set(light_px), key=light_px.count)
        dark = max(set(dark_px), key=dark_px.count)
        bad_light = sum(1 for p in light_px if p != light)
        bad_dark = sum(1 for p in dark_px if p != dark)
        problems = []
        if light == dark:
            problems.append("light and dark rings alike %r" % (light,))
        if bad_light or bad_dark:
            problems.append("%d of %d light and %d of %d dark ring pixels off colour (%r, %r)"
                            % (bad_light, len(light_px), bad_dark, len(dark_px), light, dark))
        return problems, light, dark

    def wallpaper_areas(self, first, count):
        """Device rects (client coordinates) where only wallpaper may show:
        the edges outside the layout and the insides of empty cells."""
        s, lay = self.s, self.lay
        right = 1 + 7 * lay.column
        bottom = lay.cells[41].y + lay.cells[41].h
        w, h = self.client.w, self.client.h
        areas = [("left edge", Rect(0, 0, s, h)), ("top edge", Rect(0, 0, w, s)),
                 ("right of the grid", Rect(right * s, 0, w - right * s, h)),
                 ("below the grid", Rect(0, bottom * s, w, h - bottom * s))]
        for n, cell in enumerate(lay.cells):
            if not first <= n < first + count:
                areas.append(("inside empty cell %d" % n, dev(cell.inset(2), s)))
        return areas

    def compare(self, r, noise):
        """(equal, total) pixels of device rect r against the wallpaper under it."""
        c, equal, total = self.client, 0, 0
        for y in range(r.y, r.y + r.h):
            shown = self.img.region(Rect(c.x + r.x, c.y + y, r.w, 1))
            equal += same(shown, noise.row(c.x + r.x, c.y + y, r.w))
            total += r.w
        return equal, total

    def see_through_problems(self, noise, first, count):
        problems = []
        for name, r in self.wallpaper_areas(first, count):
            if r.w <= 0 or r.h <= 0:
                continue
            equal, total = self.compare(r, noise)
            if equal != total:
                problems.append("%s: %d of %d device pixels are not the wallpaper under them"
                                % (name, total - equal, total))
        for i, head in enumerate(self.lay.headers):
            equal, total = self.compare(dev(head, self.s), noise)
            if equal > 0.02 * total:
                problems.append("weekday panel %d: %d of %d pixels show the wallpaper" % (i, equal, total))
        return problems

    def ink(self, r, background):
        """Bounding box (device client rect) of the pixels of device rect r
        that are not the background colour, or None."""
        xs, ys = [], []
        for y in range(r.y, r.y + r.h):
            for x in range(r.x, r.x + r.w):
                if self.px(x, y) != background:
                    xs.append(x)
                    ys.append(y)
        if not xs:
            return None
        return Rect(min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)


def survey_until(t, wid, s, cond, timeout=8):
    """Screenshots until cond(face) is true; returns the last face."""
    face = None

    def attempt():
        nonlocal face
        client = t.geometry(wid)
        path = os.path.join(t.dir, "poll.png")
        t.run("import", "-window", "root", path, timeout=60)
        face = Face(harness.load_image(path), client, s)
        return cond(face)

    t.wait_until(attempt, timeout=timeout, interval=0.2)
    return face


def day_ink(face, first, count, skip):
    """{day: ink box} of the day numbers against the solid wallpaper."""
    boxes = {}
    for day in range(1, count + 1):
        if day == skip:
            continue
        cell = face.lay.cells[first + day - 1]
        boxes[day] = face.ink(dev(cell.inset(2), face.s), SOLID)
    return boxes


def measure_fonts(t, wid, s, first, count, skip):
    """Switches to a solid wallpaper and measures the day numbers and the
    date label's text."""
    t.run("hsetroot", "-solid", "#%02x%02x%02x" % SOLID)
    face = survey_until(t, wid, s, lambda f: f.px(0, 0) == SOLID and f.px(f.client.w - 1, f.client.h - 1) == SOLID)
    t.check_eq(face.px(0, 0), SOLID, "scale %d: the solid wallpaper shows" % s)
    boxes = day_ink(face, first, count, skip)
    date = face.ink(dev(face.lay.datewaku.inset(2), s), SOLID)
    return face, boxes, date


def fonts_inside(t, face, boxes, date, first, label):
    s = face.s
    empty = [d for d, b in boxes.items() if b is None]
    t.check(not empty, "%s: every day number is drawn (missing %r)" % (label, empty))
    outside = []
    for day, box in boxes.items():
        inner = dev(face.lay.cells[first + day - 1].inset(2), s)
        # The ink keeps off the frame's inner edge: a number cut off by its
        # label would touch it.
        if box is not None and not (box.x > inner.x and box.y > inner.y
                                    and box.x + box.w < inner.x + inner.w
                                    and box.y + box.h < inner.y + inner.h):
            outside.append((day, box))
    t.check(not outside, "%s: day numbers inside their cells, clear of the frame (not: %r)"
            % (label, outside[:3]))
    inner = dev(face.lay.datewaku.inset(2), s)
    t.check(date is not None and date.x > inner.x and date.x + date.w < inner.x + inner.w
            and date.y >= inner.y and date.y + date.h <= inner.y + inner.h,
            "%s: the date's text inside its frame (%r in %r)" % (label, date, inner))


def hatch_crisp(t, face, boxes, first, mark):
    """The marked day's hatch over the solid wallpaper, in the rows of its
    cell that hold no text: every pixel the hatch colour or the wallpaper."""
    n = first + mark - 1
    row = [d for d in boxes if (first + d - 1) // 7 == n // 7 and boxes[d] is not None]
    cell = dev(face.lay.cells[n].inset(2), face.s)
    if not t.check(row, "a day beside the marked one shows where the text lies"):
        return
    text = boxes[row[0]]
    top = text.y - dev(face.lay.cells[first + row[0] - 1].inset(2), face.s).y + cell.y
    counts = {"hatch": 0, "wallpaper": 0, "other": 0}
    for y in range(cell.y, cell.y + cell.h):
        if top - 2 <= y < top + text.h + 2:
            continue
        for x in range(cell.x, cell.x + cell.w):
            p = face.px(x, y)
            counts["hatch" if p == HATCH else "wallpaper" if p == SOLID else "other"] += 1
    t.check(counts["hatch"] > 0.05 * sum(counts.values()),
            "scale %d: the marked day is hatched (%r)" % (face.s, counts))
    t.check(counts["other"] == 0, "scale %d: the hatch has no blended pixels (%r)" % (face.s, counts))


def scaled_twice(t):
    today = datetime.date.today()
    first, count = month_cells(today)
    mark = marked_day(today)
    lw, lh = LOGICAL
    entries = [("Month%d" % today.month, [(str(mark), "01 hidpi")])]
    extents = window_frame(t)
    t.write_ini(placement_ini(150, 100, *outer_for(LOGICAL, extents, 1), entries))
    noise = Noise(71)
    set_wallpaper(t, noise)

    # The same file on a 1x screen first: the fonts to compare with.
    wid = launch_with(t)
    face1 = survey_until(t, wid, 1, lambda f: not f.ring_problems()[0])
    t.check_eq(face1.client.size, LOGICAL, "scale 1: the client area of the stored outer size")
    face1, boxes1, date1 = measure_fonts(t, wid, 1, first, count, mark)
    t.close(wid)
    t.check_eq(t.wait_exit(10), 0, "scale 1: closed normally")
    outer2 = outer_for(LOGICAL, extents, 2)
    t.write_ini(placement_ini(150, 100, *outer2, entries))
    set_wallpaper(t, noise)

    wid = launch_with(t, QT_SCALE_FACTOR="2")
    s = 2
    client = t.geometry(wid)
    t.check_eq(client.size, (2 * lw, 2 * lh), "scale 2: the client area is twice its logical size in device pixels")
    frame = t.frame_geometry(wid)
    # A frame edge of an odd number of device pixels leaves it half a
    # logical pixel right or below; the file keeps the stored numbers.
    t.check(0 <= frame.x - 300 <= 1 and 0 <= frame.y - 200 <= 1,
            "scale 2: the frame at twice the stored place in device pixels (%r)" % frame)

    def settled(f):
        return not f.ring_problems()[0] and not f.see_through_problems(noise, first, count)

    face = survey_until(t, wid, s, settled)
    harness.log("kept %s" % t.screenshot("scale-2-noise"))
    problems, light, dark = face.ring_problems()
    t.check(not problems, "scale 2: every ring is two device pixels of its colour (%s)" % "; ".join(problems))
    t.check(light != dark, "scale 2: light %r and dark %r rings" % (light, dark))
    problems = face.see_through_problems(noise, first, count)
    t.check(not problems, "scale 2: the layout fills the logical size and the wallpaper lines up "
            "at device pixels (%s)" % "; ".join(problems[:4]))

    # A layout made in device pixels would end its grid elsewhere.
    wrong = Face(face.img, face.client, 1)
    t.check(wrong.ring_problems()[0] or wrong.see_through_problems(noise, first, count),
            "control: the face is not a layout of the device size")

    face2, boxes2, date2 = measure_fonts(t, wid, s, first, count, mark)
    harness.log("kept %s" % t.screenshot("scale-2-solid"))
    hatch_crisp(t, face2, boxes2, first, mark)
    fonts_inside(t, face1, boxes1, date1, first, "scale 1")
    fonts_inside(t, face2, boxes2, date2, first, "scale 2")
    off = []
    for day, b2 in boxes2.items():
        b1 = boxes1.get(day)
        if b1 is None or b2 is None:
            continue
        # Same fitted height in logical pixels: the glyphs are twice as big,
        # give or take the hinting of the larger size.
        if (abs(b2.h - 2 * b1.h) > 4 or abs(b2.w - 2 * b1.w) > 4
                or abs(b2.y - 2 * b1.y) > 4 or abs(b2.x - 2 * b1.x) > 4):
            off.append((day, b1, b2))
    t.check(not off, "scale 2: the day numbers are the 1x ones at twice the size (%r)" % off[:3])
    t.check(date1 is not None and date2 is not None and abs(date2.w - 2 * date1.w) <= 6
            and abs(date2.h - 2 * date1.h) <= 4,
            "scale 2: the date's text is the 1x one at twice the size (%r, %r)" % (date1, date2))

    t.close(wid)
    t.check_eq(t.wait_exit(10), 0, "scale 2: closed normally")
    ini = t.read_ini()
    t.check_eq((ini.getint(POS, "WinPosW"), ini.getint(POS, "WinPosH")), outer2,
               "scale 2: the file keeps the logical outer size")
    t.check_eq((ini.getint(POS, "WinPosX"), ini.getint(POS, "WinPosY")), (150, 100),
               "scale 2: the file keeps the logical place")


def refits_on_another_screen(t):
    """Two monitors side by side on the one X screen, the right one at
    scale 2 (QT_SCREEN_SCALE_FACTORS): moved there, the window is laid out
    for the logical size it has there, and again when moved back."""
    today = datetime.date.today()
    first, count = month_cells(today)
    noise = Noise(72)
    set_wallpaper(t, noise)  # first: hsetroot tiles each monitor on its own
    t.run("xrandr", "--setmonitor", "left", "640/169x800/211+0+0", "screen")
    t.run("xrandr", "--setmonitor", "right", "640/169x800/211+640+0", "none")
    t.write_ini(placement_ini(40, 60, 300, 226))
    wid = launch_with(t, QT_SCREEN_SCALE_FACTORS="left=1;right=2")

    def laid_out(f):
        return not f.ring_problems()[0] and not f.see_through_problems(noise, first, count)

    for label, x, s in (("left, scale 1", 40, 1), ("right, scale 2", 700, 2), ("back left, scale 1", 60, 1)):
        if label != "left, scale 1":
            left, _, top, _ = t.frame_extents(wid)
            t.xdotool("windowmove", wid, x - left, 80 - top)
            t.wait_until(lambda: t.geometry(wid).x == x, timeout=5)
        face = survey_until(t, wid, s, laid_out)
        t.screenshot(label.replace(",", "").replace(" ", "-"))
        problems = face.ring_problems()[0] + face.see_through_problems(noise, first, count)
        t.check(not problems, "%s: laid out for %dx%d logical pixels (%s)"
                % (label, face.client.w // s, face.client.h // s, "; ".join(problems[:3])))
    t.close(wid)
    t.check_eq(t.wait_exit(10), 0, "closed normally")


if __name__ == "__main__":
    harness.main([scaled_twice, refits_on_another_screen])
