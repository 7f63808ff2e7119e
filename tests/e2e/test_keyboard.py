# SPDX-License-Identifier: MIT
"""The calendar by keyboard alone: select a day with the arrows, page with
Page Up/Down, open the editor with Return, type, Tab to 記録 and press it
with Space; the entry is in the file. Home returns to today."""

import os
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Layout  # noqa: E402

EDITOR = "スケジュール設定"


def date_label_changes(t, wid, before, label):
    g = t.geometry(wid)
    rect = Layout(g.w, g.h).date_label.moved(g.x, g.y)
    img, ok = t.shot_until(label, lambda im: before.differing(im, rect) > 0, timeout=3)
    return img, ok


def record_by_keyboard(t):
    t.launch(faketime="@2026-05-20 10:00:00")
    wid = t.wait_window()
    time.sleep(1.5)  # first tick: the page on today
    t.activate(wid)
    start = t.shot("may-20")

    # Wednesday 20 May: Right, Down, then Page Up: 28 April (a Tuesday).
    t.key("Right", "Down")
    moved, ok = date_label_changes(t, wid, start, "may-28")
    t.check(ok, "the arrows move the selected day")
    t.key("Prior")
    paged, ok = date_label_changes(t, wid, moved, "april-28")
    t.check(ok, "Page Up pages the month")

    t.key("Return")
    found = t.wait_until(lambda: t.find_windows(EDITOR, mapped=True), timeout=5)
    t.check(bool(found), "Return opens the editor")
    if not found:
        return
    dialog = found[0]
    time.sleep(0.3)
    t.screenshot("editor-by-keyboard")
    t.xdotool("type", "--delay", 20, "keyboard entry")
    # The comment box, the two check boxes, then 記録 (no default button: Return does nothing).
    t.key("Return")
    time.sleep(0.3)
    t.check(t.map_state(dialog) == "IsViewable", "Return in the editor presses no button")
    t.key("Tab", "Tab", "Tab", "space")
    t.check(t.wait_gone(dialog, timeout=5), "Space on 記録 records and closes the editor")
    ini = t.read_ini()
    t.check_eq(ini.get("Month4", "28"), "01 keyboard entry",
               "the entry is on 28 April, marked (the new entry's default)")
    t.check_eq(ini.get("Month5", "28"), None, "nothing on 28 May")

    # Home: back to today's page; the next Return is on 20 May.
    t.key("Home")
    date_label_changes(t, wid, paged, "home")
    t.key("Return")
    found = t.wait_until(lambda: t.find_windows(EDITOR, mapped=True), timeout=5)
    t.check(bool(found), "Return after Home opens the editor again")
    if found:
        t.xdotool("type", "--delay", 20, "today")
        t.key("Tab", "Tab", "Tab", "space")
        t.wait_gone(found[0], timeout=5)
        t.check_eq(t.read_ini().get("Month5", "20"), "01 today", "Home selected today, 20 May")
    t.check(t.alive(), "still running")
    t.close(wid)
    t.check_eq(t.wait_exit(10), 0, "closes normally")


if __name__ == "__main__":
    harness.main([record_by_keyboard])
