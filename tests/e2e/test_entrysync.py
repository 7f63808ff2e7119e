# SPDX-License-Identifier: MIT
"""The window's sync of the entries, as a user meets it, against Radicale
started here (sign-in, the password in gnome-keyring's Secret Service on a
private bus): an entry on the server is in the profile and hatched on the
page soon after the start, an entry recorded in the editor reaches the
server about 2 s later, and a change made by another client comes in on
"Sync Now"."""

import datetime
import os
import secrets
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
try:
    import caldav  # noqa: E402
    import icalendar  # noqa: E402
except ImportError:
    # Radicale and the third client are Debian's, in the system's Python.
    if sys.executable != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise
import harness  # noqa: E402
from harness import Layout, make_ini  # noqa: E402
import davfixture  # noqa: E402

USER, PASSWORD = "bob", secrets.token_urlsafe(12)  # made per run, never stored
EDITOR = r"Ondrel（スケジュール設定）"
SYNC_NOW_UPS = 10  # from About Ondrel up to Sync Now; separators are skipped


def event(uid, day, summary):
    return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\nBEGIN:VEVENT\r\nUID:%s\r\n"
            "DTSTAMP:20260101T000000Z\r\nLAST-MODIFIED:20260101T000000Z\r\n"
            "DTSTART;VALUE=DATE:2000%02d%02d\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:%s\r\nEND:VEVENT\r\n"
            "END:VCALENDAR\r\n" % (uid, day.month, day.day, summary))


def summaries(cal):
    out = {}
    for ev in cal.events():
        for v in icalendar.Calendar.from_ical(ev.data).walk("VEVENT"):
            out[str(v["UID"])] = (str(v["SUMMARY"]), ev)
    return out


def greenish(r, g, b):
    return g > 90 and r < 60 and b < 60  # the hatch's default colour is 0x008000


def sync_with_the_window(t):
    today = datetime.date.today()
    first = today.replace(day=1)
    lead = (first.weekday() + 1) % 7  # Sunday first
    # Two days of this month other than today, which blinks.
    days = [d for d in range(2, 28) if d != today.day][:3]
    server_day, window_day, phone_day = (today.replace(day=d) for d in days)

    radicale = davfixture.Radicale({USER: PASSWORD}).start()
    secrets = davfixture.SecretService().start()
    try:
        client = caldav.DAVClient(radicale.url(""), username=USER, password=PASSWORD)
        cal = client.principal().make_calendar(name="Ondrel", cal_id="entries")
        url = radicale.url("%s/entries/" % USER)
        cal.save_event(event("ondrel-%02d%02d" % (server_day.month, server_day.day), server_day, "サーバーから"))
        subprocess.run(["secret-tool", "store", "--label=test", "application", "ondrel", "url", url, "user", USER],
                       input=PASSWORD.encode(), env=dict(os.environ, **secrets.env), check=True, timeout=30)
        t.write_ini(make_ini([("Option Seting", [("MessageBeep", "0")]), ("Sync", [("Url", url), ("User", USER)])]))
        env = {"DBUS_SESSION_BUS_ADDRESS": secrets.env["DBUS_SESSION_BUS_ADDRESS"],
               "XDG_STATE_HOME": os.path.join(t.dir, "state")}
        t.launch(env=env)
        wid = t.wait_window()
        key = str(server_day.day)
        section = "Month%d" % server_day.month
        t.check(t.wait_until(lambda: t.read_ini().get(section, key) == "01 サーバーから", timeout=15),
                "the server's entry is in the profile after the start")
        g = t.geometry(wid)
        lay = Layout(g.w, g.h)
        cell = lay.cells[lead + server_day.day - 1].moved(g.x, g.y)
        _, held = t.shot_until("server-entry-hatched", lambda im: im.count(cell, greenish) > 20, timeout=5)
        t.check(held, "its day is hatched on the page at once")

        # Recorded in the editor: on the server about 2 s later.
        x, y = lay.cells[lead + window_day.day - 1].moved(g.x, g.y).center
        t.xdotool("mousemove", "--sync", x, y)
        t.xdotool("click", "--repeat", 2, "--delay", 80, 1)
        found = t.wait_until(lambda: t.find_windows(EDITOR, mapped=True), timeout=5)
        t.check(found, "the editor opens")
        if found:
            dialog = found[0]
            t.activate(dialog)
            t.xdotool("type", "--delay", 10, "from the window")
            d = t.geometry(dialog)
            t.click(d.x + 199 + 31, d.y + 114 + 10)  # 記録
            t.check(t.wait_gone(dialog, timeout=5), "記録 closes the editor")
            uid = "ondrel-%02d%02d" % (window_day.month, window_day.day)
            t.check(t.wait_until(lambda: summaries(cal).get(uid, ("",))[0] == "from the window", timeout=15),
                    "the recorded entry reaches the server")

        # A phone's new entry comes in on Sync Now.
        cal.save_event(event("ondrel-%02d%02d" % (phone_day.month, phone_day.day), phone_day, "スマホから"))
        before = set(t.root_children())
        t.click(*lay.date_label.moved(g.x, g.y).center, button=3)
        t.wait_until(lambda: any(t.override_redirect(w) and t.map_state(w) == "IsViewable"
                                 for w in set(t.root_children()) - before), timeout=5)
        t.key(*(["Up"] * SYNC_NOW_UPS + ["Return"]))
        t.check(t.wait_until(lambda: t.read_ini().get("Month%d" % phone_day.month, str(phone_day.day))
                             == "01 スマホから", timeout=15), "Sync Now brings the phone's entry in")
        t.close(wid)
        t.check_eq(t.wait_exit(10), 0, "closes normally")
        t.check(PASSWORD.encode() not in t.ini_bytes(), "no password in ONDREL.INI")
    finally:
        radicale.close()
        secrets.close()


if __name__ == "__main__":
    harness.main([sync_with_the_window])
