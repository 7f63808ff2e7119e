# SPDX-License-Identifier: MIT
"""Two copies of the real program on one ONDREL.INI, driven as two users
would: copy A flips "Message Beep" through its menu while copy B records
schedule entries through its editor, turn about. Every write reaches the file
at once and none undoes another; closing A keeps B's entries, closing B keeps
A's toggle, and the copy closed last leaves its placement.

In one session a second start hands over to the first (test_session.py);
two copies on one file are two sessions sharing a home folder (two
machines, say), so B runs with a runtime folder of its own.

There is one pointer and one keyboard, so the two copies' writes come one
after the other here, a hundred and twenty times; the hundreds of truly simultaneous
writes of two processes are tests/platform/tst_twocopies.cpp's."""

import datetime
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Layout, make_ini  # noqa: E402

POS = "Position & Size Seting"
OPT = "Option Seting"
EDITOR = "スケジュール設定"
ROUNDS = 60  # two writes each; days repeat after the 28th, replacing entries
PLACE_A = (40, 60)
PLACE_B = (620, 330)


def pid_of(t, wid):
    out = t.xprop(wid, "_NET_WM_PID")
    digits = out.partition("=")[2].strip()
    return int(digits) if digits.isdigit() else None


def launch_second(t):
    """The second copy, from the same directory, so it uses the same file,
    in a session of its own."""
    log = open(os.path.join(t.results, "program-B.log"), "wb")
    env = t._env()
    env["XDG_RUNTIME_DIR"] = os.path.join(t.dir, "runtime-B")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    proc = t._spawn("ondrel-B", [t.program], env=env, cwd=t.dir,
                    stdout=log, stderr=subprocess.STDOUT)
    return proc, log


def window_of(t, pid, timeout=20):
    def find():
        for wid in t.find_windows("^Ondrel$", mapped=True):
            if pid_of(t, wid) == pid:
                return wid
        return None
    wid = t.wait_until(find, timeout=timeout)
    if wid is None:
        raise harness.HarnessError("no window of process %d" % pid)
    return wid


def place(t, wid, pos):
    """Moves the client area to pos; returns (client, outer) geometry."""
    t.xdotool("windowmove", "--sync", wid, *pos)
    t.wait_until(lambda: t.geometry(wid).pos == pos, timeout=3)
    return t.geometry(wid), t.frame_geometry(wid)


def flip_beep(t, g):
    """Right-click the date, then the fourth item from the bottom: Message Beep."""
    lay = Layout(g.w, g.h)
    before = set(t.root_children())
    t.click(*lay.date_label.moved(g.x, g.y).center, button=3)

    def popup():
        for wid in t.root_children():
            if wid not in before and t.override_redirect(wid) and t.map_state(wid) == "IsViewable":
                return wid
        return None
    menu = t.wait_until(popup, timeout=3)
    if menu is None:
        raise harness.HarnessError("no menu opened")
    t.key("Up", "Up", "Up", "Up", "Return")
    t.wait_until(lambda: t.map_state(menu) != "IsViewable", timeout=3)


def record(t, g, cell, text):
    """Double-click a day, type the comment, press 記録."""
    lay = Layout(g.w, g.h)
    x, y = lay.cells[cell].moved(g.x, g.y).center
    t.xdotool("mousemove", "--sync", x, y)
    t.xdotool("click", "--repeat", 2, "--delay", 80, 1)
    found = t.wait_until(lambda: t.find_windows(EDITOR, mapped=True), timeout=5)
    if not found:
        raise harness.HarnessError("no editor opened for cell %d" % cell)
    dialog = found[0]
    t.activate(dialog)
    t.key("ctrl+a", "BackSpace")
    t.xdotool("type", "--delay", 10, text)
    d = t.geometry(dialog)
    t.click(d.x + 199 + 31, d.y + 114 + 10)  # 記録
    if not t.wait_gone(dialog, timeout=5):
        raise harness.HarnessError("the editor stayed open after 記録")


