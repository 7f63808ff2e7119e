# SPDX-License-Identifier: MIT
"""The user's calendars on the real program, against real servers: feeds
from Python's HTTP server and a Radicale account with sign-in, passwords in
gnome-keyring on a private session bus. Markers and hints on the right days,
today's events in the day message, an offline start from the cache, the
Calendars dialog adding an account, and a sign-in refused."""

import os
import secrets
import stat
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from calendarservers import (FeedServer, Radicale, keyring, secret_lookup,  # noqa: E402
                             session_bus, vcalendar)
from harness import Layout  # noqa: E402
from test_menus import dismiss, open_menu  # noqa: E402

WORK = (0x20, 0x60, 0xE0)
FAMILY = (0xE0, 0x40, 0x20)
TODAY = "2026-05-12 08:00:00"  # a Tuesday; the page is May 2026
MESSAGE = "^\\[２０２６年０５月１２日\\] スケジュール メッセージ$"
ENV = {"TZ": "Asia/Tokyo", "LANG": "C.UTF-8"}

# May 2026 begins on a Friday: day d is in cell d + 4.
def cell_of(day):
    return day + 4


def place(w=600, h=450):
    return [("Position & Size Seting", [("IniCheckFlag", "1"), ("WinPosX", "40"), ("WinPosY", "40"),
                                        ("WinPosW", str(w)), ("WinPosH", str(h))]),
            ("Option Seting", [("IniCheckFlag", "1")])]


def source(n, name, url, colour, kind="ics", user=""):
    return ("Calendar%d" % n, [("Name", name), ("Url", url), ("Kind", kind), ("User", user),
                               ("Color", colour), ("Enabled", "1"), ("Refresh", "15")])


def maybe_window(t, pattern, timeout):
    """The window named by pattern once it shows, or None after timeout."""
    try:
        return t.wait_window(pattern, timeout=timeout)
    except harness.HarnessError:
        return None


def near(c, want, tol=12):
    return all(abs(a - b) <= tol for a, b in zip(c, want))


