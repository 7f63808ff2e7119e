# SPDX-License-Identifier: MIT
"""The main window's menu and the minimized start, driven as a user would:
the menu opens on a right-click or from the keyboard, its toggles reach the
file at once and change the next day message; a program closed minimized
starts minimized without showing itself, and restores to its stored place."""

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
MESSAGE = "スケジュール メッセージ"


def placement_ini(x, y, w, h, minimized):
    return make_ini([
        (POS, [("IniCheckFlag", "1"), ("Minimized", str(minimized)),
               ("WinPosX", str(x)), ("WinPosY", str(y)),
               ("WinPosW", str(w)), ("WinPosH", str(h))]),
        (OPT, [("IniCheckFlag", "1")]),
    ])


def popups(t):
    """Override-redirect windows on screen now (Qt keeps a menu's window and
    maps it again at the next showing, so a popup need not be a new id)."""
    found = []
    for wid in t.root_children():
        info = t.window_info(wid)
        if info.get("Override Redirect State") == "yes" and info.get("Map State") == "IsViewable":
            found.append(wid)
    return found


def open_menu(t, opener):
    """Opens the menu with opener() and returns the popup's id, or None."""
    before = set(popups(t))
    opener()
    return t.wait_until(lambda: ([w for w in popups(t) if w not in before] or [None])[0],
                        timeout=3)


def dismiss(t, popup, *keys):
    """Keys that close the menu; then a pause at a hand's pace: a press that
    follows a menu's closing within moments is lost in Qt itself (a plain Qt
    program loses it too), which no user does."""
    t.key(*keys)
    closed = t.wait_until(lambda: t.map_state(popup) != "IsViewable", timeout=3)
    time.sleep(0.5)
    return closed


def start(t):
    t.launch()
    wid = t.wait_window()
    time.sleep(1.2)  # first tick
    g = t.geometry(wid)
    return wid, g, Layout(g.w, g.h)


def menu_openers(t):
    wid, g, lay = start(t)

    def right_click(rect):
        return lambda: t.click(*rect.moved(g.x, g.y).center, button=3)

    def keys(*k):
        def press():
            t.activate(wid)
            t.key(*k)
        return press

    openers = [
        ("right-click on the date", right_click(lay.date_label)),
        ("right-click on the clock", right_click(lay.time_label)),
        ("right-click on a weekday header", right_click(lay.headers[3])),
        ("right-click on a day cell", right_click(lay.cells[17])),
        ("Shift+F10", keys("shift+F10")),
        ("the menu key", keys("Menu")),
    ]
    for label, opener in openers:
        popup = open_menu(t, opener)
        if t.check(popup is not None, "%s opens a menu" % label):
            r = t.geometry(popup)
            t.check(r.w > 60 and r.h > 60 and r.intersects(SCREEN),
                    "%s: the menu is a sizeable popup on screen (%r)" % (label, r))
            t.screenshot("menu-" + label.replace(" ", "-"))
            t.check(dismiss(t, popup, "Escape"), "%s: Escape closes the menu" % label)
    t.check(t.alive(), "still running after the menus")
    t.close(wid)
    t.check_eq(t.wait_exit(10), 0, "closes normally")


def choose(t, wid, g, lay, ups):
    """Right-click, then Up `ups` times from the bottom of the menu (About
    Ondrel, National Holidays, Show Today, Message Beep, ...) and Return."""
    popup = open_menu(t, lambda: t.click(*lay.date_label.moved(g.x, g.y).center, button=3))
    if popup is None:
        raise harness.HarnessError("no menu opened")
    t.key(*(["Up"] * ups))
    dismiss(t, popup, "Return")


def menu_picture(t, g, lay, label):
    """The pixels of the menu as it opens, untouched by the keyboard."""
    popup = open_menu(t, lambda: t.click(*lay.date_label.moved(g.x, g.y).center, button=3))
    if popup is None:
        raise harness.HarnessError("no menu opened")
    r = t.geometry(popup)
    img, _ = t.shot_until(label, lambda im: len(im.colors(r)) > 2, timeout=3)
    dismiss(t, popup, "Escape")
    return img.region(r)


def toggles_write_at_once(t):
    """Each toggle writes "1", then "0", while the program runs, and its
    check mark follows."""
    wid, g, lay = start(t)
    for label, ups, key in [("Show Today", 3, "ShowToday"), ("Message Beep", 4, "MessageBeep")]:
        unchecked = menu_picture(t, g, lay, "menu-before-" + key)
        for value in ("1", "0"):
            choose(t, wid, g, lay, ups)
            got = t.wait_until(lambda: t.read_ini().get(OPT, key) == value, timeout=3)
            t.check(got, "choosing %s writes %s=%s at once (file has %r)"
                    % (label, key, value, t.read_ini().get(OPT, key)))
            picture = menu_picture(t, g, lay, "menu-%s-%s" % (key, value))
            if value == "1":
                t.check(picture != unchecked, "%s on: the menu shows it checked" % label)
            else:
                t.check(picture == unchecked, "%s off: the menu is as it was" % label)
    t.check(t.alive(), "still running after the toggles")
    t.close(wid)
    t.wait_exit(10)
    ini = t.read_ini()
    t.check_eq((ini.get(OPT, "ShowToday"), ini.get(OPT, "MessageBeep")), ("0", "0"),
               "the close leaves both toggles as last chosen")


