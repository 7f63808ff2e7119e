#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The cost of the user's calendars: Ondrel with three cached calendars
(10,000 events, 500 of them recurring, served by a local HTTP server that
answers the conditional requests) against the same Ondrel and profile with
none, under a private Xvfb (it picks a free display) with openbox.

Figures and their targets: first paint (at most 1.05 x without calendars),
the CPU of one page change (at most 2 ms more), CPU and wake-ups over an idle
stretch (unchanged), resident memory (the growth at most 2 x the cached
files), and `ondrel --events` over a year of that data (under 0.5 s).

  python3 bench/calendars.py [--build-dir build/bench] [--no-build] [--quick]
"""
import argparse
import datetime
import http.server
import os
import random
import shutil
import socketserver
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run as benchrun  # noqa: E402  (the display, the helper and /proc reading)

EVENTS = (4000, 3500, 2500)
RECURRING = (200, 200, 100)
WORDS = ["会議", "打ち合わせ", "歯医者", "誕生日", "出張", "ランチ", "締め切り", "練習", "面談", "発表会", "買い物", "旅行"]


def feed(n, recurring, seed):
    rnd = random.Random(seed)
    today = datetime.date.today()
    lines = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//ondrel bench//EN",
             "BEGIN:VTIMEZONE", "TZID:Asia/Tokyo", "BEGIN:STANDARD", "DTSTART:19700101T000000",
             "TZOFFSETFROM:+0900", "TZOFFSETTO:+0900", "TZNAME:JST", "END:STANDARD", "END:VTIMEZONE"]
    rules = ["FREQ=WEEKLY;BYDAY=MO,WE", "FREQ=MONTHLY;BYDAY=-1FR", "FREQ=DAILY;COUNT=30",
             "FREQ=YEARLY", "FREQ=WEEKLY;INTERVAL=2;UNTIL=20301231T000000Z", "FREQ=MONTHLY;BYMONTHDAY=15"]
    for i in range(n):
        day = today + datetime.timedelta(days=rnd.randint(-400, 400))
        summary = f"{rnd.choice(WORDS)}{rnd.choice(WORDS)} {i}"
        lines += ["BEGIN:VEVENT", f"UID:bench-{seed}-{i}@ondrel", "DTSTAMP:20250101T000000Z",
                  f"SUMMARY:{summary}"]
        if rnd.random() < 0.2:
            lines += [f"DTSTART;VALUE=DATE:{day:%Y%m%d}",
                      f"DTEND;VALUE=DATE:{day + datetime.timedelta(days=rnd.randint(1, 3)):%Y%m%d}"]
        else:
            h = rnd.randint(7, 21)
            lines += [f"DTSTART;TZID=Asia/Tokyo:{day:%Y%m%d}T{h:02d}{rnd.choice((0, 15, 30)):02d}00",
                      f"DURATION:PT{rnd.choice((30, 60, 90, 120))}M"]
        if i < recurring:
            lines.append("RRULE:" + rules[i % len(rules)])
        if rnd.random() < 0.05:
            lines += ["BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:x", "TRIGGER:-PT10M", "END:VALARM"]
        lines.append("END:VEVENT")
    lines.append("END:VCALENDAR")
    return ("\r\n".join(lines) + "\r\n").encode()


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *a):
        pass


def serve(directory):
    handler = lambda *a, **k: Quiet(*a, directory=directory, **k)  # noqa: E731
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def cpu_of(pid):
    """CPU (utime + stime, which keeps the time of threads that ended), context switches, VmRSS."""
    p = benchrun.read_proc(pid)
    return p["stat_ms"], p["switches"], p["rss_kb"]


def page_changes(r, env, count):
    """CPU of count page changes (Page Down), sent to the focused window: from
    the clock ticks of utime + stime (which keep the time of threads that
    ended, but count in 10 ms steps) and from the live threads' nanoseconds."""
    subprocess.run(["xdotool", "windowactivate", "--sync", r.window], env=env, check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    before = benchrun.read_proc(r.pid)
    for _ in range(count):
        subprocess.run(["xdotool", "key", "--window", r.window, "Next"], env=env, check=False)
        time.sleep(0.15)
    time.sleep(1.0)
    after = benchrun.read_proc(r.pid)
    return (after["stat_ms"] - before["stat_ms"]) / count, (after["cpu_ms"] - before["cpu_ms"]) / count


def measure(helper, variant, display, env, idle_s, pages):
    r = benchrun.Run(helper, variant, display, env)
    try:
        r.sleep_until(10)
        _, _, rss = cpu_of(r.pid)
        anon = benchrun.read_proc(r.pid)["rss_anon_kb"]
        c0, s0, _ = cpu_of(r.pid)
        time.sleep(idle_s)
        c1, s1, _ = cpu_of(r.pid)
        page, page_ns = page_changes(r, env, pages)
        return {"first_paint_ms": r.first_paint_ms, "rss_kb": rss, "rss_anon_kb": anon, "idle_cpu_ms": c1 - c0,
                "idle_switches": s1 - s0, "page_cpu_ms": page, "page_run_ms": page_ns}
    finally:
        r.stop()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build-dir", default=os.path.join(benchrun.ROOT, "build", "bench"))
    ap.add_argument("--no-build", action="store_true")
    ap.add_argument("--startups", type=int, default=20)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--idle", type=float, default=30.0)
    ap.add_argument("--pages", type=int, default=24)
    ap.add_argument("--quick", action="store_true", help="5 start-ups, 1 round, 10 s idle")
    args = ap.parse_args()
    if args.quick:
        args.startups, args.rounds, args.idle = 5, 1, 10.0
    build_dir = os.path.abspath(args.build_dir)
    if not args.no_build:
        benchrun.log("building in", build_dir)
        benchrun.build(build_dir)
    ondrel = os.path.join(build_dir, "app", "ondrel")
    helper = os.path.join(build_dir, "bench", "firstpaint")

    work = tempfile.mkdtemp(prefix="ondrel-bench-calendars-")
    display = benchrun.Display(benchrun.SCREEN)
    server = None
    try:
        feeds = os.path.join(work, "feeds")
        os.makedirs(feeds)
        for i, (n, rec) in enumerate(zip(EVENTS, RECURRING)):
            with open(os.path.join(feeds, f"cal{i + 1}.ics"), "wb") as f:
                f.write(feed(n, rec, i + 1))
        server = serve(feeds)
        port = server.server_address[1]
        today = datetime.date.today()
        profile = benchrun.full_year_profile(today.month, today.day)
        dirs = {}
        for name in ("with", "without"):
            dirs[name] = os.path.join(work, name)
            os.makedirs(dirs[name])
            shutil.copy2(ondrel, os.path.join(dirs[name], "ondrel"))
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_RUNTIME_DIR=runtime,
                   XDG_CACHE_HOME=os.path.join(work, "cache"))
        env.pop("DISPLAY", None)
        env.pop("QT_QPA_PLATFORM", None)

        # The calendars are added once, as a user would; that fills the cache.
        with_dir = dirs["with"]
        with open(os.path.join(with_dir, "ONDREL.INI"), "wb") as f:
            f.write(profile)
        for i in range(3):
            subprocess.run([os.path.join(with_dir, "ondrel"), "--add-calendar",
                            f"http://127.0.0.1:{port}/cal{i + 1}.ics", "--name", f"カレンダー{i + 1}"],
                           env=env, check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(with_dir, "ONDREL.INI"), "rb") as f:
            profile_with = f.read()
        cache = os.path.join(work, "cache", "ondrel")
        cache_bytes = sum(os.path.getsize(os.path.join(cache, n)) for n in os.listdir(cache))
        feed_bytes = sum(os.path.getsize(os.path.join(feeds, n)) for n in os.listdir(feeds))

        benchrun.log("ondrel --events over a year, 10 runs")
        times = []
        year_from, year_to = f"{today.year}-01-01", f"{today.year}-12-31"
        for _ in range(10):
            t0 = time.monotonic()
            out = subprocess.run([os.path.join(with_dir, "ondrel"), "--events", year_from, year_to], env=env,
                                 check=True, capture_output=True)
            times.append(time.monotonic() - t0)
        lines = out.stdout.count(b"\n")

        variants = [benchrun.Variant("with", "Ondrel", os.path.join(with_dir, "ondrel"), with_dir, profile_with),
                    benchrun.Variant("without", "Ondrel", os.path.join(dirs["without"], "ondrel"), dirs["without"],
                                     profile)]
        display.start()
        wenv = dict(env, DISPLAY=display.name)
        for v in variants:
            benchrun.start_only(helper, v, display, wenv)
        starts = {v.name: [] for v in variants}
        benchrun.log(f"{args.startups} start-ups of each, in turn")
        for _ in range(args.startups):
            for v in variants:
                starts[v.name].append(benchrun.start_only(helper, v, display, wenv)[0])
                time.sleep(0.3)
        results = {v.name: [] for v in variants}
        for r in range(args.rounds):
            for v in variants:
                benchrun.log(f"round {r + 1}/{args.rounds}: {v.name}")
                results[v.name].append(measure(helper, v, display, wenv, args.idle, args.pages))

        med = benchrun.med
        def m(name, key):
            return med([x[key] for x in results[name]])
        fp_w, fp_o = med(starts["with"]), med(starts["without"])
        rss_growth_kb = m("with", "rss_kb") - m("without", "rss_kb")
        print()
        print(f"three calendars: {sum(EVENTS)} events ({sum(RECURRING)} recurring), feeds {feed_bytes / 1e6:.2f} MB, "
              f"cache {cache_bytes / 1e6:.2f} MB")
        print(f"  first paint            {fp_w:8.1f} ms   none {fp_o:8.1f} ms   ratio {fp_w / fp_o:5.3f}   target <= 1.05")
        print(f"  CPU per page change    {m('with', 'page_cpu_ms'):8.2f} ms   none {m('without', 'page_cpu_ms'):8.2f} ms"
              f"   more {m('with', 'page_cpu_ms') - m('without', 'page_cpu_ms'):5.2f} ms   target <= 2 ms more")
        print(f"    by the threads' ns   {m('with', 'page_run_ms'):8.2f} ms   none {m('without', 'page_run_ms'):8.2f} ms"
              f"   more {m('with', 'page_run_ms') - m('without', 'page_run_ms'):5.2f} ms")
        print(f"  idle CPU ({args.idle:g} s)        {m('with', 'idle_cpu_ms'):8.1f} ms   none {m('without', 'idle_cpu_ms'):8.1f} ms"
              f"   target unchanged")
        print(f"  idle wake-ups          {m('with', 'idle_switches'):8.0f}      none {m('without', 'idle_switches'):8.0f}"
              f"      target unchanged")
        print(f"  resident memory        {m('with', 'rss_kb') / 1024:8.1f} MiB  none {m('without', 'rss_kb') / 1024:8.1f} MiB"
              f"  growth {rss_growth_kb * 1024 / cache_bytes:4.2f} x the cache   target <= 2 x")
        anon_growth_kb = m("with", "rss_anon_kb") - m("without", "rss_anon_kb")
        print(f"    of it anonymous      {m('with', 'rss_anon_kb') / 1024:8.1f} MiB  none {m('without', 'rss_anon_kb') / 1024:8.1f} MiB"
              f"  growth {anon_growth_kb * 1024 / cache_bytes:4.2f} x the cache   (the rest is mapped from files:"
              f" libraries' code, fonts)")
        print(f"  --events over a year   {med(times) * 1000:8.1f} ms   ({lines} lines; target < 500 ms)")
    finally:
        display.stop()
        if server:
            server.shutdown()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
