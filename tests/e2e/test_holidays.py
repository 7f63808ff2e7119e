# SPDX-License-Identifier: MIT
"""The national holidays as a user meets them: on a fresh profile the May
2026 page shows Wednesday 6 May (the substitute for 憲法記念日 on Sunday
3 May) in the holiday colour, the day message tells a holiday at start, and
the "National Holidays" toggle turns both off and on, written at once."""

import os
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Layout  # noqa: E402

OPT = "Option Seting"
MESSAGE = "スケジュール メッセージ"
LEAD_MAY_2026 = 5  # 1 May 2026 is a Friday


def reddish(r, g, b):
    return r > 160 and g < 90 and b < 90


def limeish(r, g, b):
    return g > 160 and r < 90 and b < 90


def cell(lay, g, day):
    return lay.cells[LEAD_MAY_2026 + day - 1].moved(g.x, g.y)


def day_colours(t, wid, label):
    """(red pixels, lime pixels) of 6 May and of 7 May on the page."""
    g = t.geometry(wid)
    lay = Layout(g.w, g.h)
    img = t.shot(label)
    return [(img.count(cell(lay, g, d), reddish), img.count(cell(lay, g, d), limeish)) for d in (6, 7)]


def toggle(t, wid):
    """Chooses "National Holidays" from the window menu: the item above the
    last separator, two up from the bottom (About Ondrel)."""
    g = t.geometry(wid)
    lay = Layout(g.w, g.h)
    before = set(t.root_children())
    t.click(*lay.date_label.moved(g.x, g.y).center, button=3)
    opened = t.wait_until(lambda: any(t.override_redirect(w) and t.map_state(w) == "IsViewable"
                                      for w in set(t.root_children()) - before), timeout=5)
    if not opened:
        raise harness.HarnessError("the window menu did not open")
    t.key("Up", "Up", "Return")
    time.sleep(0.5)  # a press right after a menu closes is lost in Qt itself


def fresh_may_2026(t):
    """May 2026 on a fresh profile, nothing to tell on the 20th: 6 May in the
    holiday colour, 7 May in the weekday colour; the toggle off gives the
    user's calendar, where 6 May is an ordinary Wednesday."""
    t.launch(faketime="@2026-05-20 10:00:00")
    wid = t.wait_window()
    time.sleep(1.5)  # first tick: the page on today
    (red6, lime6), (red7, lime7) = day_colours(t, wid, "may-2026-holidays")
    t.check(red6 > 5 and lime6 == 0, "6 May is in the holiday colour (%d red, %d lime)" % (red6, lime6))
    t.check(lime7 > 5 and red7 == 0, "7 May is an ordinary weekday (%d red, %d lime)" % (red7, lime7))
    t.check_eq(t.read_ini().get(OPT, "NationalHoliday"), None, "nothing written for the toggle on start")

    toggle(t, wid)
    t.check(t.wait_until(lambda: t.read_ini().get(OPT, "NationalHoliday") == "0", timeout=3),
            "choosing National Holidays writes NationalHoliday=0 at once")
    time.sleep(0.3)
    (red6, lime6), _ = day_colours(t, wid, "may-2026-holidays-off")
    t.check(lime6 > 5 and red6 == 0, "off: 6 May is an ordinary Wednesday (%d red, %d lime)" % (red6, lime6))

    toggle(t, wid)
    t.check(t.wait_until(lambda: t.read_ini().get(OPT, "NationalHoliday") == "1", timeout=3),
            "choosing it again writes NationalHoliday=1")
    time.sleep(0.3)
    (red6, lime6), _ = day_colours(t, wid, "may-2026-holidays-on-again")
    t.check(red6 > 5 and lime6 == 0, "on again: 6 May in the holiday colour")
    t.close(wid)
    t.check_eq(t.wait_exit(10), 0, "closes normally")
    t.check_eq(t.read_ini().get(OPT, "NationalHoliday"), "1", "the close keeps the toggle as chosen")


def message_on_a_holiday(t):
    """Started on 6 May 2026 with nothing stored: the day message tells the
    holiday; with the toggle off in the file, no message opens."""
    t.launch(faketime="@2026-05-06 09:00:00")
    msg = t.wait_window(MESSAGE, timeout=20)
    t.check_eq(t.window_name(msg), harness.wide_digits("[2026年05月06日] " + MESSAGE),
               "the message is for 6 May")
    time.sleep(0.4)
    m = t.geometry(msg)
    img = t.shot("holiday-message")
    t.check(img.count(m, reddish) > 20, "the holiday's name is written on the panel")
    t.check(t.wait_gone(msg, timeout=10), "the message closes by itself")
    t.close(t.wait_window(timeout=15))
    t.wait_exit(10)

    t.write_ini(harness.make_ini([(OPT, [("NationalHoliday", "0")])]))
    t.launch(faketime="@2026-05-06 09:00:00")
    seen = []
    end = time.monotonic() + 20
    while time.monotonic() < end and not t.find_windows("^Ondrel$", mapped=True):
        seen += t.find_windows(MESSAGE)
        time.sleep(0.05)
    t.check(not seen, "with the national holidays off, 6 May has nothing to tell")
    t.close(t.wait_window())
    t.wait_exit(10)


if __name__ == "__main__":
    harness.main([fresh_may_2026, message_on_a_holiday])
