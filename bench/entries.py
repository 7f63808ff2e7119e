#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Times the entries' export, import and sync as whole processes, without a
display: a full year (366 entries with 250-byte comments) against a local
Radicale started here with a sign-in, the password in gnome-keyring's
Secret Service on a private bus.

  /usr/bin/python3 bench/entries.py PROGRAM [RUNS]

Prints the first sync (366 PUTs), a sync in step, a second profile's first
sync (366 brought in), and the minimum and median of RUNS exports and of
RUNS imports into a fresh profile."""

import calendar
import os
import secrets
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import caldav  # noqa: E402
import davfixture  # noqa: E402

PROGRAM = os.path.abspath(sys.argv[1])
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
USER, PASSWORD = "bench", secrets.token_urlsafe(12)  # made per run, never stored


def main():
    radicale = davfixture.Radicale({USER: PASSWORD}).start()
    secrets = davfixture.SecretService().start()
    root = tempfile.mkdtemp(prefix="ondrel-bench-entries-")
    try:
        client = caldav.DAVClient(radicale.url(""), username=USER, password=PASSWORD)
        client.principal().make_calendar(name="entries", cal_id="entries")
        url = radicale.url(USER + "/entries/")

        def machine(name):
            d = os.path.join(root, name)
            os.makedirs(d)
            shutil.copy2(PROGRAM, os.path.join(d, "ondrel"))
            env = dict(os.environ, **secrets.env)
            env.pop("DISPLAY", None)
            env["XDG_STATE_HOME"] = os.path.join(d, "state")
            return d, env

        def run(m, *args, stdin=None):
            d, env = m
            start = time.perf_counter()
            r = subprocess.run([os.path.join(d, "ondrel"), *args], input=stdin, capture_output=True, env=env)
            if r.returncode != 0:
                raise RuntimeError("%s: %s" % (args, r.stderr.decode()))
            return time.perf_counter() - start

        a = machine("a")
        lines = []
        for month in range(1, 13):
            lines.append("[Month%d]" % month)
            for day in range(1, (29 if month == 2 else calendar.monthrange(2001, month)[1]) + 1):
                lines.append("%d=11 予定%02d%02d%s" % (day, month, day, "あ" * 120))
        with open(os.path.join(a[0], "ONDREL.INI"), "wb") as f:
            f.write(("\r\n".join(lines) + "\r\n").encode("cp932"))
        run(a, "--sync-setup", url, "--user", USER, stdin=PASSWORD.encode() + b"\n")
        print("first sync, 366 sent:            %6.2f s" % run(a, "--sync"))
        print("sync in step:                    %6.2f s" % run(a, "--sync"))
        b = machine("b")
        run(b, "--sync-setup", url, "--user", USER, stdin=PASSWORD.encode() + b"\n")
        print("second profile, 366 brought in:  %6.2f s" % run(b, "--sync"))
        ics = os.path.join(root, "year.ics")
        exports = sorted(run(a, "--export-ics", ics) for _ in range(RUNS))
        imports = sorted(run(machine("import%d" % i), "--import-ics", ics) for i in range(RUNS))
        print("export of the year:  min %.1f ms, median %.1f ms (%d bytes)"
              % (exports[0] * 1e3, exports[RUNS // 2] * 1e3, os.path.getsize(ics)))
        print("import of the year:  min %.1f ms, median %.1f ms" % (imports[0] * 1e3, imports[RUNS // 2] * 1e3))
    finally:
        radicale.close()
        secrets.close()
        shutil.rmtree(root, ignore_errors=True)


main()
