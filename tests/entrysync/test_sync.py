# SPDX-License-Identifier: MIT
"""Sync of the entries with a real CalDAV server, as two machines and a
phone would meet it: Radicale started here with a sign-in, the password in
gnome-keyring's Secret Service on a private bus, Debian's python3-caldav
as the independent third client, and `ondrel --sync` run on two profiles.

The table: a new entry goes up, a server edit comes down, removals each
way, both changed (each side winning once, the loser in conflicts.ics), a
412 from a change made between the listing and the PUT, a refused sign-in,
a sync killed between a PUT and its record and run again, a server that is
down. Then
ten random edits on each of two profiles, synced in random order, until
both and the server agree, with every overwritten value in a conflicts
file."""

import datetime
import os
import random
import secrets
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import caldav  # noqa: E402
import icalendar  # noqa: E402
import davfixture  # noqa: E402

PROGRAM = sys.argv[1]
USER, PASSWORD = "alice", secrets.token_urlsafe(12)  # made per run, never stored
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return cond


class Machine:
    """One profile with a program copy beside it and its own state folder."""

    def __init__(self, root, name, secrets):
        self.dir = os.path.join(root, name)
        os.makedirs(self.dir)
        self.program = os.path.join(self.dir, "ondrel")
        shutil.copy2(PROGRAM, self.program)
        self.ini = os.path.join(self.dir, "ONDREL.INI")
        self.state = os.path.join(self.dir, "state")
        self.env = dict(os.environ, **secrets.env)
        self.env.pop("DISPLAY", None)
        self.env["XDG_STATE_HOME"] = self.state
        self.env["XDG_CONFIG_HOME"] = os.path.join(self.dir, "config")

    def run(self, *args, stdin=None, env=None):
        e = dict(self.env, **(env or {}))
        return subprocess.run([self.program, *args], input=stdin, capture_output=True, timeout=120, env=e)

    def sync(self, **kw):
        return self.run("--sync", **kw)

    # The profile as sections of (key, value) lines, code page 932.
    def sections(self):
        if not os.path.exists(self.ini):
            return {}
        out, cur = {}, None
        for line in open(self.ini, "rb").read().decode("cp932").split("\r\n"):
            if line.startswith("["):
                cur = out.setdefault(line[1:-1], {})
            elif cur is not None and "=" in line:
                k, v = line.split("=", 1)
                cur[k] = v
        return out

    def write_sections(self, sections, when=None):
        text = "".join("[%s]\r\n" % s + "".join("%s=%s\r\n" % kv for kv in keys.items())
                       for s, keys in sections.items() if keys)
        with open(self.ini, "wb") as f:
            f.write(text.encode("cp932"))
        if when is not None:
            os.utime(self.ini, (when, when))

    def entries(self):
        return {(int(s[5:]), int(k)): v for s, keys in self.sections().items() if s.startswith("Month")
                for k, v in keys.items()}

    def edit(self, month, day, value, when=None):
        """A hand edit of the profile (value None removes the entry)."""
        s = self.sections()
        sec = s.setdefault("Month%d" % month, {})
        if value is None:
            sec.pop(str(day), None)
        else:
            sec[str(day)] = value
        self.write_sections(s, when)

    def conflicts(self):
        p = os.path.join(self.state, "ondrel", "conflicts.ics")
        return open(p, "rb").read().decode() if os.path.exists(p) else ""


class Server:
    """The calendar as the third client (a phone) sees it."""

    def __init__(self, radicale):
        self.client = caldav.DAVClient(radicale.url(""), username=USER, password=PASSWORD)
        principal = self.client.principal()
        self.cal = principal.make_calendar(name="Ondrel", cal_id="entries")
        self.url = radicale.url("%s/entries/" % USER)

    def events(self):
        out = {}
        for ev in self.cal.events():
            c = icalendar.Calendar.from_ical(ev.data)
            for v in c.walk("VEVENT"):
                out.setdefault(str(v["UID"]), []).append((str(v["SUMMARY"]), str(v.get("X-ONDREL-FLAGS", "")), ev))
        return out

    def summaries(self):
        return {uid: [s for s, _, _ in evs] for uid, evs in self.events().items()}

    def edit(self, uid, summary, modified):
        ev = self.events()[uid][0][2]
        c = icalendar.Calendar.from_ical(ev.data)
        for v in c.walk("VEVENT"):
            v["SUMMARY"] = summary
            if "LAST-MODIFIED" in v:
                del v["LAST-MODIFIED"]
            v.add("LAST-MODIFIED", modified)
        ev.data = c.to_ical().decode()
        ev.save()

    def remove(self, uid):
        self.events()[uid][0][2].delete()


