# SPDX-License-Identifier: MIT
"""Ondrel in a desktop session, as a user and the session itself treat it:
the placement comes back where it was however often the program starts
and stops, at scale 1 and 2; a logout's signals, a terminal's hang-up and a
broken X connection keep a moved window's place; a second start hands over
to the running copy; the command line answers without a display; a tray
that starts late gets the icon; the desktop-widget toggles reach the window
manager, the file and the next start."""

import datetime
import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Layout, SCREEN, make_ini  # noqa: E402
from test_calendar import closed_file  # noqa: E402
from test_menus import choose, dismiss, open_menu  # noqa: E402

POS = "Position & Size Seting"
OPT = "Option Seting"
PLACEMENT = ("WinPosX", "WinPosY", "WinPosW", "WinPosH")


def placement_ini(x, y, w, h, minimized=0, options=()):
    return make_ini([
        (POS, [("IniCheckFlag", "1"), ("Minimized", str(minimized)), ("WinPosX", str(x)),
               ("WinPosY", str(y)), ("WinPosW", str(w)), ("WinPosH", str(h))]),
        (OPT, [("IniCheckFlag", "1")] + list(options)),
    ])


def stored(t):
    ini = t.read_ini()
    return tuple(ini.getint(POS, k) for k in PLACEMENT)


def launch_scaled(t, scale):
    t.launch(env={"QT_SCALE_FACTOR": str(scale)})
    return t.wait_window()


def placement_no_drift(t):
    """Start and close, again and again: the frame lands on the stored corner
    (to the device pixel a frame edge of odd width allows at scale 2) and
    the file comes back byte for byte."""
    for scale in (1, 2):
        t.write_ini(closed_file(101, 57, 301, 227))  # as a close leaves it
        before = t.ini_bytes()
        for run in range(3):
            wid = launch_scaled(t, scale)
            time.sleep(0.3)
            f = t.frame_geometry(wid)
            t.check(0 <= f.x - 101 * scale < scale and 0 <= f.y - 57 * scale < scale,
                    "scale %d, run %d: the frame at the stored corner (%r)" % (scale, run, f))
            t.check(abs(f.w - 301 * scale) < scale + 1 and abs(f.h - 227 * scale) < scale + 1,
                    "scale %d, run %d: the outer size as stored (%r)" % (scale, run, f))
            t.close(wid)
            t.check_eq(t.wait_exit(10), 0, "scale %d, run %d: closed normally" % (scale, run))
            t.check(t.ini_bytes() == before, "scale %d, run %d: the file as it was (%r)"
                    % (scale, run, stored(t)))


def moved(t, wid, pos, size):
    """Moves and resizes the window as a user would; returns its outer bounds."""
    t.xdotool("windowmove", "--sync", wid, *pos)
    t.resize(wid, *size)
    t.wait_until(lambda: t.geometry(wid).size == size, timeout=5)
    return t.frame_geometry(wid)