def show_today_reaches_the_message(t):
    """With nothing stored, the day message appears only once Show Today is
    on, and then carries today's date (the national holidays off, so that
    a holiday today does not speak first)."""
    t.write_ini(make_ini([(OPT, [("NationalHoliday", "0")])]))
    wid, g, lay = start(t)
    choose(t, wid, g, lay, 3)
    t.wait_until(lambda: t.read_ini().get(OPT, "ShowToday") == "1", timeout=3)
    t.close(wid)
    t.wait_exit(10)

    today = datetime.date.today()
    t.launch()
    msg = t.wait_window(MESSAGE, timeout=20)
    t.check(not t.find_windows("^Ondrel$"), "the message comes before the main window")
    title = harness.wide_digits("[%04d年%02d月%02d日] %s" % (
        today.year, today.month, today.day, MESSAGE))
    t.check_eq(t.window_name(msg), title, "the message is today's")
    time.sleep(0.4)
    m = t.geometry(msg)
    img = t.shot("show-today-message")
    t.check(img.count(m, lambda r, gg, b: r > 180 and gg < 90 and b < 90) > 20,
            "the date text is written on the panel")
    t.wait_gone(msg, timeout=10)
    wid = t.wait_window(timeout=15)
    time.sleep(1.2)
    choose(t, wid, g, lay, 3)  # off again
    t.wait_until(lambda: t.read_ini().get(OPT, "ShowToday") == "0", timeout=3)
    t.close(wid)
    t.wait_exit(10)

    t.launch()
    seen = []
    end = time.monotonic() + 20
    while time.monotonic() < end and not t.find_windows("^Ondrel$", mapped=True):
        seen += t.find_windows(MESSAGE)
        time.sleep(0.05)
    t.check(not seen, "with Show Today off again no message window appears")
    t.close(t.wait_window())
    t.wait_exit(10)


def watch_minimized_start(t, seconds=4.0):
    """Polls the main window from the launch; returns (ids, list of
    on-screen rectangles it was ever viewable at)."""
    flashes = []
    ids = set()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        for wid in t.find_windows("^Ondrel$"):
            ids.add(wid)
            info = t.window_info(wid)
            if info.get("Map State") == "IsViewable" and "Width" in info:
                r = harness.Rect(int(info["Absolute upper-left X"]),
                                 int(info["Absolute upper-left Y"]),
                                 int(info["Width"]), int(info["Height"]))
                if r.intersects(SCREEN):
                    flashes.append(r)
        time.sleep(0.01)
    return ids, flashes


def minimized_start(t):
    place = (200, 150, 400, 300)
    t.write_ini(placement_ini(*place, minimized=1))
    t.launch()
    ids, flashes = watch_minimized_start(t)
    t.check(ids, "the main window exists after a minimized start")
    t.check(not flashes, "the window never shows on the screen during start-up (%r)" % flashes[:3])
    if not ids:
        return
    wid = sorted(ids)[0]
    t.check(t.map_state(wid) != "IsViewable", "the window waits unmapped")
    t.check("_NET_WM_STATE_HIDDEN" in t.net_wm_state(wid), "the window manager holds it minimized")
    t.check("Iconic" in t.xprop(wid, "WM_STATE"), "its WM_STATE is Iconic")
    t.screenshot("minimized")

    t.activate(wid)
    if t.map_state(wid) != "IsViewable":
        t.xdotool("windowmap", "--sync", wid, check=False)
    t.check(t.wait_until(lambda: t.map_state(wid) == "IsViewable", timeout=5),
            "the first restore shows the window")
    time.sleep(0.6)
    f = t.frame_geometry(wid)
    t.check_eq((f.x, f.y, f.w, f.h), place, "restored at its stored place and size, frame included")
    g = t.geometry(wid)
    img = t.shot("restored")
    lay = Layout(g.w, g.h)
    t.check(img.count(lay.headers[0].moved(g.x, g.y),
                      lambda r, gg, b: r > 160 and gg < 90 and b < 90) > 0,
            "the restored window is laid out for its size (red 日 in place)")
    t.check(len(img.colors(lay.date_label.moved(g.x, g.y))) > 1, "the restored window shows the date")
    t.close(wid)
    t.check_eq(t.wait_exit(10), 0, "closes normally")
    ini = t.read_ini()
    t.check_eq(ini.get(POS, "Minimized"), "0", "closed shown: Minimized=0")
    t.check_eq(tuple(ini.getint(POS, k) for k in ("WinPosX", "WinPosY", "WinPosW", "WinPosH")),
               place, "the stored place survives the minimized start")

    # Minimized by the window manager and closed from outside, as a taskbar would.
    t.launch()
    wid = t.wait_window()
    time.sleep(1.2)
    t.xdotool("windowminimize", "--sync", wid, check=False)
    t.check(t.wait_until(lambda: "_NET_WM_STATE_HIDDEN" in t.net_wm_state(wid), timeout=5),
            "minimized through the window manager")
    time.sleep(0.3)
    t.wm_close(wid)
    t.check_eq(t.wait_exit(10), 0, "closing while minimized ends the program normally")
    ini = t.read_ini()
    t.check_eq(ini.get(POS, "Minimized"), "1", "closed minimized: Minimized=1")
    t.check_eq(tuple(ini.getint(POS, k) for k in ("WinPosX", "WinPosY", "WinPosW", "WinPosH")),
               place, "closing while minimized keeps the place, not where it waited")

    t.launch()
    ids, flashes = watch_minimized_start(t, 3.0)
    t.check(ids and not flashes, "the next start is minimized again, unseen")
    if ids:
        t.wm_close(sorted(ids)[0])
        t.wait_exit(10)


if __name__ == "__main__":
    harness.main([menu_openers, toggles_write_at_once, show_today_reaches_the_message,
                  minimized_start])
