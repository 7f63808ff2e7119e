# SPDX-License-Identifier: MIT
"""The day message window: shown before the main window with today's
comment, on top, gone by itself after about five seconds; shown again when
the date changes at midnight while the calendar runs."""

import datetime
import os
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Layout, SCREEN, make_ini  # noqa: E402

MESSAGE = "スケジュール メッセージ"
PANEL_RGB = (0, 255, 64)  # the panel's background


def title_for(day):
    return harness.wide_digits("[%04d年%02d月%02d日] %s" % (day.year, day.month, day.day, MESSAGE))


def entry_ini(entries, options=()):
    """A file with schedule entries {(month, day): value} and options."""
    sections = []
    if options:
        sections.append(("Option Seting", list(options)))
    months = sorted({m for m, _ in entries})
    for m in months:
        sections.append(("Month%d" % m, [(str(d), v) for (mm, d), v in sorted(entries.items())
                                         if mm == m]))
    return make_ini(sections)


def watch_start(t, until_main=20):
    """Polls from the launch until the main window is viewable; returns
    (message window id or None, when it was first viewable, when it went,
    main window ids seen while the message was up)."""
    msg = shown_at = gone_at = None
    main_during = set()
    end = time.monotonic() + until_main
    while time.monotonic() < end:
        if not t.alive():
            raise harness.HarnessError("the program exited during start-up")
        if msg is None:
            found = t.find_windows(MESSAGE, mapped=True)
            if found:
                msg, shown_at = found[0], time.monotonic()
        elif gone_at is None and t.map_state(msg) != "IsViewable":
            gone_at = time.monotonic()
        mains = t.find_windows("^Ondrel$")
        if msg is not None and gone_at is None:
            main_during.update(mains)
        if mains and any(t.map_state(w) == "IsViewable" for w in mains):
            if msg is None or gone_at is not None:
                return msg, shown_at, gone_at, main_during
        time.sleep(0.03)
    raise harness.HarnessError("the main window did not show within %gs" % until_main)


def panel_pixels(img, rect):
    return img.count(rect, lambda r, g, b: (r, g, b) == PANEL_RGB)


