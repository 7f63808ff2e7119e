# SPDX-License-Identifier: MIT
"""The calendar window as a user meets it: first start, the file its close
leaves, reopening where it was, paging and clicking days, resizing. The
placement in the file is the outer window's: the frame's top left corner
and its outer size."""

import calendar
import datetime
import os
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Layout, SCREEN, make_ini  # noqa: E402

POS = "Position & Size Seting"
OPT = "Option Seting"
DEFAULT_FACE = "ＭＳ Ｐゴシック"


def closed_file(x, y, w, h, minimized=0):
    """The file a close leaves after a first start: keys in the order they
    were first written (the first-run marker, then the close's writes)."""
    return make_ini([
        (POS, [("IniCheckFlag", "1"), ("Minimized", str(minimized)),
               ("WinPosX", str(x)), ("WinPosY", str(y)),
               ("WinPosW", str(w)), ("WinPosH", str(h))]),
        (OPT, [("IniCheckFlag", "1"), ("fontColor1", "65280"), ("fontColor2", "255"),
               ("fontColor3", "8388736"), ("fontColor4", "32768"),
               ("fontName", DEFAULT_FACE), ("fontBold", "0")]),
    ])


def reddish(r, g, b):
    return r > 160 and g < 90 and b < 90


def bluish(r, g, b):
    return b > 160 and r < 90 and g < 90


def check_face(t, img, client, what):
    """The weekday headers are where the layout puts them: 日 in red in the
    first, 土 in blue in the last, and no red in the headers between."""
    lay = Layout(client.w, client.h)
    heads = [h.moved(client.x, client.y) for h in lay.headers]
    t.check(img.count(heads[0], reddish) > 0, "%s: red 日 in the Sunday header" % what)
    t.check(img.count(heads[6], bluish) > 0, "%s: blue 土 in the Saturday header" % what)
    t.check(all(img.count(h, reddish) == 0 for h in heads[1:6]),
            "%s: no red in the Monday to Friday headers" % what)
    t.check(len(img.colors(lay.date_label.moved(client.x, client.y))) > 1,
            "%s: the date label shows text" % what)


def first_start(t):
    t.launch()
    wid = t.wait_window()
    f = t.frame_geometry(wid)
    t.check_eq(f.size, (320, 240), "first start: the window is 320x240, frame included")
    t.check_eq(f.pos, (0, 0), "first start: the frame at 0,0, the default place, its title bar on screen")
    g = t.geometry(wid)
    left, right, top, bottom = t.frame_extents(wid)
    t.check(top > 0 and g.pos == (left, top), "the client area lies inside the frame (%r in %r)" % (g, f))
    t.check_eq(t.ini_bytes(), make_ini([(POS, [("IniCheckFlag", "1")]),
                                        (OPT, [("IniCheckFlag", "1")])]).encode("cp932"),
               "while running after a first start the file holds only the two markers")
    time.sleep(1.5)  # first tick: the page on today
    img = t.shot("first-start")
    check_face(t, img, g, "first start")
    f = t.frame_geometry(wid)
    t.close(wid)
    t.check_eq(t.wait_exit(10), 0, "Alt+F4 ends the program normally")
    ini = t.read_ini()
    t.check_eq(ini.section_names(), [POS, OPT], "sections after the first close")
    t.check_eq(ini.keys(POS), ["IniCheckFlag", "Minimized", "WinPosX", "WinPosY",
                               "WinPosW", "WinPosH"], "placement keys after the first close")
    t.check_eq(ini.keys(OPT), ["IniCheckFlag", "fontColor1", "fontColor2", "fontColor3",
                               "fontColor4", "fontName", "fontBold"],
               "option keys after the first close (no toggles yet)")
    t.check_eq(t.ini_bytes(), closed_file(f.x, f.y, 320, 240).encode("cp932"),
               "the whole file, CRLF lines, the frame's place and outer size")


def reopen_and_close_by_any_means(t):
    """Each way of closing writes the placement; a start and a close that
    change nothing leave the file byte for byte as it was."""
    t.launch()
    wid = t.wait_window()
    t.close(wid)
    t.wait_exit(10)
    ways = [
        ("Alt+F4", t.close, (250, 120), (400, 300)),
        ("title-bar close button", t.titlebar_close, (60, 400), (500, 330)),
        ("window manager's close request", t.wm_close, (700, 90), (330, 250)),
    ]
    for label, close, pos, size in ways:
        t.launch()
        wid = t.wait_window()
        t.xdotool("windowmove", "--sync", wid, *pos)
        t.resize(wid, *size)
        time.sleep(0.5)
        t.check_eq(t.geometry(wid).size, size, "%s: window resized before closing" % label)
        moved = t.frame_geometry(wid)
        close(wid)
        t.check_eq(t.wait_exit(10), 0, "%s ends the program normally" % label)
        ini = t.read_ini()
        stored = tuple(ini.getint(POS, k) for k in ("WinPosX", "WinPosY", "WinPosW", "WinPosH"))
        t.check_eq(stored, (moved.x, moved.y, moved.w, moved.h),
                   "%s stores the outer window as it stood" % label)
        t.check_eq(ini.get(POS, "Minimized"), "0", "%s stores Minimized=0" % label)

        before = t.ini_bytes()
        t.launch()
        wid = t.wait_window()
        t.check_eq(t.frame_geometry(wid), moved, "%s: the next start reopens at the stored place" % label)
        t.close(wid)
        t.wait_exit(10)
        t.check(t.ini_bytes() == before,
                "%s: a start and close that change nothing leave the file as it was" % label)


