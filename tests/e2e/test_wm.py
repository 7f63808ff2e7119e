# SPDX-License-Identifier: MIT
"""What differs between window managers, tried under each one it concerns:
a window manager that tells the window an absurd size (forged under
openbox), fluxbox at scale 2 with a stored placement (its reading of the
size hints once gave the window a size of 32767 logical pixels a side), a minimized
start that must stay iconic under fluxbox, the first start and a window
stored above the screen beside a panel at the top (openbox, fluxbox,
icewm, metacity), and the desktop-widget toggles on and off under icewm
and fluxbox, also after a start with them on."""

import os
import re
import signal
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Layout, Rect, under  # noqa: E402
from test_session import POS, desktop_toggles, late_tray, placement_ini, stored  # noqa: E402
from Xlib import X, Xatom  # noqa: E402
from Xlib.protocol import event as xevent  # noqa: E402

# Enough for the program many times over; a window the size of 32767² at
# scale 2 would ask for 17 GB, and this machine is shared.
ADDRESS_SPACE = 4 << 30
PANEL_HEIGHT = 24
# Window managers that move a window wholly onto the screen themselves,
# whatever it asks for.
PULL_ONTO_SCREEN = {"metacity", "marco", "xfwm4", "xfwm4-compositor"}


def size_hints(t, wid):
    """WM_NORMAL_HINTS as xprop prints them: {"base size": (w, h), ...}."""
    out = t.xprop(wid, "WM_NORMAL_HINTS")
    hints = {}
    for m in re.finditer(r"program specified ([a-z ]+?):\s*(-?\d+) by (-?\d+)", out):
        hints[m.group(1)] = (int(m.group(2)), int(m.group(3)))
    return hints


def wm_state(t, wid):
    """ICCCM WM_STATE: "Normal", "Iconic", "Withdrawn" or None."""
    m = re.search(r"window state: (\w+)", t.xprop(wid, "WM_STATE"))
    return m.group(1) if m else None


def configured_sizes(t, wid, seconds):
    """The sizes of every ConfigureNotify the window gets, real or sent by the
    window manager, for seconds from now."""
    d = t.x_display()
    d.create_resource_object("window", wid).change_attributes(event_mask=X.StructureNotifyMask)
    d.sync()
    sizes = []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while d.pending_events():
            ev = d.next_event()
            if ev.type == X.ConfigureNotify and ev.window.id == wid:
                sizes.append((ev.width, ev.height))
        time.sleep(0.01)
    return sizes


