# SPDX-License-Identifier: MIT
"""--export-ics and --import-ics as a user runs them: a profile's entries
exported, read back by Debian's python3-icalendar, imported into a fresh
profile line for line; a birthday feed and a file with timed events brought
in with the summary printed; what is refused leaves the profile alone."""

import os
import shutil
import subprocess
import sys
import tempfile

import icalendar

PROGRAM = sys.argv[1]

# Written in month and day order, as an import writes a fresh file.
PROFILE = (
    "[Option Seting]\r\nMessageBeep=1\r\n"
    "[Month1]\r\n1=10 元日, 初詣; \\ と ～\r\n15=00 plain\r\n"
    "[Month2]\r\n29=01 うるう日\r\n"
    "[Month5]\r\n5=11 こどもの日\r\n6=1A hand-edited flags\r\n7=10\r\n"
    "[Month12]\r\n25=01 ｶﾀｶﾅ ＭＳ Ｐゴシック\r\n31=01 " + "x" * 249 + "あ\r\n"
)

BIRTHDAYS = """BEGIN:VCALENDAR\r
VERSION:2.0\r
PRODID:-//Google Inc//Google Calendar 70.9054//EN\r
X-WR-CALNAME:誕生日\r
BEGIN:VEVENT\r
DTSTART;VALUE=DATE:19850512\r
DTEND;VALUE=DATE:19850513\r
RRULE:FREQ=YEARLY\r
DTSTAMP:20260101T000000Z\r
UID:BIRTHDAY_1@google.com\r
SUMMARY:花子さんの誕生日\r
TRANSP:TRANSPARENT\r
END:VEVENT\r
BEGIN:VEVENT\r
DTSTART;VALUE=DATE:19900101\r
RRULE:FREQ=YEARLY\r
DTSTAMP:20260101T000000Z\r
UID:BIRTHDAY_2@google.com\r
SUMMARY:太郎さんの誕生日\r
END:VEVENT\r
END:VCALENDAR\r
"""

TIMED = """BEGIN:VCALENDAR\r
VERSION:2.0\r
PRODID:-//test//EN\r
BEGIN:VEVENT\r
UID:t1\r
DTSTAMP:20260101T000000Z\r
DTSTART:20260105T100000Z\r
DTEND:20260105T110000Z\r
SUMMARY:会議\r
END:VEVENT\r
BEGIN:VEVENT\r
UID:t2\r
DTSTAMP:20260101T000000Z\r
DTSTART;VALUE=DATE:20260810\r
DTEND;VALUE=DATE:20260815\r
SUMMARY:夏休み\r
END:VEVENT\r
BEGIN:VEVENT\r
UID:t3\r
DTSTAMP:20260101T000000Z\r
DTSTART;VALUE=DATE:20260811\r
SUMMARY:山の日\r
CATEGORIES:祝日\r
END:VEVENT\r
END:VCALENDAR\r
"""

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def month_lines(path):
    with open(path, "rb") as f:
        text = f.read().decode("cp932")
    out, in_month = [], False
    for line in text.split("\r\n"):
        if line.startswith("["):
            in_month = line.startswith("[Month")
        if in_month and line:
            out.append(line)
    return out


class Profile:
    """A copy of the program in a folder of its own, so ONDREL.INI is beside it."""

    def __init__(self, root, name, text=None):
        self.dir = os.path.join(root, name)
        os.makedirs(self.dir)
        self.program = os.path.join(self.dir, "ondrel")
        shutil.copy2(PROGRAM, self.program)
        self.ini = os.path.join(self.dir, "ONDREL.INI")
        if text is not None:
            with open(self.ini, "wb") as f:
                f.write(text.encode("cp932"))

    def run(self, *args):
        env = dict(os.environ)
        env.pop("DISPLAY", None)  # none of this needs a display
        env["XDG_CONFIG_HOME"] = os.path.join(self.dir, "config")
        return subprocess.run([self.program, *args], capture_output=True, timeout=60, env=env, cwd=self.dir)