def two_copies(t):
    t.write_ini(make_ini([
        (POS, [("IniCheckFlag", "1"), ("Minimized", "0"), ("WinPosX", "0"), ("WinPosY", "0"),
               ("WinPosW", "320"), ("WinPosH", "240")]),
        (OPT, [("IniCheckFlag", "1"), ("MessageBeep", "0")]),
    ]))
    today = datetime.date.today()
    first_cell = (today.replace(day=1).weekday() + 1) % 7  # Sunday first

    a = t.launch()
    wid_a = window_of(t, a.pid)
    ga, outer_a = place(t, wid_a, PLACE_A)
    b, b_log = launch_second(t)
    try:
        wid_b = window_of(t, b.pid)
        gb, outer_b = place(t, wid_b, PLACE_B)
        time.sleep(1.2)  # both past their first tick

        recorded = {}
        beep = 0
        for k in range(ROUNDS):
            flip_beep(t, ga)
            beep ^= 1
            got = t.wait_until(lambda: t.read_ini().getint(OPT, "MessageBeep") == beep, timeout=3)
            t.check(got, "round %d: A's flip wrote MessageBeep=%d" % (k, beep))

            day = k % 28 + 1
            text = "B %d entry" % k
            record(t, gb, first_cell + day - 1, text)
            recorded[day] = text
            ini = t.read_ini()
            t.check_eq(ini.get("Month%d" % today.month, str(day)), "01 " + text,
                       "round %d: B's entry for day %d is in the file" % (k, day))
            t.check_eq(ini.getint(OPT, "MessageBeep"), beep,
                       "round %d: B's entry kept A's toggle" % k)

        # A shows B's entries once it loads the month again: 次月, then 前月.
        hatch = lambda r, g, b_: (r, g, b_) == (0, 128, 0)  # fontColor4, the default
        lay_a = Layout(ga.w, ga.h)
        cell = lay_a.cells[first_cell].moved(ga.x, ga.y)
        before = t.shot("before-paging").count(cell, hatch)
        for button in (3, 1):
            t.click(*lay_a.buttons[button].moved(ga.x, ga.y).center)
            time.sleep(0.3)
        after = t.shot("two-copies").count(cell, hatch)
        t.check(before == 0 and after > 20,
                "A shows B's entry on day 1 after paging (hatch pixels %d, then %d)" % (before, after))

        ini = t.read_ini()
        section = "Month%d" % today.month
        t.check_eq({d: ini.get(section, str(d)) for d in recorded},
                   {d: "01 " + s for d, s in recorded.items()}, "every entry of B is there")

        t.close(wid_a)
        t.check_eq(t.wait_exit(10), 0, "A closes normally")
        ini = t.read_ini()
        t.check_eq({d: ini.get(section, str(d)) for d in recorded},
                   {d: "01 " + s for d, s in recorded.items()}, "closing A keeps B's entries")
        t.check_eq((ini.getint(POS, "WinPosX"), ini.getint(POS, "WinPosY")), outer_a.pos,
                   "A's close wrote A's placement")

        t.close(wid_b)
        try:
            code = b.wait(10)
        except subprocess.TimeoutExpired:
            code = None
        t.check_eq(code, 0, "B closes normally")
    finally:
        b_log.close()

    ini = t.read_ini()
    t.check_eq({d: ini.get(section, str(d)) for d in recorded},
               {d: "01 " + s for d, s in recorded.items()}, "closing B keeps every entry")
    t.check_eq(ini.getint(OPT, "MessageBeep"), beep, "closing B keeps A's last toggle")
    stored = tuple(ini.getint(POS, k) for k in ("WinPosX", "WinPosY", "WinPosW", "WinPosH"))
    t.check_eq(stored, (outer_b.x, outer_b.y, outer_b.w, outer_b.h), "B, closed last, left its placement")
    t.check_eq((ini.get(POS, "IniCheckFlag"), ini.get(OPT, "IniCheckFlag")), ("1", "1"),
               "both first-run markers are still there")


harness.main([two_copies])