def marker_pixels(t, wid, label):
    """For each day of May, the pixels of each calendar colour in the top
    right quarter of its cell, where the markers go."""
    g = t.geometry(wid)
    lay = Layout(g.w, g.h)
    img = t.shot(label)
    out = {}
    for day in range(1, 32):
        c = lay.cells[cell_of(day)]
        corner = harness.Rect(g.x + c.x + c.w // 2, g.y + c.y, c.w // 2, c.h // 2)
        out[day] = (img.count(corner, lambda r, gr, b: near((r, gr, b), WORK)),
                    img.count(corner, lambda r, gr, b: near((r, gr, b), FAMILY)))
    return out


def tooltip_over(t, wid, day, timeout=2.0):
    """Rests the pointer on the day's number; the hint window that opens, or None."""
    g = t.geometry(wid)
    lay = Layout(g.w, g.h)
    c = lay.cells[cell_of(day)]
    before = set(w for w in t.root_children() if t.override_redirect(w) and t.map_state(w) == "IsViewable")
    t.move_pointer(g.x + c.x + c.w // 3, g.y + c.y + c.h // 2)
    found = t.wait_until(lambda: [w for w in t.root_children()
                                  if w not in before and t.override_redirect(w)
                                  and t.map_state(w) == "IsViewable"], timeout=timeout)
    # Off the face, so the next day starts without a hint up.
    t.move_pointer(g.x + g.w + 50, g.y + g.h + 50)
    time.sleep(0.4)
    return found[0] if found else None


def feeds_folder(t):
    folder = os.path.join(t.dir, "feeds")
    os.makedirs(folder)
    with open(os.path.join(folder, "work.ics"), "w", encoding="utf-8") as f:
        f.write(vcalendar({"uid": "m1", "summary": "会議", "start": "20260512T100000", "end": "20260512T110000"},
                          {"uid": "m2", "summary": "朝会", "start": "20260515T090000", "end": "20260515T093000",
                           "rrule": "FREQ=WEEKLY;COUNT=2"}))
    with open(os.path.join(folder, "family.ics"), "w", encoding="utf-8") as f:
        f.write(vcalendar({"uid": "f1", "summary": "旅行", "start": "20260520", "end": "20260523"}))
    return folder


def feeds_on_the_page(t):
    """Two feeds over HTTP: each calendar's marker on its days and no
    other, a hint on a day with events and none on an empty day, the day
    message with today's event; then, the server gone, the same page from
    the cache."""
    server = FeedServer(t, feeds_folder(t))
    cache = os.path.join(t.dir, "cache")
    t.env.update(ENV)
    t.env["XDG_CACHE_HOME"] = cache
    t.write_ini(harness.make_ini(place() + [source(1, "仕事", server.url("work.ics"), "#2060E0"),
                                            source(2, "家族", server.url("family.ics"), "#E04020")]))
    t.launch(faketime="@" + TODAY)
    wid = t.wait_window()
    # Nothing but the event makes today's message: no comment, no holiday.
    msg = maybe_window(t, MESSAGE, 10)
    t.check(msg is not None, "the day message tells today's event")
    if msg:
        t.wm_close(msg)
        t.wait_gone(msg)
    expected = {12: (True, False), 15: (True, False), 22: (True, True), 20: (False, True), 21: (False, True)}
    ok = t.wait_until(lambda: all((w > 0, f > 0) == expected.get(d, (False, False))
                                  for d, (w, f) in marker_pixels(t, wid, "markers").items()), timeout=10, interval=0.5)
    seen = marker_pixels(t, wid, "markers")
    t.check(ok, "markers on 12, 15, 20-22 in their calendars' colours and nowhere else: %r"
            % {d: v for d, v in seen.items() if v != (0, 0)})

    t.check(tooltip_over(t, wid, 12) is not None, "12 May, with an event, has a hint")
    t.check(tooltip_over(t, wid, 13) is None, "13 May, empty, has none")
    t.close(wid)
    t.check_eq(t.wait_exit(10), 0, "closes normally")

    # The cache: a folder of our own, files for us alone.
    folder = os.path.join(cache, "ondrel")
    t.check(os.path.isdir(folder) and stat.S_IMODE(os.stat(folder).st_mode) == 0o700, "cache folder is 0700")
    files = [os.path.join(folder, n) for n in os.listdir(folder)] if os.path.isdir(folder) else []
    t.check(files and all(stat.S_IMODE(os.stat(p).st_mode) == 0o600 for p in files), "cache files are 0600")

    # Offline: the server is gone, the page is the same.
    for name, proc in t.procs:
        if proc.pid == server.proc.pid:
            proc.terminate()
            proc.wait(5)
    t.launch(faketime="@" + TODAY)
    wid = t.wait_window()
    msg = maybe_window(t, MESSAGE, 10)
    t.check(msg is not None, "offline, the day message still tells today's event")
    if msg:
        t.wm_close(msg)
        t.wait_gone(msg)
    ok = t.wait_until(lambda: all((w > 0, f > 0) == expected.get(d, (False, False))
                                  for d, (w, f) in marker_pixels(t, wid, "offline").items()), timeout=10, interval=0.5)
    t.check(ok, "offline, the markers come from the cache")
    t.close(wid)
    t.wait_exit(10)


def minimized_start_tells(t):
    """A window closed minimized starts iconic and paints nothing: its
    calendars are read all the same, and the start-up message tells today's
    event."""
    server = FeedServer(t, feeds_folder(t))
    t.env.update(ENV)
    t.env["XDG_CACHE_HOME"] = os.path.join(t.dir, "cache")
    sections = place()
    sections[0][1].append(("Minimized", "1"))
    t.write_ini(harness.make_ini(sections + [source(1, "仕事", server.url("work.ics"), "#2060E0")]))
    t.launch(faketime="@" + TODAY)
    wid = t.wait_window(mapped=False)
    msg = maybe_window(t, MESSAGE, 10)
    t.check(msg is not None, "the day message tells today's event at a minimized start")
    t.check(t.map_state(wid) != "IsViewable", "the window is still minimized")
    if msg:
        t.wm_close(msg)
        t.wait_gone(msg)
    t.wm_close(wid)
    t.wait_exit(10)


def no_calendars_no_message(t):
    """The same day without calendars: no message, no marker (the program
    as it always was)."""
    t.env.update(ENV)
    t.write_ini(harness.make_ini(place()))
    t.launch(faketime="@" + TODAY)
    wid = t.wait_window()
    t.check(maybe_window(t, MESSAGE, 4) is None, "no day message")
    t.check(all(v == (0, 0) for v in marker_pixels(t, wid, "plain").values()), "no markers")
    t.close(wid)
    t.wait_exit(10)


def open_calendars_dialog(t, wid):
    g = t.geometry(wid)
    lay = Layout(g.w, g.h)
    popup = open_menu(t, lambda: t.click(*lay.date_label.moved(g.x, g.y).center, button=3))
    if popup is None:
        raise harness.HarnessError("no menu opened")
    # From the bottom: About, National Holidays, Show Today, Message Beep,
    # Font Color/Style, the four traditional calendar's toggles, the four
    # items of the entries' iCalendar and sync, Event Reminders, Calendars…
    t.key(*(["Up"] * 15))
    dismiss(t, popup, "Return")
    return maybe_window(t, "^カレンダー$", 10)


def fill_source_form(t, url, user, password, caldav=True):
    form = maybe_window(t, "^カレンダーの追加$", 10)
    if form is None:
        raise harness.HarnessError("the Add window did not open")
    t.activate(form)
    time.sleep(0.3)
    t.xdotool("type", "--delay", "5", url)
    t.key("Tab")
    if caldav:
        t.key("space")
    t.key("Tab")
    t.xdotool("type", "--delay", "5", "account")
    t.key("Tab")
    t.xdotool("type", "--delay", "5", user)
    t.key("Tab")
    t.xdotool("type", "--delay", "5", password)
    t.key("Return")
    return form


def radicale_account(t):
    """The Calendars dialog adds a Radicale account with sign-in: a wrong
    password is refused and the window stays; the right one is stored in the
    keyring (never in the profile) and the account's calendar shows."""
    bus = session_bus(t)
    keyring(t, bus)
    password = secrets.token_urlsafe(12)
    dav = Radicale(t, "alice", password)
    dav.calendar("work", "仕事", "#2060E0FF",
                 [("m1", vcalendar({"uid": "m1", "summary": "会議", "start": "20260512T100000",
                                    "end": "20260512T110000"}))])
    t.env.update(ENV)
    t.env["DBUS_SESSION_BUS_ADDRESS"] = bus
    t.env["XDG_CACHE_HOME"] = os.path.join(t.dir, "cache")
    t.write_ini(harness.make_ini(place()))
    t.launch(faketime="@" + TODAY)
    wid = t.wait_window()
    time.sleep(1.2)
    dialog = open_calendars_dialog(t, wid)
    t.check(dialog is not None, "Calendars… opens the Calendars dialog")
    if dialog is None:
        return
    t.activate(dialog)
    t.key("alt+a")
    form = fill_source_form(t, dav.url, "alice", "wrong-" + password)
    time.sleep(3)
    t.check(t.map_state(form) == "IsViewable", "a refused sign-in keeps the Add window open")
    t.check(t.read_ini().get("Calendar1", "Url") is None, "nothing stored for a refused sign-in")
    t.check(secret_lookup(t, bus, dav.url, "alice") is None, "no password kept for a refused sign-in")
    t.shot("refused")

    # Again with the right password: the fields are as they were typed.
    t.activate(form)
    time.sleep(0.2)
    t.key("alt+p")
    t.key("ctrl+a")
    t.xdotool("type", "--delay", "5", password)
    t.key("Return")
    t.check(t.wait_gone(form, timeout=30), "the right password is taken and the Add window closes")
    ini = t.read_ini()
    t.check_eq((ini.get("Calendar1", "Kind"), ini.get("Calendar1", "User")), ("caldav", "alice"),
               "the account is kept in the profile")
    t.check(password.encode() not in t.ini_bytes(), "the password is not in the profile")
    t.check_eq(secret_lookup(t, bus, ini.get("Calendar1", "Url") or dav.url, "alice"), password,
               "the password is in the keyring under application, url and user")
    t.shot("account-listed")  # the dialog with the account and its calendar, for a look
    t.wm_close(dialog)
    t.wait_gone(dialog)
    ok = t.wait_until(lambda: marker_pixels(t, wid, "account")[12][0] > 0, timeout=15, interval=0.5)
    t.check(ok, "the account's calendar marks 12 May in its server colour")
    t.close(wid)
    t.wait_exit(10)

    # A later start signs in with the keyring's password, asking nothing.
    t.launch(faketime="@" + TODAY)
    wid = t.wait_window()
    msg = maybe_window(t, MESSAGE, 10)
    t.check(msg is not None, "the next start tells today's event of the account")
    t.check(not t.find_windows("^パスワード$"), "no password asked")
    if msg:
        t.wm_close(msg)  # modal, as the message at midnight is
        t.wait_gone(msg)
    t.close(wid)
    t.wait_exit(10)


def refused_at_start(t):
    """A stored account whose keyring password the server refuses: the
    program runs, the page is empty of its events, and the password window
    asks again, saying it is kept for the session only when no keyring
    runs."""
    password = secrets.token_urlsafe(12)
    dav = Radicale(t, "bob", password)
    dav.calendar("home", "家", "#E04020FF",
                 [("f1", vcalendar({"uid": "f1", "summary": "旅行", "start": "20260520", "end": "20260521"}))])
    t.env.update(ENV)
    t.env["XDG_CACHE_HOME"] = os.path.join(t.dir, "cache")
    # No session bus at all: no Secret Service.
    t.write_ini(harness.make_ini(place() + [source(1, "家", dav.url, "#E04020", "caldav", "bob")]))
    t.launch(faketime="@" + TODAY)
    wid = t.wait_window()
    ask = maybe_window(t, "^パスワード$", 15)
    t.check(ask is not None, "with no keyring the password is asked")
    if ask is None:
        return
    t.activate(ask)
    time.sleep(0.2)
    t.xdotool("type", "--delay", "5", "wrong")
    t.key("Return")
    t.wait_gone(ask)
    time.sleep(3)
    t.check(t.alive(), "a refused sign-in does not end the program")
    t.check(marker_pixels(t, wid, "refused-start")[20][1] == 0, "nothing shown from a refused account")
    # The Calendars dialog tells it in words (the picture is kept for a look).
    dialog = open_calendars_dialog(t, wid)
    t.check(dialog is not None, "the Calendars dialog opens after a refused sign-in")
    if dialog:
        t.shot("refused-told")
        t.wm_close(dialog)
        t.wait_gone(dialog)
    t.close(wid)
    t.wait_exit(10)


harness.main([feeds_on_the_page, minimized_start_tells, no_calendars_no_message, radicale_account,
              refused_at_start])