def ago(seconds):
    return datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(seconds=seconds)


def stamp(seconds_ago):
    return (datetime.datetime.now() - datetime.timedelta(seconds=seconds_ago)).timestamp()


def table(root, radicale, secrets, server):
    a = Machine(root, "a", secrets)
    a.write_sections({"Option Seting": {"MessageBeep": "1"}})

    # Setting up: a wrong password and a wrong address are refused and keep nothing.
    r = a.run("--sync-setup", server.url, "--user", USER, stdin=b"wrong\n")
    check(r.returncode == 1 and r.stderr.count(b"\n") == 1, "a refused sign-in: %d %r" % (r.returncode, r.stderr))
    r = a.run("--sync-setup", radicale.url("nobody/none/"), "--user", USER, stdin=PASSWORD.encode() + b"\n")
    check(r.returncode == 1, "not a calendar: %d %r" % (r.returncode, r.stderr))
    check("Sync" not in a.sections(), "nothing kept after a refused set-up")
    r = a.sync()
    check(r.returncode == 1 and b"no sync is set up" in r.stderr, "--sync without a set-up: %r" % r.stderr)
    r = a.run("--sync-setup", server.url, "--user", USER, stdin=PASSWORD.encode() + b"\n")
    check(r.returncode == 0, "set-up: %d %r" % (r.returncode, r.stderr))
    check(a.sections().get("Sync") == {"Url": server.url, "User": USER}, "[Sync] %r" % a.sections().get("Sync"))

    # New here, to the server.
    a.edit(5, 6, "11 振替休日です", stamp(60))
    r = a.sync()
    check(r.returncode == 0, "sync: %d %r" % (r.returncode, r.stderr))
    check(server.summaries().get("ondrel-0506") == ["振替休日です"], "new entry on the server: %r" % server.summaries())
    ev = server.events()["ondrel-0506"][0]
    check(ev[1] == "11", "its flags on the server")

    # An edit on the server (the phone), into the profile.
    server.edit("ondrel-0506", "スマホで変更", ago(5))
    r = a.sync()
    check(r.returncode == 0 and a.entries().get((5, 6)) == "11 スマホで変更", "server edit in the profile: %r" % a.entries())

    # Removal here, then on the server.
    a.edit(1, 1, "10 元日", stamp(50))
    a.sync()
    a.edit(5, 6, None, stamp(40))
    r = a.sync()
    check(r.returncode == 0 and "ondrel-0506" not in server.summaries(), "removed here, gone there")
    server.remove("ondrel-0101")
    r = a.sync()
    check(r.returncode == 0 and (1, 1) not in a.entries(), "removed there, gone here: %r" % a.entries())

    # Both changed: the server's change is later.
    a.edit(2, 3, "01 豆まき", stamp(300))
    a.sync()
    a.edit(2, 3, "01 こちらの変更", stamp(200))
    server.edit("ondrel-0203", "サーバーの変更", ago(10))
    r = a.sync()
    check(r.returncode == 0 and a.entries().get((2, 3)) == "01 サーバーの変更", "server later wins: %r" % a.entries())
    check("02月03日" in r.stdout.decode(), "the message names the day: %r" % r.stdout)
    check("こちらの変更" in a.conflicts(), "the losing local version kept in conflicts.ics")
    check(server.summaries()["ondrel-0203"] == ["サーバーの変更"], "the server keeps its version")
    # Both changed: ours is later.
    server.edit("ondrel-0203", "古いサーバーの変更", ago(3600))
    a.edit(2, 3, "01 新しいこちらの変更", stamp(5))
    r = a.sync()
    check(r.returncode == 0 and server.summaries()["ondrel-0203"] == ["新しいこちらの変更"], "ours later wins")
    check("古いサーバーの変更" in a.conflicts(), "the losing server version kept in conflicts.ics")
    check(a.entries().get((2, 3)) == "01 新しいこちらの変更", "profile keeps ours")

    # A removal here against a change there: the change wins.
    a.edit(2, 3, None, stamp(1))
    server.edit("ondrel-0203", "消さないで", ago(3600))
    r = a.sync()
    check(a.entries().get((2, 3)) == "01 消さないで" and server.summaries().get("ondrel-0203") == ["消さないで"],
          "a change beats a removal: %r" % a.entries())

    # A 412: the phone changes the event between our listing and our PUT.
    proxy_url = []
    done = []

    def hook(method, path):
        if method == "PUT" and "ondrel-0203" in path and not done:
            done.append(1)
            server.edit("ondrel-0203", "その間の変更", ago(0))

    proxy = davfixture.HookProxy(radicale.port, hook)
    try:
        proxy_url.append("http://127.0.0.1:%d/%s/entries/" % (proxy.port, USER))
        s = a.sections()
        s["Sync"]["Url"] = proxy_url[0]
        a.write_sections(s)
        subprocess.run(["secret-tool", "store", "--label=test", "application", "ondrel", "url", proxy_url[0],
                        "user", USER], input=PASSWORD.encode(), env=a.env, check=True, timeout=30)
        a.sync()  # the record is of another address: it settles against the same events
        a.edit(2, 3, "01 その前の変更", stamp(30))
        r = a.sync()
        check(done, "the hook ran")
        check(r.returncode == 0, "a 412 is taken up again: %d %r" % (r.returncode, r.stderr))
        check(a.entries().get((2, 3)) == "01 その間の変更" and server.summaries()["ondrel-0203"] == ["その間の変更"],
              "after a 412 the later change holds on both: %r %r" % (a.entries(), server.summaries()))
        check("その前の変更" in a.conflicts(), "the version the 412 stopped is in conflicts.ics")
    finally:
        proxy.close()
        s = a.sections()
        s["Sync"]["Url"] = server.url
        a.write_sections(s)

    # Killed between a PUT the server took and its record, then run again.
    for d in (10, 11, 12):
        a.edit(3, d, "01 三月%d日" % d, stamp(20))
    r = a.sync(env={"ONDREL_TEST_EXIT_AFTER_PUTS": "2"})
    check(r.returncode == 9, "the failpoint ended the sync: %d" % r.returncode)
    r = a.sync()
    check(r.returncode == 0, "the next sync finishes: %r" % r.stderr)
    ev = server.summaries()
    check(all(ev.get("ondrel-03%d" % d) == ["三月%d日" % d] for d in (10, 11, 12)), "no duplicate, no loss: %r" % ev)
    check(all(a.entries().get((3, d)) == "01 三月%d日" % d for d in (10, 11, 12)), "profile unchanged by the repeat")
    check("三月" not in a.conflicts(), "our own unrecorded PUT is no conflict")

    # Events that are not entries are left alone.
    server.cal.save_event("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//p//EN\r\nBEGIN:VEVENT\r\nUID:phone-1\r\n"
                          "DTSTAMP:20260101T000000Z\r\nDTSTART:20260105T100000Z\r\nSUMMARY:会議\r\nEND:VEVENT\r\n"
                          "END:VCALENDAR\r\n")
    before = a.entries()
    r = a.sync()
    check(r.returncode == 0 and a.entries() == before and "phone-1" in server.summaries(), "other events left alone")

    # A sign-in refused (the password changed on the server's side): status 1, nothing changed.
    store = ["secret-tool", "store", "--label=test", "application", "ondrel", "url", server.url, "user", USER]
    subprocess.run(store, input=b"changed-elsewhere", env=a.env, check=True, timeout=30)
    a.edit(4, 5, "01 拒否の間", stamp(1))
    ini_before = open(a.ini, "rb").read()
    r = a.sync()
    check(r.returncode == 1 and r.stderr.count(b"\n") == 1, "a refused sign-in: %d %r" % (r.returncode, r.stderr))
    check(open(a.ini, "rb").read() == ini_before and "ondrel-0405" not in server.summaries(),
          "a refused sign-in changes nothing")
    subprocess.run(store, input=PASSWORD.encode(), env=a.env, check=True, timeout=30)

    # The server down: status 1 with one line, nothing changed.
    radicale.stop()
    a.edit(4, 4, "01 オフライン", stamp(1))
    ini_before = open(a.ini, "rb").read()
    state_files = sorted(os.listdir(os.path.join(a.state, "ondrel")))
    state_before = {f: open(os.path.join(a.state, "ondrel", f), "rb").read() for f in state_files}
    r = a.sync()
    check(r.returncode == 1 and r.stderr.count(b"\n") == 1 and r.stderr.startswith(b"ondrel: sync: "),
          "server down: %d %r" % (r.returncode, r.stderr))
    check(open(a.ini, "rb").read() == ini_before, "server down: profile unchanged")
    check({f: open(os.path.join(a.state, "ondrel", f), "rb").read() for f in state_files} == state_before,
          "server down: record unchanged")
    restart(radicale)
    r = a.sync()
    check(r.returncode == 0 and server.summaries().get("ondrel-0404") == ["オフライン"]
          and server.summaries().get("ondrel-0405") == ["拒否の間"], "the next sync finishes the work")

    # The password is in the Secret Service only.
    for folder in (a.dir,):
        for dirpath, _, files in os.walk(folder):
            for f in files:
                p = os.path.join(dirpath, f)
                if f != "ondrel":
                    check(PASSWORD.encode() not in open(p, "rb").read(), "no password in %s" % p)
    return a