def clock_runs(t, wid, label):
    """The time label repaints within a few seconds: the event loop is alive
    and painting the window as it is."""
    g = t.geometry(wid)
    lay = Layout(g.w // 2, g.h // 2)
    label_rect = Rect(g.x + 2 * lay.time_label.x, g.y + 2 * lay.time_label.y,
                      2 * lay.time_label.w, 2 * lay.time_label.h)
    first = t.shot(label + "-first")
    _, changed = t.shot_until(label + "-ticked", lambda im: im.differing(first, label_rect) > 0, timeout=4)
    return changed


def fluxbox_scaled_stored_placement(t):
    """fluxbox, scale 2, a stored placement, with and without a root
    pixmap: the window takes its stored size, keeps painting, and both
    SIGTERM and the window manager's close end it, keeping the place."""
    for label, root_pixmap in (("a root pixmap", True), ("no root pixmap", False)):
        if root_pixmap:
            t.run("hsetroot", "-solid", "#2a3f54")
        else:
            for prop in ("_XROOTPMAP_ID", "ESETROOT_PMAP_ID"):
                t.run("xprop", "-root", "-remove", prop, check=False)
        for end in ("SIGTERM", "the window manager's close"):
            t.write_ini(placement_ini(100, 80, 320, 240))
            t.launch(env={"QT_SCALE_FACTOR": "2"}, address_space=ADDRESS_SPACE)
            what = "%s, ended by %s" % (label, end)
            sizes = configured_sizes(t, t.wait_window(mapped=False), 1.5)
            wid = t.wait_window()
            t.check(sizes and max(w for w, h in sizes) <= harness.SCREEN_W
                    and max(h for w, h in sizes) <= harness.SCREEN_H,
                    "%s: never configured beyond the screen (%r)" % (what, sorted(set(sizes))))
            base = size_hints(t, wid).get("base size", (0, 0))
            t.check(base[0] >= 0 and base[1] >= 0, "%s: no negative base size in the size hints (%r)"
                    % (what, base))
            f = t.frame_geometry(wid)
            t.check(abs(f.x - 200) < 2 and abs(f.y - 160) < 2 and abs(f.w - 640) < 3 and abs(f.h - 480) < 3,
                    "%s: the stored placement, twice in device pixels (%r)" % (what, f))
            t.check(clock_runs(t, wid, "scaled-" + ("root" if root_pixmap else "noroot")),
                    "%s: the clock keeps ticking on the screen" % what)
            if end == "SIGTERM":
                t.app.send_signal(signal.SIGTERM)
            else:
                t.wm_close(wid)
            try:
                code = t.wait_exit(10)
            except harness.HarnessError:
                t.check(False, "%s: the program ends within 10 s" % what)
                t.app.kill()
                t.wait_exit(10)
                continue
            t.check_eq(code, 0, "%s: the program ends normally" % what)
            t.check_eq(stored(t), (100, 80, 320, 240), "%s: the placement as it was" % what)


def oversized_by_the_window_manager(t):
    """A window manager that tells the window it is 65534 pixels a side (as
    fluxbox once did at scale 2): the window asks for the size it had, keeps
    painting, and SIGTERM ends it with its place kept."""
    t.write_ini(placement_ini(100, 80, 320, 240))
    t.launch(env={"QT_SCALE_FACTOR": "2"}, address_space=ADDRESS_SPACE)
    wid = t.wait_window()
    time.sleep(1.0)
    before = t.geometry(wid)
    d = t.x_display()
    win = d.create_resource_object("window", wid)
    ev = xevent.ConfigureNotify(event=win, window=win, above_sibling=X.NONE, x=before.x, y=before.y,
                                width=65534, height=65534, border_width=0, override=0)
    win.send_event(ev, event_mask=X.StructureNotifyMask)
    d.sync()
    time.sleep(1.0)
    t.check(t.alive(), "still running")
    t.check_eq(t.geometry(wid), before, "the window as it was")
    t.check(clock_runs(t, wid, "oversized"), "the clock keeps ticking on the screen")
    t.app.send_signal(signal.SIGTERM)
    t.check_eq(t.wait_exit(10), 0, "SIGTERM ends it normally")
    t.check_eq(stored(t), (100, 80, 320, 240), "the placement as it was")


def fluxbox_minimized_start(t):
    """A start minimized is mapped iconic from the first: the window manager
    never shows it until it is restored, and it comes back at its place."""
    t.write_ini(placement_ini(150, 120, 320, 240, minimized=1))
    t.launch()
    wid = t.wait_window(mapped=False)
    states = set()
    end = time.monotonic() + 2.5
    while time.monotonic() < end:
        states.add((wm_state(t, wid), t.map_state(wid)))
        time.sleep(0.02)
    t.check(("Normal", "IsViewable") not in states and ("Iconic", "IsUnMapped") in states,
            "never shown, iconic (%s)" % sorted(states, key=str))
    t.xdotool("windowactivate", wid, check=False)
    t.check(t.wait_until(lambda: t.map_state(wid) == "IsViewable", timeout=5), "restored by the user")
    t.wait_until(lambda: t.frame_geometry(wid).pos == (150, 120), timeout=3)
    f = t.frame_geometry(wid)
    t.check(f.pos == (150, 120) and f.size == (320, 240), "at its stored place (%r)" % f)
    t.wm_close(wid)
    t.check_eq(t.wait_exit(10), 0, "closes normally")
    t.check_eq(t.read_ini().get(POS, "Minimized"), "0", "closed shown: Minimized=0")


def make_panel(t, height=PANEL_HEIGHT):
    """A dock along the top of the screen that keeps height pixels for itself
    (_NET_WM_STRUT_PARTIAL), as a desktop's panel does; waits until the
    window manager's work area leaves it out."""
    d = t.x_display()
    screen = d.screen()
    panel = screen.root.create_window(0, 0, harness.SCREEN_W, height, 0, screen.root_depth,
                                      background_pixel=screen.black_pixel)
    panel.set_wm_name("panel")
    panel.set_wm_class("panel", "Panel")
    panel.change_property(d.intern_atom("_NET_WM_WINDOW_TYPE"), Xatom.ATOM, 32,
                          [d.intern_atom("_NET_WM_WINDOW_TYPE_DOCK")])
    panel.change_property(d.intern_atom("_NET_WM_STRUT"), Xatom.CARDINAL, 32, [0, 0, height, 0])
    panel.change_property(d.intern_atom("_NET_WM_STRUT_PARTIAL"), Xatom.CARDINAL, 32,
                          [0, 0, height, 0, 0, 0, 0, 0, 0, harness.SCREEN_W - 1, 0, 0])
    panel.map()
    d.sync()
    if not t.wait_until(lambda: work_area(t).y == height, timeout=5):
        raise harness.HarnessError("%s kept no room for the panel: work area %r" % (t.wm, work_area(t)))
    return panel


def work_area(t):
    d = t.x_display()
    prop = d.screen().root.get_full_property(d.intern_atom("_NET_WORKAREA"), X.AnyPropertyType)
    v = list(prop.value)[:4] if prop else [0, 0, harness.SCREEN_W, harness.SCREEN_H]
    return Rect(*v)


def panel_and_title_bar(t):
    """With a panel at the top: the first start puts the frame at the work
    area's top-left; a window whose title bar is above the work area comes
    down just enough to show it, one below it up just enough; one that shows
    it, or only leans over the left edge, stays; one that no screen shows
    comes back at the work area's top-left, as before."""
    make_panel(t)
    area = work_area(t)
    cases = [  # label, stored placement (None: no file), where the frame's corner goes (None: stays)
        ("first start", None, (area.x, area.y)),
        ("title bar above the screen", (200, -230, 320, 240), (200, area.y)),
        ("title bar under the panel", (300, 10, 320, 240), (300, area.y)),
        ("title bar showing", (250, 130, 320, 240), None),
        ("wholly off the screen", (3000, 3000, 320, 240), (area.x, area.y)),
    ]
    if t.wm not in PULL_ONTO_SCREEN:
        cases.append(("partly off the left edge", (-150, 200, 320, 240), None))
    top = None
    for label, placement, corner in cases:
        if placement is None:
            if os.path.exists(t.ini_path):
                os.remove(t.ini_path)
        else:
            t.write_ini(placement_ini(*placement))
        t.launch()
        wid = t.wait_window()
        time.sleep(0.8)  # the window manager has placed it for good
        f = t.frame_geometry(wid)
        top = t.frame_extents(wid)[2]
        want = corner or placement[:2]
        t.check(f.pos == want, "%s, %s: the frame at %r (%r)" % (t.wm, label, want, f))
        t.check(area.y <= f.y and f.y + top <= area.y + area.h,
                "%s, %s: the title bar in the work area" % (t.wm, label))
        t.wm_close(wid)
        t.check_eq(t.wait_exit(10), 0, "%s, %s: closes normally" % (t.wm, label))
    if t.wm in PULL_ONTO_SCREEN:
        return
    # Most of the title bar below the work area's bottom edge: up just
    # enough (openbox then keeps a little more of the frame on the screen).
    bottom = area.y + area.h
    t.write_ini(placement_ini(200, bottom - top // 3, 320, 240))
    t.launch()
    wid = t.wait_window()
    time.sleep(0.8)
    f = t.frame_geometry(wid)
    t.check(f.x == 200 and bottom - 2 * top <= f.y <= bottom - top,
            "%s, title bar below the work area: up to %d (%r)" % (t.wm, bottom - top, f))
    t.wm_close(wid)
    t.wait_exit(10)


if __name__ == "__main__":
    harness.main([oversized_by_the_window_manager,
                  under("fluxbox", fluxbox_scaled_stored_placement),
                  under("fluxbox", fluxbox_minimized_start)]
                 + [under(wm, panel_and_title_bar) for wm in ("openbox", "fluxbox", "icewm", "metacity")]
                 + [under(wm, desktop_toggles) for wm in ("icewm", "fluxbox", "xfwm4-compositor", "marco")]
                 + [under(wm, late_tray) for wm in ("icewm", "fluxbox")])