def ends_keep_the_placement(t):
    """A signal ends the program through its close, at once: whatever was
    moved is written, and so is a minimized state."""
    t.write_ini(placement_ini(40, 60, 320, 240))
    places = {"SIGTERM": ((250, 130), (410, 300)), "SIGHUP": ((500, 90), (360, 280)),
              "SIGINT": ((90, 300), (300, 230))}
    for name, (pos, size) in places.items():
        t.launch()
        wid = t.wait_window()
        time.sleep(1.2)
        outer = moved(t, wid, pos, size)
        t.app.send_signal(getattr(signal, name))  # before the move is a second old
        t.check_eq(t.wait_exit(10), 0, "%s ends the program normally" % name)
        t.check_eq(stored(t), (outer.x, outer.y, outer.w, outer.h), "%s keeps the moved placement" % name)
        t.check_eq(t.read_ini().get(POS, "Minimized"), "0", "%s keeps Minimized=0" % name)

    t.launch()
    wid = t.wait_window()
    time.sleep(1.2)
    outer = t.frame_geometry(wid)
    t.xdotool("windowminimize", "--sync", wid, check=False)
    t.wait_until(lambda: "_NET_WM_STATE_HIDDEN" in t.net_wm_state(wid), timeout=5)
    # The window manager's word reaches xprop and the program at their own
    # pace: on a loaded machine the signal could otherwise come first.
    time.sleep(0.5)
    t.app.send_signal(signal.SIGTERM)
    t.check_eq(t.wait_exit(10), 0, "SIGTERM while minimized ends the program normally")
    t.check_eq(t.read_ini().get(POS, "Minimized"), "1", "SIGTERM while minimized keeps Minimized=1")
    t.check_eq(stored(t), (outer.x, outer.y, outer.w, outer.h), "and the place it had")

    # A logout while a dialog is open: the About box, modal.
    t.write_ini(placement_ini(40, 60, 320, 240))
    t.launch()
    wid = t.wait_window()
    time.sleep(1.2)
    outer = moved(t, wid, (150, 210), (330, 250))
    g = t.geometry(wid)
    choose(t, wid, g, Layout(g.w, g.h), 1)  # About Ondrel
    about = t.wait_until(lambda: t.find_windows("Ondrel", mapped=True) != [wid] and
                         [w for w in t.find_windows("Ondrel", mapped=True) if w != wid], timeout=5)
    t.check(about, "the About box is open")
    t.app.send_signal(signal.SIGTERM)
    t.check_eq(t.wait_exit(10), 0, "SIGTERM with a dialog open ends the program normally")
    t.check_eq(stored(t), (outer.x, outer.y, outer.w, outer.h), "and keeps the moved placement")

    # Ended while the start-up message is up: nothing exists yet to save.
    today = datetime.date.today()
    t.write_ini(placement_ini(40, 60, 320, 240, options=[("ShowToday", "1")]))
    before = t.ini_bytes()
    t.launch()
    t.wait_window("スケジュール メッセージ", timeout=20)
    t.app.send_signal(signal.SIGTERM)
    t.check_eq(t.wait_exit(10), 0, "SIGTERM during the start-up message ends the program normally")
    t.check(not t.find_windows("^Ondrel$"), "no main window was made")
    t.check(t.ini_bytes() == before, "the file is as it was (%s)" % today)


def x_connection_loss(t):
    """The X connection broken under the program (the client killed, then
    the whole server gone): the last move is in the file all the same, once
    it has settled for a second."""
    t.write_ini(placement_ini(40, 60, 320, 240))
    for label in ("client killed", "server gone"):
        t.launch()
        wid = t.wait_window()
        time.sleep(1.2)
        outer = moved(t, wid, (330, 170) if label == "client killed" else (620, 240), (380, 290))
        time.sleep(2.0)  # settled
        if label == "client killed":
            t.xdotool("windowkill", wid)  # XKillClient: the server drops the connection
        else:
            for name, proc in t.procs:
                if name == "Xvfb":
                    proc.kill()
        code = t.wait_exit(15)
        t.check(code != 0, "%s: the program ends (status %d)" % (label, code))
        t.check_eq(stored(t), (outer.x, outer.y, outer.w, outer.h), "%s: the moved placement is kept" % label)


