#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Whole-process benchmark of Ondrel against the reference window.

Under a private Xvfb (it picks its own display) with openbox, for Ondrel
started beside a full-year ONDREL.INI, Ondrel started in an empty directory
(a first start), and the reference:
  - start-up: fork/exec to the first DamageNotify of the main window,
  - resident memory 10 s after the start (VmRSS, and RssAnon of it),
  - CPU time and wake-ups (context switches) over an idle minute,
  - CPU per resize over 50 resizes (xdotool windowsize) around 320 x 240 and
    again around 1920 x 1080, also against a reference whose fonts follow
    the window's size,
  - idle CPU at 1920 x 1080 and 3840 x 2160, beside the reference with
    fixed labels and with labels that follow the window,
  - idle CPU and wake-ups once more with no root pixmap on the display (the
    see-through background then has no picture to paint),
run by run in turn (A B C A B C ...), all on the same three cores. Prints
Ondrel's figures and their ratios to the reference's medians, and writes them
as JSON beside the binaries.

    python3 bench/run.py                 # builds build/bench (RelWithDebInfo) first
    python3 bench/run.py --quick         # short idle and fewer runs, to try it out
    python3 bench/run.py --baseline OLD  # and an earlier build, in turn, compared with this one
"""

import argparse
import datetime
import glob
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLK_TCK = os.sysconf("SC_CLK_TCK")
DAYS = [0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
COMMENT_BYTES = 250
FONT_NAME = "ＭＳ Ｐゴシック"

TARGETS = {  # ratio to the reference, at most
    "first_paint_ms": 1.0,
    "rss_kb": 1.15,
    "idle_cpu_ms": 1.0,
    "wakeups_per_s": 1.1,
    "resize_320_ms": 1.5,
    "resize_1920_ms": 1.5,
}
SCALED_TARGET = 1.0  # CPU per resize against the reference whose fonts follow the size
RESIZE_BASES = {"resize_320_ms": (320, 240, 1), "resize_1920_ms": (1920, 1080, -1)}
# Idle at screen-filling sizes, against the reference with fixed labels (the
# target) and with labels that follow the window.
BIG_IDLE = {"idle_1920_ms": (1920, 1080), "idle_3840_ms": (3840, 2160)}
BIG_IDLE_TARGET = 1.1
SCREEN = "4000x2300"  # room for a 3840 x 2160 window and its frame


def log(*args):
    print(*args, file=sys.stderr, flush=True)


# --- the profile -----------------------------------------------------------

def comment(month, day):
    unit = "会議の資料を作成して提出する予定、打ち合わせは午後三時から"
    text = f"{month}月{day}日"
    while len(text.encode("cp932")) < COMMENT_BYTES + 2:
        text += unit
    raw = text.encode("cp932")
    # Cut at a character boundary, then pad with single bytes to the length.
    cut, i = 0, 0
    while i < len(raw):
        step = 2 if (0x81 <= raw[i] <= 0x9F or 0xE0 <= raw[i] <= 0xFC) else 1
        if i + step > COMMENT_BYTES:
            break
        i += step
        cut = i
    return raw[:cut] + b"." * (COMMENT_BYTES - cut)


def full_year_profile(skip_month, skip_day):
    """Every day of the year with a 250-byte comment and the mark flag, but
    the one given: with nothing to tell that day, no message window opens at
    start and the main window's first paint is what the start-up measures.
    No holiday flags, so that no substitute-holiday note turns up either."""
    out = bytearray()
    out += (b"[Position & Size Seting]\r\nIniCheckFlag=1\r\nMinimized=0\r\nWinPosX=0\r\n"
            b"WinPosY=0\r\nWinPosW=320\r\nWinPosH=240\r\n")
    out += (b"[Option Seting]\r\nIniCheckFlag=1\r\nfontColor1=65280\r\nfontColor2=255\r\n"
            b"fontColor3=8388736\r\nfontColor4=32768\r\nfontName=")
    out += FONT_NAME.encode("cp932") + b"\r\nfontBold=0\r\nMessageBeep=0\r\nShowToday=0\r\n"
    for m in range(1, 13):
        out += f"[Month{m}]\r\n".encode()
        for d in range(1, DAYS[m] + 1):
            if (m, d) == (skip_month, skip_day):
                continue
            out += f"{d}=01 ".encode() + comment(m, d) + b"\r\n"
    return bytes(out)


# --- the display -----------------------------------------------------------

class Display:
    def __init__(self, size):
        self.name = None
        self.env = None
        self.procs = []
        self.logs = []
        self.size = size

    def _spawn(self, argv, name):
        logf = tempfile.TemporaryFile(prefix=f"bench-{name}-")
        self.logs.append(logf)
        p = subprocess.Popen(argv, env=self.env, stdin=subprocess.DEVNULL, stdout=logf,
                             stderr=subprocess.STDOUT)
        self.procs.append(p)
        return p

    def _wait_for(self, what, check, timeout=10.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if check():
                return
            time.sleep(0.05)
        raise RuntimeError(f"{what} did not come up on {self.name}")

    def _quiet(self, argv):
        return subprocess.run(argv, env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0

    def start(self):
        # Xvfb picks a free display and writes its number on the pipe.
        read_end, write_end = os.pipe()
        logf = tempfile.TemporaryFile(prefix="bench-xvfb-")
        self.logs.append(logf)
        self.procs.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{self.size}x24", "-noreset",
             "-nolisten", "tcp"], stdin=subprocess.DEVNULL, stdout=logf, stderr=subprocess.STDOUT,
            pass_fds=(write_end,)))
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        self._wait_for("Xvfb", lambda: self._quiet(["xdpyinfo"]))
        self._spawn(["openbox", "--sm-disable"], "openbox")
        self._wait_for("openbox", lambda: b"window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
            capture_output=True).stdout)
        self.set_root_picture()

    def set_root_picture(self):
        """A picture on the root, as a desktop has: the see-through background paints it."""
        self._quiet(["hsetroot", "-add", "#1d3f6e", "-add", "#7fa7d8", "-gradient", "30"])

    def remove_root_picture(self):
        """No root pixmap at all, as under a desktop that draws its own background window."""
        for prop in ("_XROOTPMAP_ID", "ESETROOT_PMAP_ID"):
            self._quiet(["xprop", "-root", "-remove", prop])

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        for f in self.logs:
            f.close()


# --- one program -----------------------------------------------------------

def read_proc(pid):
    """CPU in ms (utime+stime ticks, and the on-CPU nanoseconds of the live
    threads), context switches of the live threads, VmRSS in kB."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime, stime: fields 14 and 15
    run_ns = 0
    switches = 0
    for task in glob.glob(f"/proc/{pid}/task/*"):
        try:
            with open(f"{task}/schedstat") as f:
                run_ns += int(f.read().split()[0])
            with open(f"{task}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        switches += int(line.split()[1])
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that ended meanwhile
    rss = anon = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
            elif line.startswith("RssAnon:"):
                anon = int(line.split()[1])
    return {"stat_ms": ticks * 1000.0 / CLK_TCK, "cpu_ms": run_ns / 1e6,
            "switches": switches, "rss_kb": rss, "rss_anon_kb": anon}


class Variant:
    def __init__(self, name, title, program, workdir=None, profile=None, args=()):
        self.name, self.title, self.program = name, title, program
        self.workdir, self.profile, self.args = workdir, profile, list(args)

    def prepare(self):
        """A fresh start: the full-year file as written, or no file at all."""
        if not self.workdir:
            return
        ini = os.path.join(self.workdir, "ONDREL.INI")
        for stale in glob.glob(os.path.join(self.workdir, "ONDREL.INI*")):
            os.remove(stale)
        if self.profile is not None:
            with open(ini, "wb") as f:
                f.write(self.profile)
            # Written at an earlier close, as a user's file is: a file changed
            # a moment ago is read again at every read until its stamp settles.
            then = time.time() - 60
            os.utime(ini, (then, then))


class Run:
    """The program started through the first-paint helper."""

    def __init__(self, helper, variant, display, env):
        variant.prepare()
        self.errors = tempfile.TemporaryFile(mode="w+")
        self.started = time.monotonic()
        self.helper = subprocess.Popen(
            [helper, "--timeout", "30", variant.title, variant.program] + variant.args,
            env=env, cwd=variant.workdir or None, stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=self.errors, text=True)
        line = self.helper.stdout.readline().strip()
        if not line:
            self.helper.wait()
            self.errors.seek(0)
            raise RuntimeError(f"{variant.name}: no first paint (helper exit "
                               f"{self.helper.returncode}):\n{self.errors.read()[-2000:]}")
        self.info = dict(kv.split("=", 1) for kv in line.split())
        self.pid = int(self.info["pid"])
        self.window = self.info["window"]
        self.first_paint_ms = float(self.info["first_paint_ms"])
        self.display = display

    def sleep_until(self, seconds_after_start):
        left = self.started + seconds_after_start - time.monotonic()
        if left > 0:
            time.sleep(left)

    def stop(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            self.helper.wait(10)
        except subprocess.TimeoutExpired:
            os.kill(self.pid, signal.SIGKILL)
            self.helper.wait()
        self.errors.close()


def windowsize(run, env, w, h):
    subprocess.run(["xdotool", "windowsize", run.window, str(w), str(h)], env=env, check=True)


def resize_cpu(run, env, count, idle_rate_ms_per_s, base=(320, 240, 1)):
    """CPU per resize, less what the program spends idle meanwhile: steps of
    16 x 12 pixels away from the base size (growing from 320 x 240, shrinking
    from 1920 x 1080) and back, one at a time."""
    bw, bh, sign = base
    windowsize(run, env, bw, bh)
    time.sleep(1.0)
    sizes = []
    for i in range(count):
        step = i % 25 + 1 if (i // 25) % 2 == 0 else 25 - i % 25
        sizes.append((bw + sign * 16 * step, bh + sign * 12 * step))
    before = read_proc(run.pid)
    t0 = time.monotonic()
    for w, h in sizes:
        windowsize(run, env, w, h)
        time.sleep(0.1)  # one resize at a time: the layout of each is done before the next
    time.sleep(1.0)
    elapsed = time.monotonic() - t0
    after = read_proc(run.pid)
    spent = after["cpu_ms"] - before["cpu_ms"] - idle_rate_ms_per_s * elapsed
    return max(spent, 0.0) / count


def idle(run, seconds):
    """CPU (ms over the given seconds) and wake-ups a second while left alone."""
    a = read_proc(run.pid)
    t0 = time.monotonic()
    time.sleep(seconds)
    b = read_proc(run.pid)
    idle_s = time.monotonic() - t0
    return {"idle_cpu_ms": (b["cpu_ms"] - a["cpu_ms"]) * seconds / idle_s,
            "idle_stat_ms": (b["stat_ms"] - a["stat_ms"]) * seconds / idle_s,
            "wakeups_per_s": (b["switches"] - a["switches"]) / idle_s}


def measure(helper, variant, display, env, args):
    run = Run(helper, variant, display, env)
    try:
        run.sleep_until(10)
        mem = read_proc(run.pid)
        result = {
            "first_paint_ms": run.first_paint_ms,
            "windows_created": int(run.info["created"]),
            "windows_mapped": int(run.info["mapped"]),
            "rss_kb": mem["rss_kb"],
            "rss_anon_kb": mem["rss_anon_kb"],
        }
        result.update(idle(run, args.idle))
        rate = result["idle_cpu_ms"] / args.idle
        for key, base in RESIZE_BASES.items():
            result[key] = resize_cpu(run, env, args.resizes, rate, base)
        return result
    finally:
        run.stop()


def measure_resize(helper, variant, display, env, args):
    """CPU per resize alone, after a short idle for the baseline."""
    run = Run(helper, variant, display, env)
    try:
        run.sleep_until(3)
        rate = idle(run, 5)["idle_cpu_ms"] / 5
        return {key: resize_cpu(run, env, args.resizes, rate, base)
                for key, base in RESIZE_BASES.items()}
    finally:
        run.stop()


def measure_idle(helper, variant, display, env, args):
    """Idle alone (for the display without a root pixmap)."""
    run = Run(helper, variant, display, env)
    try:
        run.sleep_until(10)
        return idle(run, args.idle)
    finally:
        run.stop()


def measure_big_idle(helper, variant, display, env, args):
    """Idle CPU at each screen-filling size, one start for all of them."""
    run = Run(helper, variant, display, env)
    try:
        run.sleep_until(3)
        out = {}
        for key, (w, h) in BIG_IDLE.items():
            windowsize(run, env, w, h)
            time.sleep(2.0)  # the layout and the first paints at the size are done
            out[key] = idle(run, args.idle)["idle_cpu_ms"]
        return out
    finally:
        run.stop()


def start_only(helper, variant, display, env):
    run = Run(helper, variant, display, env)
    run.stop()
    return run.first_paint_ms, int(run.info["created"]), int(run.info["mapped"])


# --- build and report ------------------------------------------------------

def build(build_dir):
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja",
                    "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DONDREL_BUILD_BENCH=ON",
                    "-DONDREL_BUILD_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j6", "--target", "ondrel",
                    "ondrel_reference", "firstpaint", "bench_core"], check=True,
                   stdout=subprocess.DEVNULL)


def machine():
    model = "?"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        mem_kb = int(f.readline().split()[1])
    return {"nproc": os.cpu_count(), "cpu": model, "ram_gib": round(mem_kb / 2**20, 1)}


def med(values):
    return statistics.median(values) if values else float("nan")


def ratio_line(label, unit, mine, theirs, target=None):
    ratio = mine / theirs if theirs else float("inf")
    verdict = "" if target is None else ("  ok" if ratio <= target else f"  OVER {target}x")
    return f"  {label:34} {mine:9.1f} {unit:3} reference {theirs:9.1f}  ratio {ratio:5.2f}{verdict}", ratio


def report(results, starts, noroot, args):
    lines = []
    ref = results["reference"]
    scaled_runs = results.get("reference-scaled", [])
    keys = [("first_paint_ms", "start-up to first paint", "ms"),
            ("rss_kb", "resident memory at 10 s", "kB"),
            ("rss_anon_kb", "  of it anonymous (RssAnon)", "kB"),
            ("idle_cpu_ms", f"CPU over {args.idle:g} s idle", "ms"),
            ("wakeups_per_s", "wake-ups while idle", "/s"),
            ("resize_320_ms", "CPU per resize around 320x240", "ms"),
            ("resize_1920_ms", "CPU per resize around 1920x1080", "ms")]
    summary = {}
    for name in [n for n in ("ondrel-full", "ondrel-empty", "baseline-full") if n in results]:
        runs = results[name]
        lines.append(f"{name}:")
        summary[name] = {}
        for key, label, unit in keys:
            if key == "first_paint_ms":
                mine = med([s[0] for s in starts[name]])
                theirs = med([s[0] for s in starts["reference"]])
            else:
                mine = med([r[key] for r in runs])
                theirs = med([r[key] for r in ref])
            line, ratio = ratio_line(label, unit, mine, theirs, TARGETS.get(key))
            lines.append(line)
            summary[name][key] = {"ondrel": mine, "reference": theirs, "ratio": ratio}
            if key.startswith("resize_") and scaled_runs:
                scaled = med([r[key] for r in scaled_runs])
                line, ratio = ratio_line("  against fonts that follow the size", "ms", mine, scaled,
                                         SCALED_TARGET)
                lines.append(line)
                summary[name][key]["reference_scaled"] = scaled
                summary[name][key]["ratio_scaled"] = ratio
        created = max(s[1] for s in starts[name])
        mapped = max(s[2] for s in starts[name])
        ref_created = max(s[1] for s in starts["reference"])
        ref_mapped = max(s[2] for s in starts["reference"])
        lines.append(f"  top-level windows created/mapped before the first paint: {created}/{mapped} "
                     f"(reference {ref_created}/{ref_mapped})")
    if "baseline-full" in results:
        lines.append("ondrel-full against baseline-full (this build / the baseline):")
        summary["against-baseline"] = {}
        for key, label, unit in keys:
            if key == "first_paint_ms":
                mine = [s[0] for s in starts["ondrel-full"]]
                theirs = [s[0] for s in starts["baseline-full"]]
            else:
                mine = [r[key] for r in results["ondrel-full"]]
                theirs = [r[key] for r in results["baseline-full"]]
            ratio = med(mine) / med(theirs) if med(theirs) else float("inf")
            lines.append(f"  {label:34} {med(mine):9.1f} {unit:3} "
                         f"[{min(mine):.1f}-{max(mine):.1f}]  baseline {med(theirs):9.1f} "
                         f"[{min(theirs):.1f}-{max(theirs):.1f}]  ratio {ratio:5.2f}")
            summary["against-baseline"][key] = {"ondrel": mine, "baseline": theirs, "ratio": ratio}
    big = results.get("big-idle", {})
    if big:
        lines.append(f"idle at screen-filling sizes (ondrel-full, CPU over {args.idle:g} s):")
        summary["big-idle"] = {}
        for key, (w, h) in BIG_IDLE.items():
            mine = med([r[key] for r in big["ondrel-full"]])
            fixed = med([r[key] for r in big["reference"]])
            following = med([r[key] for r in big["reference-scaled"]])
            line, ratio = ratio_line(f"idle CPU at {w}x{h}", "ms", mine, fixed, BIG_IDLE_TARGET)
            lines.append(line)
            line, ratio_f = ratio_line("  against labels that follow the size", "ms", mine, following)
            lines.append(line)
            summary["big-idle"][key] = {"ondrel": mine, "reference": fixed, "ratio": ratio,
                                        "reference_scaled": following, "ratio_scaled": ratio_f,
                                        "ondrel_runs": [r[key] for r in big["ondrel-full"]]}
    if noroot:
        lines.append("no root pixmap (ondrel-full):")
        summary["no-root-pixmap"] = {}
        for key, label, unit in keys[3:5]:
            mine = med([r[key] for r in noroot["ondrel-full"]])
            theirs = med([r[key] for r in noroot["reference"]])
            line, ratio = ratio_line(label, unit, mine, theirs, TARGETS.get(key))
            lines.append(line)
            summary["no-root-pixmap"][key] = {"ondrel": mine, "reference": theirs, "ratio": ratio}
    return "\n".join(lines), summary


def pin(cores_arg):
    """Runs everything started from here on the given cores ("all": no pinning)."""
    if cores_arg == "all":
        return sorted(os.sched_getaffinity(0))
    if cores_arg:
        cores = set()
        for part in cores_arg.split(","):
            lo, _, hi = part.partition("-")
            cores.update(range(int(lo), int(hi or lo) + 1))
    else:
        cores = set(sorted(os.sched_getaffinity(0))[-3:])
    os.sched_setaffinity(0, cores)
    return sorted(cores)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build", "bench"))
    ap.add_argument("--no-build", action="store_true", help="use the binaries as they are")
    ap.add_argument("--cpus", default="", help="cores to run on, e.g. 4-6 (default: the last three; all: any)")
    ap.add_argument("--rounds", type=int, default=3, help="runs of each program for memory, idle and resize")
    ap.add_argument("--startups", type=int, default=30, help="start-ups of each program")
    ap.add_argument("--idle", type=float, default=60.0, help="seconds of idle measured")
    ap.add_argument("--resizes", type=int, default=50)
    ap.add_argument("--noroot-rounds", type=int, default=1,
                    help="idle runs of each without a root pixmap (0: leave out)")
    ap.add_argument("--quick", action="store_true", help="1 round, 5 start-ups, 10 s idle")
    ap.add_argument("--baseline", metavar="PROGRAM",
                    help="an earlier build of ondrel, run in turn with the others beside the full-year "
                         "file, and compared with this build")
    args = ap.parse_args()
    if args.quick:
        args.rounds, args.startups, args.idle = 1, 5, 10.0
    args.build_dir = os.path.abspath(args.build_dir)

    if not args.no_build:
        log("building in", args.build_dir)
        build(args.build_dir)
    cores = pin(args.cpus)
    log("running on cores", ",".join(map(str, cores)))
    ondrel = os.path.join(args.build_dir, "app", "ondrel")
    reference = os.path.join(args.build_dir, "bench", "ondrel_reference")
    helper = os.path.join(args.build_dir, "bench", "firstpaint")

    work = tempfile.mkdtemp(prefix="ondrel-bench-")
    display = Display(SCREEN)
    try:
        # The profile lives beside the executable: each Ondrel gets a copy of its own.
        full_dir = os.path.join(work, "full")
        empty_dir = os.path.join(work, "empty")
        baseline_dir = os.path.join(work, "baseline")
        for d in (full_dir, empty_dir):
            os.makedirs(d)
            shutil.copy2(ondrel, os.path.join(d, "ondrel"))
        if args.baseline:
            os.makedirs(baseline_dir)
            shutil.copy2(args.baseline, os.path.join(baseline_dir, "ondrel"))
        today = datetime.date.today()
        profile = full_year_profile(today.month, today.day)
        variants = [
            Variant("ondrel-full", "Ondrel", os.path.join(full_dir, "ondrel"), full_dir, profile),
            Variant("reference", "Ondrel reference", reference),
            Variant("ondrel-empty", "Ondrel", os.path.join(empty_dir, "ondrel"), empty_dir, None),
        ]
        if args.baseline:
            variants.append(Variant("baseline-full", "Ondrel", os.path.join(baseline_dir, "ondrel"),
                                    baseline_dir, profile))
        # Only for the resize figure: the reference whose fonts follow the window.
        scaled = Variant("reference-scaled", "Ondrel reference", reference, args=["--scale-fonts"])
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        display.start()
        env = dict(display.env, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_RUNTIME_DIR=runtime)
        env.pop("QT_QPA_PLATFORM", None)

        log("warming up (font caches, page cache)")
        for v in variants:
            start_only(helper, v, display, env)

        starts = {v.name: [] for v in variants}
        log(f"{args.startups} start-ups of each, in turn")
        for _ in range(args.startups):
            for v in variants:
                starts[v.name].append(start_only(helper, v, display, env))
                time.sleep(0.3)

        results = {v.name: [] for v in variants}
        for r in range(args.rounds):
            for v in variants:
                log(f"round {r + 1}/{args.rounds}: {v.name} (10 s, {args.idle:g} s idle, "
                    f"{args.resizes} resizes)")
                results[v.name].append(measure(helper, v, display, env, args))
            log(f"round {r + 1}/{args.rounds}: {scaled.name} ({args.resizes} resizes)")
            results.setdefault(scaled.name, []).append(measure_resize(helper, scaled, display, env, args))
            for v in [v for v in variants if v.name in ("ondrel-full", "reference")] + [scaled]:
                log(f"round {r + 1}/{args.rounds}: {v.name} idle at "
                    + ", ".join(f"{w}x{h}" for w, h in BIG_IDLE.values()))
                results.setdefault("big-idle", {}).setdefault(v.name, []).append(
                    measure_big_idle(helper, v, display, env, args))

        noroot = {}
        if args.noroot_rounds > 0:
            display.remove_root_picture()
            for r in range(args.noroot_rounds):
                for v in [v for v in variants if v.name in ("ondrel-full", "reference")]:
                    log(f"no root pixmap {r + 1}/{args.noroot_rounds}: {v.name} ({args.idle:g} s idle)")
                    noroot.setdefault(v.name, []).append(measure_idle(helper, v, display, env, args))
            display.set_root_picture()

        text, summary = report(results, starts, noroot, args)
        print(text)
        out = os.path.join(args.build_dir, "bench-results.json")
        with open(out, "w") as f:
            json.dump({"machine": machine(), "cores": cores, "args": vars(args), "summary": summary,
                       "runs": results, "noroot": noroot, "startups": starts}, f, indent=1)
        m = machine()
        print(f"machine: {m['nproc']} cores ({len(cores)} used), {m['cpu']}, {m['ram_gib']} GiB RAM; "
              f"every figure a median; raw runs in {out}")
    finally:
        display.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