def restart(radicale):
    """Radicale again on the port it had, over the same store."""
    port = radicale.port
    radicale.proc = subprocess.Popen(["/usr/bin/python3", "-m", "radicale", "--config",
                                      os.path.join(radicale.dir, "config")],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    davfixture.wait_port(port, radicale.proc)


def two_machines(root, secrets, server, a):
    """Ten random edits on each side, synced in random order."""
    b = Machine(root, "b", secrets)
    r = b.run("--sync-setup", server.url, "--user", USER, stdin=PASSWORD.encode() + b"\n")
    check(r.returncode == 0, "b set up")
    b.sync()
    a.sync()
    check(a.entries() == b.entries(), "after a first sync both agree")
    rng = random.Random(22)
    days = [(6, d) for d in range(1, 6)]
    written = []     # every value written on either side
    delivered = set()  # values the server has held
    pending = {a: {}, b: {}}  # per side, values not synced yet, by day
    overwritten_own = set()
    clock = [stamp(0) - 10000]
    ops = [(a, i) for i in range(10)] + [(b, i) for i in range(10)]
    rng.shuffle(ops)
    for n, (m, i) in enumerate(ops):
        day = rng.choice(days)
        clock[0] += 7
        if rng.random() < 0.2 and day in m.entries():
            m.edit(day[0], day[1], None, clock[0])
            value = None
        else:
            value = "01 %s%d" % ("A" if m is a else "B", i)
            if day in pending[m]:
                overwritten_own.add(pending[m][day])
            m.edit(day[0], day[1], value, clock[0])
            pending[m][day] = value
            written.append(value)
        if rng.random() < 0.4:
            side = rng.choice([a, b])
            side.sync()
            pending[side] = {}
            delivered.update("01 " + s[0] for s in server.summaries().values())
    for side in (a, b, a):
        r = side.sync()
        check(r.returncode == 0, "final sync: %r" % r.stderr)
        delivered.update("01 " + s[0] for s in server.summaries().values())
    ea, eb = a.entries(), b.entries()
    check(ea == eb, "both profiles agree: %r %r" % (ea, eb))
    srv = {uid: s for uid, s in server.summaries().items() if uid.startswith("ondrel-")}
    check(all(len(v) == 1 for v in srv.values()), "one event a day on the server")
    check({"ondrel-%02d%02d" % k: ["" if v[3:] == "" else v[3:]] for k, v in ea.items()} == srv,
          "the server agrees: %r %r" % (srv, ea))
    lost = [v for v in written if v not in ea.values() and v not in delivered and v not in overwritten_own
            and v[3:] not in a.conflicts() + b.conflicts()]
    check(not lost, "every overwritten value is in a conflicts file: %r" % lost)


def main():
    root = tempfile.mkdtemp(prefix="ondrel-sync-")
    radicale = davfixture.Radicale({USER: PASSWORD})
    secrets = davfixture.SecretService()
    try:
        radicale.start()
        secrets.start()
        server = Server(radicale)
        a = table(root, radicale, secrets, server)
        two_machines(root, secrets, server, a)
    finally:
        radicale.close()
        secrets.close()
        shutil.rmtree(root, ignore_errors=True)
    if failures:
        print("%d failed" % len(failures))
        sys.exit(1)
    print("ok")


main()