def main():
    root = tempfile.mkdtemp(prefix="ondrel-ics-")
    try:
        a = Profile(root, "a", PROFILE)
        ics = os.path.join(root, "entries.ics")
        r = a.run("--export-ics", ics)
        check(r.returncode == 0, "export to a file: status %d %r" % (r.returncode, r.stderr))
        r = a.run("--export-ics")
        check(r.returncode == 0 and r.stdout.startswith(b"BEGIN:VCALENDAR\r\n"), "export to standard output")
        with open(ics, "rb") as f:
            raw = f.read()
        check(all(len(line) <= 75 for line in raw.split(b"\r\n")), "lines folded at 75 octets")
        check(b"\n" not in raw.replace(b"\r\n", b""), "CRLF only")

        cal = icalendar.Calendar.from_ical(raw)
        events = {str(e["UID"]): e for e in cal.walk("VEVENT")}
        check(sorted(events) == ["ondrel-0101", "ondrel-0115", "ondrel-0229", "ondrel-0505", "ondrel-0506",
                                 "ondrel-0507", "ondrel-1225", "ondrel-1231"], "UIDs %s" % sorted(events))
        e = events["ondrel-0505"]
        check(str(e["SUMMARY"]) == "こどもの日", "summary")
        check(e.decoded("DTSTART").isoformat() == "2000-05-05", "DTSTART")
        check(e["RRULE"]["FREQ"] == ["YEARLY"], "RRULE")
        check(str(e["X-ONDREL-FLAGS"]) == "11", "flags")
        check(str(events["ondrel-0101"]["SUMMARY"]) == "元日, 初詣; \\ と ～", "escaped text read back")
        check(str(events["ondrel-1231"]["SUMMARY"]) == "x" * 249 + "あ", "a folded summary unfolds whole")

        b = Profile(root, "b")
        r = b.run("--import-ics", ics)
        check(r.returncode == 0, "import: status %d %r" % (r.returncode, r.stderr))
        check(r.stdout.decode().startswith("8 imported, 0 kept"), "import summary %r" % r.stdout)
        check(month_lines(b.ini) == month_lines(a.ini), "entry lines byte for byte:\n%s\n%s"
              % (month_lines(b.ini), month_lines(a.ini)))

        feed = os.path.join(root, "birthdays.ics")
        with open(feed, "w", encoding="utf-8", newline="") as f:
            f.write(BIRTHDAYS)
        timed = os.path.join(root, "timed.ics")
        with open(timed, "w", encoding="utf-8", newline="") as f:
            f.write(TIMED)
        r = b.run("--import-ics", feed)
        check(r.returncode == 0 and r.stdout.decode().startswith("1 imported, 1 kept"), "birthdays kept 1/1: %r" % r.stdout)
        check("1=10 元日" in "\n".join(month_lines(b.ini)), "the day's own entry kept")
        check("12=01 花子さんの誕生日" in month_lines(b.ini), "a birthday brought in")
        r = b.run("--import-ics", feed, "--replace")
        check(r.stdout.decode().startswith("1 imported (1 replaced)"), "--replace: %r" % r.stdout)
        check("1=01 太郎さんの誕生日" in month_lines(b.ini), "replaced")
        r = b.run("--import-ics", timed)
        out = r.stdout.decode()
        check(r.returncode == 0 and out.startswith("1 imported") and "2 skipped" in out
              and "会議 (timed)" in out and "夏休み (several days)" in out, "timed and multi-day skipped: %r" % out)
        check("11=10 山の日" in month_lines(b.ini), "a one-day holiday brought in")

        before = open(b.ini, "rb").read()
        junk = os.path.join(root, "junk.ics")
        with open(junk, "wb") as f:
            f.write(b"\x00\x01not a calendar")
        for args, status in (([junk], 1), ([os.path.join(root, "missing.ics")], 1), ([root], 1), ([], 2)):
            r = b.run("--import-ics", *args)
            check(r.returncode == status and r.stderr.count(b"\n") == 1 and r.stdout == b"",
                  "refused %s: status %d, %r" % (args, r.returncode, r.stderr))
        check(open(b.ini, "rb").read() == before, "a refused import changes nothing")
        r = b.run("--export-ics", os.path.join(root, "no", "such", "dir.ics"))
        check(r.returncode == 1 and b"cannot write" in r.stderr, "export to a missing folder")
    finally:
        shutil.rmtree(root, ignore_errors=True)
    if failures:
        print("%d failed" % len(failures))
        sys.exit(1)
    print("ok")


main()
