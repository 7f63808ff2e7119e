# SPDX-License-Identifier: MIT
"""The traditional calendar as a user meets it: on the January 2027 page the
六曜 toggle, chosen from the window menu, writes Rokuyo=1 at once and puts a
small text under every number, in the band below it and never over it;
週の始まりを月曜日に moves Sunday, still red, to the last column; and
--koyomi prints the old calendar with no display at all."""

import os
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Layout, Rect, make_ini  # noqa: E402

OPT = "Option Seting"
POS = "Position & Size Seting"
LEAD_JAN_2027 = 5  # 1 January 2027 is a Friday
# Up presses from the menu's end (About Ondrel) to each item; separators are skipped.
UPS_ROKUYO = 9
UPS_WEEK_START_MONDAY = 6


def limeish(r, g, b):
    return g > 160 and r < 90 and b < 90


def reddish(r, g, b):
    return r > 160 and g < 90 and b < 90


def band(cell):
    """The lower third of a cell's inner area, where the notes go."""
    inner = cell.inset(2)
    h = inner.h // 3
    return Rect(inner.x, inner.y + inner.h - h, inner.w, h)


def number_area(cell):
    inner = cell.inset(2)
    h = inner.h // 3
    return Rect(inner.x, inner.y, inner.w, inner.h - h)


def choose(t, wid, ups):
    g = t.geometry(wid)
    lay = Layout(g.w, g.h)
    before = set(t.root_children())
    t.click(*lay.date_label.moved(g.x, g.y).center, button=3)
    opened = t.wait_until(lambda: any(t.override_redirect(w) and t.map_state(w) == "IsViewable"
                                      for w in set(t.root_children()) - before), timeout=5)
    if not opened:
        raise harness.HarnessError("the window menu did not open")
    t.key(*(["Up"] * ups + ["Return"]))
    time.sleep(0.5)  # a press right after a menu closes is lost in Qt itself


def rokuyo_page(t):
    t.write_ini(make_ini([
        (POS, [("IniCheckFlag", "1"), ("WinPosX", "0"), ("WinPosY", "0"), ("WinPosW", "560"),
               ("WinPosH", "420")]),
        (OPT, [("IniCheckFlag", "1")]),
    ]))
    t.launch(faketime="@2027-01-03 10:00:00")
    wid = t.wait_window()
    time.sleep(1.5)  # first tick: the page on today
    g = t.geometry(wid)
    lay = Layout(g.w, g.h)
    # Weekdays away from today's blinking cell: 4 to 8 January.
    cells = [lay.cells[LEAD_JAN_2027 + d - 1].moved(g.x, g.y) for d in range(4, 9)]
    img = t.shot("january-2027")
    # The number, centred in the whole cell while no band is asked for, may
    # reach into the band's place; a note adds to that.
    before = [img.count(band(c), limeish) for c in cells]
    t.check_eq(t.read_ini().get(OPT, "Rokuyo"), None, "nothing written for the toggle on start")

    choose(t, wid, UPS_ROKUYO)
    t.check(t.wait_until(lambda: t.read_ini().get(OPT, "Rokuyo") == "1", timeout=3),
            "choosing 六曜 writes Rokuyo=1 at once")
    img, ok = t.shot_until("january-2027-rokuyo",
                           lambda i: all(i.count(band(c), limeish) > b + 20 for c, b in zip(cells, before)))
    t.check(ok, "every weekday shows its 六曜 in the band under its number: %s, %s before"
            % ([img.count(band(c), limeish) for c in cells], before))
    t.check(all(img.count(number_area(c), limeish) > 20 for c in cells), "the numbers are still drawn")

    choose(t, wid, UPS_WEEK_START_MONDAY)
    t.check(t.wait_until(lambda: t.read_ini().get(OPT, "WeekStartMonday") == "1", timeout=3),
            "choosing 週の始まりを月曜日に writes WeekStartMonday=1 at once")
    headers = [h.moved(g.x, g.y) for h in lay.headers]
    img, ok = t.shot_until("january-2027-monday-first",
                           lambda i: i.count(headers[6], reddish) > 5 and i.count(headers[0], reddish) == 0)
    t.check(ok, "日 heads the last column, still red")
    sunday10 = lay.cells[LEAD_JAN_2027 - 1 + 10 - 1].moved(g.x, g.y)  # 10 January, a Sunday
    t.check(img.count(number_area(sunday10), reddish) > 20, "Sunday the 10th keeps Sunday's colour")
    t.close(wid)
    t.check_eq(t.wait_exit(10), 0, "closes normally")
    ini = t.read_ini()
    t.check_eq((ini.get(OPT, "Rokuyo"), ini.get(OPT, "WeekStartMonday")), ("1", "1"),
               "the close keeps the toggles as chosen")


def koyomi_without_display(t):
    status, out, err = t.run_program("--koyomi", "2033-12-21", "2033-12-22", env={"DISPLAY": None})
    t.check_eq((status, out, err), (0, "2033-12-21\t2033\t11\t30\t仏滅\t冬至\n2033-12-22\t2033\t閏11\t1\t大安\t\n", ""),
               "--koyomi prints the days without a display")
    status, out, err = t.run_program("--koyomi", "2101-01-01", env={"DISPLAY": None})
    t.check_eq((status, out, err.count("\n")), (2, "", 1), "a day outside the table: one line, status 2")


if __name__ == "__main__":
    harness.main([rokuyo_page, koyomi_without_display])