def stored_positions(t):
    """Placements written by hand: partly off-screen ones stay where they
    are; one that no screen shows is brought onto the screen with its title
    bar there to drag it by."""
    cases = [
        ("partly off the left and top", (-40, -8, 320, 240), True),  # most of the title bar shows
        ("partly off the right and bottom", (1100, 700, 320, 240), True),
        ("large", (10, 30, 900, 600), True),
        ("wholly outside the screen", (5000, 4000, 320, 240), False),
        ("wholly off the top left", (-3000, -2500, 320, 240), False),
    ]
    for label, (x, y, w, h), stays in cases:
        t.write_ini(closed_file(x, y, w, h))
        before = t.ini_bytes()
        t.launch()
        wid = t.wait_window()
        g = t.frame_geometry(wid)
        t.check_eq(g.size, (w, h), "%s: stored size" % label)
        if stays:
            t.check_eq(g.pos, (x, y), "%s: opens at the stored place" % label)
        else:
            top = t.frame_extents(wid)[2]
            t.check(g.intersects(SCREEN) and g.x >= 0 and g.y >= 0 and g.x + g.w <= SCREEN.w and top > 0,
                    "%s: moved where the screen shows it, title bar and all (%r)" % (label, g))
        t.screenshot(label.replace(" ", "-"))
        t.close(wid)
        t.check_eq(t.wait_exit(10), 0, "%s: closes normally" % label)
        if stays:
            t.check(t.ini_bytes() == before, "%s: file unchanged byte for byte" % label)
        else:
            ini = t.read_ini()
            t.check_eq((ini.getint(POS, "WinPosX"), ini.getint(POS, "WinPosY")), g.pos,
                       "%s: the place it was shown at is stored" % label)


def paging_and_days(t):
    t.launch()
    wid = t.wait_window()
    time.sleep(1.6)  # after the first tick, which returns the page to today
    g = t.geometry(wid)
    lay = Layout(g.w, g.h)
    date_rect = lay.date_label.moved(g.x, g.y)
    grid = harness.Rect(lay.cells[0].x, lay.cells[0].y, 7 * lay.column, 6 * lay.row)
    grid = grid.moved(g.x, g.y)

    def press(button):
        t.click(*lay.buttons[button].moved(g.x, g.y).center)

    def changed_from(ref):
        return lambda img: ref.differing(img, date_rect) > 0

    def same_as(ref):
        return lambda img: ref.differing(img, date_rect) == 0

    start = t.shot("today")
    press(3)  # 次月
    nxt, ok = t.shot_until("next-month", changed_from(start))
    t.check(ok, "次月 changes the date label")
    t.check(start.differing(nxt, grid) > 0, "次月 changes the day grid")
    press(1)  # 前月
    t.check(t.shot_until("previous-month", same_as(start))[1],
            "前月 after 次月 shows the same date again")

    press(4)  # 次年
    t.check(t.shot_until("next-year", changed_from(start))[1], "次年 changes the date label")
    press(0)  # 前年
    t.check(t.shot_until("year-there-and-back", same_as(start))[1],
            "次年 then 前年 shows the same date again")

    # A click on another day of this month selects it; an empty cell does nothing.
    today = datetime.date.today()
    first_cell = (today.replace(day=1).weekday() + 1) % 7  # Sunday is column 0
    days = calendar.monthrange(today.year, today.month)[1]
    other = 1 if today.day != 1 else 2
    t.click(*lay.cells[first_cell + other - 1].moved(g.x, g.y).center)
    picked, ok = t.shot_until("day-%d" % other, changed_from(start))
    t.check(ok, "a click on day %d rewrites the date label" % other)
    empty = 0 if first_cell > 0 else first_cell + days
    t.click(*lay.cells[empty].moved(g.x, g.y).center)
    time.sleep(0.8)
    t.check_eq(picked.differing(t.shot("empty-cell"), date_rect), 0,
               "a click on an empty cell leaves the date label")
    press(2)  # 現在
    t.check(t.shot_until("now", same_as(start))[1], "現在 returns to today's date")
    t.check(t.alive(), "still running after paging")
    t.close(wid)
    t.wait_exit(10)


def resizing(t):
    t.launch()
    wid = t.wait_window()
    time.sleep(1.2)
    sizes = [(600, 450), (1000, 300), (250, 700), (100, 80), (30, 20), (8, 8),
             (1278, 770), (320, 240)]
    for w, h in sizes:
        t.resize(wid, w, h)
        t.wait_until(lambda: t.geometry(wid).size == (w, h), timeout=3)
        g = t.geometry(wid)
        big = w >= 200 and h >= 150
        # wait for the repaint: the Sunday header's red where the layout puts it
        sunday = Layout(w, h).headers[0].moved(g.x, g.y)
        img, _ = t.shot_until("size-%dx%d" % (w, h),
                              lambda im: not big or im.count(sunday, reddish) > 0, timeout=4)
        if not t.check(t.alive(), "%dx%d: still running" % (w, h)):
            return
        t.check_eq(g.size, (w, h), "%dx%d: client area takes the size" % (w, h))
        if big:
            check_face(t, img, g, "%dx%d" % (w, h))
    outer = t.frame_geometry(wid)
    t.close(wid)
    t.check_eq(t.wait_exit(10), 0, "closes normally after the resizes")
    t.check_eq(t.read_ini().getint(POS, "WinPosW"), outer.w, "last width stored, frame included")


if __name__ == "__main__":
    harness.main([first_start, reopen_and_close_by_any_means, stored_positions,
                  paging_and_days, resizing])
