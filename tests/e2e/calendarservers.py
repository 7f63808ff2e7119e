# SPDX-License-Identifier: MIT
"""The real servers a calendar test talks to, started inside a harness
Session (so its teardown kills them) on free ports:

  bus = session_bus(t)                 a private D-Bus session bus; its address
  keyring(t, bus)                      gnome-keyring-daemon on it, its secrets
                                       collection unlocked with a password made
                                       up here and handed over a pipe
  secret_lookup(t, bus, url, user)     what the keyring holds for Ondrel
  dav = Radicale(t, user, password)    Radicale with htpasswd sign-in and a
                                       store of its own; dav.url, dav.calendar()
  feeds = FeedServer(t, folder)        Python's HTTP server over folder; feeds.url(name)

Passwords are made per run (secrets.token_urlsafe) and never written to a
file of the project; Radicale's htpasswd file holds a salted hash only.
"""

import base64
import os
import secrets
import socket
import subprocess
import sys
import time
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402


def free_port():
    """A port nothing listens on now (the server binds it right after)."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_port(port, timeout=15):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.5):
                return
        except OSError:
            time.sleep(0.05)
    raise harness.HarnessError("nothing listens on port %d" % port)


def session_bus(t):
    rfd, wfd = os.pipe()
    t._spawn("dbus-daemon", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                             "--address=unix:path=%s" % os.path.join(t.dir, "calendar-bus"),
                             "--print-address=%d" % wfd],
             env=t._env(), pass_fds=(wfd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(wfd)
    with os.fdopen(rfd) as f:
        address = f.readline().strip()
    if not address:
        raise harness.HarnessError("dbus-daemon gave no address")
    return address


def _bus_env(t, bus):
    env = t._env()
    env["DBUS_SESSION_BUS_ADDRESS"] = bus
    env["XDG_DATA_HOME"] = os.path.join(t.home, ".local", "share")
    return env


def keyring(t, bus):
    """gnome-keyring-daemon's secrets on bus, unlocked: the program's
    Secret Service. Returns once it answers."""
    env = _bus_env(t, bus)
    proc = t._spawn("gnome-keyring-daemon", ["gnome-keyring-daemon", "--foreground", "--unlock",
                                             "--components=secrets"],
                    env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
    proc.stdin.write(secrets.token_urlsafe(16).encode())
    proc.stdin.close()
    end = time.monotonic() + 15
    while time.monotonic() < end:
        res = subprocess.run(["secret-tool", "search", "application", "ondrel-probe"], env=env,
                             capture_output=True, timeout=10)
        if res.returncode in (0, 1) and b"not provided" not in res.stderr:
            return
        time.sleep(0.1)
    raise harness.HarnessError("the keyring did not answer")


def secret_lookup(t, bus, url, user):
    res = subprocess.run(["secret-tool", "lookup", "application", "ondrel", "url", url, "user", user],
                         env=_bus_env(t, bus), capture_output=True, timeout=10)
    return res.stdout.decode() if res.returncode == 0 else None


class Radicale:
    """Radicale on a free port, htpasswd sign-in for one user, an empty store."""

    def __init__(self, t, user, password):
        self.user, self.password = user, password
        root = os.path.join(t.dir, "radicale")
        os.makedirs(root)
        users = os.path.join(root, "users")
        subprocess.run(["htpasswd", "-c", "-m", "-i", users, user], input=password.encode(),
                       check=True, capture_output=True)
        self.port = free_port()
        config = os.path.join(root, "config")
        with open(config, "w") as f:
            f.write("[server]\nhosts = 127.0.0.1:%d\n"
                    "[auth]\ntype = htpasswd\nhtpasswd_filename = %s\nhtpasswd_encryption = md5\ndelay = 0\n"
                    "[storage]\nfilesystem_folder = %s\n"
                    "[rights]\ntype = owner_only\n"
                    "[logging]\nlevel = warning\n" % (self.port, users, os.path.join(root, "store")))
        t._spawn("radicale", ["radicale", "--config", config], env=t._env(),
                 stdout=open(os.path.join(t.results, "radicale.log"), "wb"), stderr=subprocess.STDOUT)
        wait_port(self.port)
        self.url = "http://127.0.0.1:%d/" % self.port

    def request(self, method, path, body=b"", headers=None, auth=True):
        req = urllib.request.Request(self.url + path.lstrip("/"), data=body or None, method=method)
        if auth:
            token = base64.b64encode(("%s:%s" % (self.user, self.password)).encode()).decode()
            req.add_header("Authorization", "Basic " + token)
        for k, v in (headers or {}).items():
            req.add_header(k, v)
        try:
            with urllib.request.urlopen(req, timeout=10) as r:
                return r.status, r.read()
        except urllib.error.HTTPError as e:
            return e.code, e.read()

    def calendar(self, name, display, colour, events):
        """Makes /user/name/ with a display name and calendar-color, and puts
        each (uid, ics text) of events into it."""
        body = ('<?xml version="1.0" encoding="utf-8"?>'
                '<C:mkcalendar xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav" '
                'xmlns:I="http://apple.com/ns/ical/"><D:set><D:prop>'
                '<D:displayname>%s</D:displayname><I:calendar-color>%s</I:calendar-color>'
                '<C:supported-calendar-component-set><C:comp name="VEVENT"/></C:supported-calendar-component-set>'
                '</D:prop></D:set></C:mkcalendar>' % (display, colour)).encode()
        status, _ = self.request("MKCALENDAR", "%s/%s/" % (self.user, name), body,
                                 {"Content-Type": "application/xml; charset=utf-8"})
        if status not in (200, 201):
            raise harness.HarnessError("MKCALENDAR %s gave %d" % (name, status))
        for uid, text in events:
            status, _ = self.request("PUT", "%s/%s/%s.ics" % (self.user, name, uid), text.encode(),
                                     {"Content-Type": "text/calendar; charset=utf-8"})
            if status not in (200, 201, 204):
                raise harness.HarnessError("PUT %s gave %d" % (uid, status))


class FeedServer:
    """Python's HTTP server (http.server) over folder, on a free port."""

    def __init__(self, t, folder):
        self.port = free_port()
        self.proc = t._spawn("http.server", [sys.executable, "-m", "http.server", "--bind", "127.0.0.1",
                                 "--directory", folder, str(self.port)],
                 env=t._env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_port(self.port)

    def url(self, name):
        return "http://127.0.0.1:%d/%s" % (self.port, name)


def vcalendar(*events):
    """An iCalendar text of events, each a dict: uid, summary, start and end
    (local 'YYYYMMDDTHHMMSS', or 'YYYYMMDD' for all-day), alarm (a trigger
    such as '-PT5M'), tz (a TZID for the times)."""
    lines = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Ondrel tests//EN"]
    for e in events:
        lines += ["BEGIN:VEVENT", "UID:%s" % e["uid"], "DTSTAMP:20260101T000000Z"]
        for key in ("start", "end"):
            prop = "DTSTART" if key == "start" else "DTEND"
            value = e[key]
            if len(value) == 8:
                lines.append("%s;VALUE=DATE:%s" % (prop, value))
            elif "tz" in e:
                lines.append("%s;TZID=%s:%s" % (prop, e["tz"], value))
            else:
                lines.append("%s:%s" % (prop, value))
        lines.append("SUMMARY:%s" % e["summary"])
        if "rrule" in e:
            lines.append("RRULE:%s" % e["rrule"])
        if "alarm" in e:
            lines += ["BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:%s" % e["summary"],
                      "TRIGGER:%s" % e["alarm"], "END:VALARM"]
        lines.append("END:VEVENT")
    lines.append("END:VCALENDAR")
    return "\r\n".join(lines) + "\r\n"