def second_start_hands_over(t):
    t.launch()
    wid = t.wait_window()
    time.sleep(1.2)
    t.xdotool("windowminimize", "--sync", wid, check=False)
    t.wait_until(lambda: "_NET_WM_STATE_HIDDEN" in t.net_wm_state(wid), timeout=5)
    started = time.monotonic()
    code, out, err = t.run_program()
    t.check_eq(code, 0, "a second start on the same profile ends with status 0")
    t.check(time.monotonic() - started < 5, "and at once (%.1fs)" % (time.monotonic() - started))
    t.check_eq((out, err), ("", ""), "saying nothing")
    t.check(t.wait_until(lambda: t.map_state(wid) == "IsViewable", timeout=5),
            "the running copy comes back from minimized")
    t.check(t.wait_until(lambda: t.xdotool("getactivewindow").strip() == str(wid), timeout=5),
            "and has the focus")
    t.check_eq(len(t.find_windows("^Ondrel$")), 1, "one calendar window, not two")

    # Another profile is another calendar: a copy of the program elsewhere.
    other = os.path.join(t.dir, "other")
    os.makedirs(other)
    program = shutil.copy2(t.program, other)
    proc = t._spawn("ondrel-other", [program], env=t._env(), cwd=other,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    t.check(t.wait_until(lambda: len(t.find_windows("^Ondrel$", mapped=True)) == 2, timeout=20),
            "a copy on another profile opens its own window")
    t.check(proc.poll() is None and t.alive(), "both run side by side")
    t.close(wid)
    t.check_eq(t.wait_exit(10), 0, "the first closes normally")


def command_line(t):
    nodisplay = {"DISPLAY": None, "WAYLAND_DISPLAY": None}
    cases = [
        ("--help", ("--help",), 0, r"\AUsage: ondrel \[OPTION\]\.\.\.\n(.*\n)*.*ONDREL\.INI", ""),
        ("--version", ("--version",), 0, r"\Aondrel \d+\.\d+\.\d+\n\Z", ""),
        ("an unknown option", ("--calendar",), 2, r"\A\Z", r"\Aondrel: unknown option '--calendar'.*\n\Z"),
        ("a stray word", ("today",), 2, r"\A\Z", r"\Aondrel: unexpected argument 'today'.*\n\Z"),
        ("no display at all", (), 1, r"\A\Z", r"\Aondrel: .*DISPLAY.*\n\Z"),
    ]
    for label, args, status, out, err in cases:
        code, o, e = t.run_program(*args, env=nodisplay)
        t.check_eq(code, status, "%s without a display: status %d" % (label, status))
        t.check(re.search(out, o) and re.search(err, e), "%s: says %r %r" % (label, o[:80], e))
    code, o, e = t.run_program(env={"DISPLAY": ":%d" % (t.display + 1000)})
    t.check_eq(code, 1, "a display that is not there: status 1")
    t.check(re.fullmatch(r"ondrel: cannot open display :\d+\n", e) and o == "",
            "a display that is not there: one line (%r)" % e)
    t.check(not os.path.exists(t.ini_path), "none of these made a profile file")
    # The same options with a display answer the same, and open no window.
    code, o, e = t.run_program("--version")
    t.check(code == 0 and o.startswith("ondrel ") and not t.find_windows("Ondrel"),
            "--version with a display answers and opens nothing")


def late_tray(t):
    """The calendar first, the panel two seconds later (an autostart racing
    the panel), then the panel restarted."""
    t.launch()
    wid = t.wait_window()
    time.sleep(2.0)
    if t.wm_tray():
        own_tray(t, wid)
        return
    t.check(t.tray_icon() is None, "no tray, no icon")
    for label in ("a tray started late", "the tray restarted"):
        tray = t.start_tray()
        icon = t.wait_until(t.tray_icon, timeout=10)
        if not t.check(icon is not None, "%s gets the icon" % label):
            return
        # The tray may still move the icon into its slot: where it is now, at each shot.
        def drawn_icon(im):
            nonlocal icon
            icon = t.tray_icon() or icon
            return len(im.colors(icon)) > 2
        img, drawn = t.shot_until(label.replace(" ", "-"), drawn_icon, timeout=5)
        t.check(drawn, "%s: the icon is drawn (%d colours)" % (label, len(img.colors(icon))))
        popup = open_menu(t, lambda: t.click(*icon.center, button=3))
        if t.check(popup is not None, "%s: the icon's menu opens" % label):
            dismiss(t, popup, "Escape")
        tray.terminate()
        tray.wait(5)
        t.wait_until(lambda: t.tray_icon() is None, timeout=5)
    t.check(t.alive(), "still running")
    t.close(wid)
    t.check_eq(t.wait_exit(10), 0, "closes normally")


def own_tray(t, wid):
    """A window manager with a tray of its own (fluxbox, icewm): the icon is
    in it from the start; no other tray can start while it holds the tray."""
    icon = t.wait_until(t.tray_icon, timeout=10)
    if not t.check(icon is not None, "%s's own tray has the icon" % t.wm):
        return
    img, drawn = t.shot_until("own-tray", lambda im: len(im.colors(icon)) > 2, timeout=5)
    t.check(drawn, "the icon is drawn (%d colours)" % len(img.colors(icon)))
    popup = open_menu(t, lambda: t.click(*icon.center, button=3))
    if t.check(popup is not None, "the icon's menu opens"):
        dismiss(t, popup, "Escape")
    t.close(wid)
    t.check_eq(t.wait_exit(10), 0, "closes normally")


TOGGLES = [  # label, Up presses from the menu's end, key, what the window manager shows
    ("On All Desktops", 19, "OnAllDesktops", lambda t, wid: "4294967295" in t.xprop(wid, "_NET_WM_DESKTOP")),
    ("Keep Below Windows", 18, "KeepBelow", lambda t, wid: "_NET_WM_STATE_BELOW" in t.net_wm_state(wid)),
    ("Hide from Taskbar", 17, "HideTaskbar",
     lambda t, wid: supported(t, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
     <= t.net_wm_state(wid)),
]


def supported(t, names):
    """Those of names the window manager lists in _NET_SUPPORTED (fluxbox has
    no pagers, and no _NET_WM_STATE_SKIP_PAGER)."""
    d = t.x_display()
    prop = d.screen().root.get_full_property(d.intern_atom("_NET_SUPPORTED"), 0)
    listed = {d.get_atom_name(a) for a in (prop.value if prop else [])}
    return {n for n in names if n in listed}


def icon_names(t, wid):
    props = t._props(wid, "WM_ICON_NAME", "_NET_WM_ICON_NAME")
    return props.get("WM_ICON_NAME"), props.get("_NET_WM_ICON_NAME")


def desktop_toggles(t):
    # A wallpaper, as a desktop has: under a compositing manager (metacity's)
    # a window without one is translucent and kept below whatever the toggle says.
    t.run("hsetroot", "-solid", "#2a3f54")
    t.write_ini(placement_ini(300, 200, 320, 240))
    t.launch()
    wid = t.wait_window()
    time.sleep(1.5)  # the first tick sets the date title
    today = datetime.date.today()
    title = "[%02d月%02d日]Ondrel" % (today.month, today.day)
    t.check_eq(icon_names(t, wid), (title, title), "the taskbar text is the date title")
    g = t.geometry(wid)
    lay = Layout(g.w, g.h)
    for label, ups, key, shown in TOGGLES:
        t.check(not shown(t, wid), "%s is off at first" % label)
        choose(t, wid, g, lay, ups)
        t.check(t.wait_until(lambda: t.read_ini().get(OPT, key) == "1", timeout=3),
                "choosing %s writes %s=1 at once" % (label, key))
        t.check(t.wait_until(lambda: shown(t, wid), timeout=5), "%s reaches the window manager" % label)
        t.check_eq(icon_names(t, wid), (title, title), "after %s the taskbar text stays" % label)
    t.check(t.map_state(wid) == "IsViewable" and t.geometry(wid) == g, "the window stayed where it was")
    t.close(wid)
    t.check_eq(t.wait_exit(10), 0, "closes normally")
    ini = t.read_ini()
    t.check_eq([ini.get(OPT, k) for _, _, k, _ in TOGGLES], ["1", "1", "1"], "the close keeps the toggles")

    t.launch()
    wid = t.wait_window()
    time.sleep(1.5)
    for label, ups, key, shown in TOGGLES:
        t.check(shown(t, wid), "the next start has %s from the first" % label)
    t.check_eq(icon_names(t, wid), (title, title), "and its taskbar text")
    for label, ups, key, shown in TOGGLES:
        choose(t, wid, g, lay, ups)
        t.check(t.wait_until(lambda: t.read_ini().get(OPT, key) == "0", timeout=3),
                "choosing %s again writes %s=0" % (label, key))
        t.check(t.wait_until(lambda: not shown(t, wid), timeout=5), "%s is off again" % label)
    t.check(t.frame_geometry(wid).intersects(SCREEN), "still on the screen")
    t.close(wid)
    t.check_eq(t.wait_exit(10), 0, "closes normally")


if __name__ == "__main__":
    harness.main([placement_no_drift, ends_keep_the_placement, second_start_hands_over, command_line,
                  late_tray, desktop_toggles, x_connection_loss])