def comment_at_start(t):
    today = datetime.date.today()
    t.write_ini(entry_ini({(today.month, today.day): "01 健康診断 9時 本館3F"}))
    # another program's window over the whole screen: the message must stay above it
    cover = t.start_client("xmessage", "-geometry", "1280x800+0+0", "cover")
    cover_wid = t.wait_window("^xmessage$", timeout=10)
    t.launch()
    msg = t.wait_window(MESSAGE, timeout=20)
    shown_at = time.monotonic()
    t.check_eq(t.window_name(msg), title_for(today), "title: today's date in full-width digits")
    t.check(not t.find_windows("^Ondrel$"), "no main window exists while the message is up")
    t.check("_NET_WM_STATE_ABOVE" in t.net_wm_state(msg), "the message window keeps above")
    time.sleep(0.5)
    t.activate(cover_wid)  # the user clicks the other window
    time.sleep(0.5)
    g = t.geometry(msg)
    img = t.shot("message-over-other-window")
    t.check(panel_pixels(img, g) > g.w * g.h // 4, "the green panel is visible above the other window")
    t.check(img.count(g, lambda r, gg, b: r > 180 and gg < 90 and b < 90) > 20,
            "the comment is written in red on the panel")
    f = t.frame_geometry(msg)
    # centred by its outer size, or by its client area where the frame was not yet known
    t.check(any(abs((r.x + r.w // 2) - SCREEN.w // 2) <= 1 and
                abs((r.y + r.h // 2) - SCREEN.h // 2) <= 1 for r in (f, g)),
            "the message window is centred on the screen (frame %r)" % f)
    t.check(not t.find_windows("^Ondrel$"), "still no main window while the message is up")
    gone = t.wait_gone(msg, timeout=10)
    took = time.monotonic() - shown_at
    t.check(gone and 4.0 <= took <= 7.0, "the message closes by itself after about 5 s (%.1f s)" % took)
    main = t.wait_window(timeout=15)
    t.check(main is not None, "the main window opens after the message")
    t.screenshot("main-after-message")
    cover.terminate()
    t.close(main)
    t.check_eq(t.wait_exit(10), 0, "closes normally")


def nothing_to_tell(t):
    today = datetime.date.today()
    tomorrow = today + datetime.timedelta(days=1)
    # an entry on another day only, and no national holiday: nothing for today
    t.write_ini(entry_ini({(tomorrow.month, tomorrow.day): "01 明日の予定"},
                          [("NationalHoliday", "0")]))
    t.launch()
    msg, _, _, _ = watch_start(t)
    t.check(msg is None, "no message window when today has nothing to tell")
    t.close(t.wait_window())
    t.wait_exit(10)


def pointer_rule(t):
    """The pointer resting inside the window's rectangle is moved to its top
    right corner; a pointer elsewhere stays."""
    today = datetime.date.today()
    t.write_ini(entry_ini({(today.month, today.day): "01 ポインタ"}))
    for label, pos, moves in [("inside", (640, 400), True), ("outside", (15, 780), False)]:
        t.move_pointer(*pos)
        t.launch()
        msg = t.wait_window(MESSAGE, timeout=20)
        if moves:
            # The outer frame (_NET_FRAME_EXTENTS around the client area): the
            # pointer goes one pixel past its right edge, level with its top,
            # off the window and its title bar.
            t.wait_until(lambda: t.pointer() != pos, timeout=3)
            f = t.frame_geometry(msg)
            px, py = t.pointer()
            t.check_eq((px, py), (f.x + f.w, f.y),
                       "pointer %s: moved just past the frame's top right corner (frame %r)" % (label, f))
            t.check(not (f.x <= px < f.x + f.w and f.y <= py < f.y + f.h),
                    "pointer %s: off the window, title bar included" % label)
        else:
            time.sleep(1)
            px, py = t.pointer()
            t.check_eq((px, py), pos, "pointer %s: left where it was" % label)
        t.wait_gone(msg, timeout=10)
        t.close(t.wait_window(timeout=15))
        t.wait_exit(10)


def midnight_rollover(t):
    """Before midnight nothing to tell and the page moved to another month;
    at midnight the message for the new day appears while the clock keeps
    running, and the page returns to the new day."""
    # 4 May 2026 is a national holiday: off here, so it has nothing to tell
    t.write_ini(entry_ini({(5, 5): "01 こどもの日 ピクニック"}, [("NationalHoliday", "0")]))
    t.launch(faketime="@2026-05-04 23:59:48")
    msg, _, _, _ = watch_start(t)
    t.check(msg is None, "4 May has nothing to tell: no message at start")
    wid = t.wait_window()
    time.sleep(1.5)  # first tick
    g = t.geometry(wid)
    lay = Layout(g.w, g.h)
    date_rect = lay.date_label.moved(g.x, g.y)
    time_rect = lay.time_label.moved(g.x, g.y)
    may4 = t.shot("may-4")
    t.click(*lay.buttons[3].moved(g.x, g.y).center)  # 次月: away from today's page
    june, ok = t.shot_until("paged-to-june", lambda im: may4.differing(im, date_rect) > 0)
    t.check(ok, "paged away before midnight")
    t.check(t.wait_window(MESSAGE, timeout=15) is not None, "a message window at midnight")
    msg = t.find_windows(MESSAGE, mapped=True)
    if not msg:
        return
    msg = msg[0]
    t.check_eq(t.window_name(msg), title_for(datetime.date(2026, 5, 5)),
               "the midnight message is for 5 May")
    t.check("_NET_WM_STATE_ABOVE" in t.net_wm_state(msg), "the midnight message keeps above")
    first = t.shot("midnight-message")
    time.sleep(1.6)
    second = t.shot("midnight-message-later")
    t.check(first.differing(second, time_rect) > 0, "the clock keeps running while the message is up")
    t.check(t.wait_gone(msg, timeout=10), "the midnight message closes by itself")
    may5, ok = t.shot_until("may-5", lambda im: june.differing(im, date_rect) > 0)
    t.check(ok, "the page left June")
    t.check(t.alive(), "still running after midnight")
    t.close(wid)
    t.wait_exit(10)

    # The same day started afresh shows the same date label and day grid.
    t.launch(faketime="@2026-05-05 00:00:30")
    msg, _, _, _ = watch_start(t)
    t.check(msg is not None, "a start on 5 May shows its message")
    wid = t.wait_window()
    time.sleep(1.5)
    t.check_eq(t.geometry(wid), g, "reopened at the same place")
    fresh = t.shot("fresh-start-may-5")
    t.check_eq(may5.differing(fresh, date_rect), 0, "after midnight the date label reads 5 May")
    today_cell = (datetime.date(2026, 5, 1).weekday() + 1) % 7 + 4
    cells = [c.moved(g.x, g.y) for n, c in enumerate(lay.cells) if n != today_cell]
    t.check_eq(sum(may5.differing(fresh, c) for c in cells), 0,
               "after midnight the grid shows May (today's blinking cell aside)")
    t.close(wid)
    t.wait_exit(10)


if __name__ == "__main__":
    harness.main([comment_at_start, nothing_to_tell, pointer_rule, midnight_rollover])
