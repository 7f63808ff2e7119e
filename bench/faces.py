#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Screenshots of two builds of Ondrel, compared pixel by pixel.

A change made for speed must leave every pixel where it was. This starts
each program in turn under a private Xvfb (it picks its own display) with
openbox and a wallpaper of random pixels, beside the benchmark's full-year
ONDREL.INI (every day marked, a long comment on each), with a frozen clock
(libfaketime), and takes screenshots of the window's client area at a series
of sizes: straight to a size, and again after a sweep of resizes through
many others, so that what a cache kept from earlier sizes is compared too.
The whole series runs at a screen scale of 1 and of 2 (QT_SCALE_FACTOR).

The clock ticks on (only the wall clock is frozen), so today's number
blinks: each size is shot a few times, until both faces of the blink are
seen, and every picture of the second program must equal one picture of
the first at that size.

    python3 bench/faces.py BASELINE_PROGRAM PROGRAM [--out DIR] [--keep]

Prints one line per size and scale and exits non-zero when any differs;
differing pictures and their difference images are left in DIR.
"""

import argparse
import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))
sys.path.insert(0, HERE)
import harness  # noqa: E402
from run import full_year_profile  # noqa: E402

FROZEN = datetime.datetime(2026, 5, 4, 10, 0, 0)
FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
SHOTS = 3           # pictures per size: the blink alternates every second
SHOT_GAP_S = 0.45
MAX_SHOTS = 8       # when the two faces of the blink are slow to show
SETTLE_S = 0.8      # after a resize, before the first picture
# Client sizes (logical pixels) shot straight away, then after the sweep.
SIZES = [(320, 240), (640, 480), (1920, 1080), (333, 251), (1000, 700)]
SWEEP = [(320 + 16 * i, 240 + 12 * i) for i in range(1, 26)] + \
        [(1920 - 16 * i, 1080 - 12 * i) for i in range(1, 26)]


def noise_png(path, w, h, seed):
    import random
    import struct
    import zlib
    data = random.Random(seed).randbytes(w * h * 3)
    raw = b"".join(b"\0" + data[y * w * 3:(y + 1) * w * 3] for y in range(h))

    def chunk(kind, body):
        c = struct.pack(">I", len(body)) + kind + body
        return c + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))


def client_shot(t, wid, path):
    """The client area alone, from a picture of the root (what is on screen)."""
    g = t.geometry(wid)
    full = path + ".root.png"
    t.run("import", "-window", "root", full, timeout=60)
    t.run("convert", full, "-crop", "%dx%d+%d+%d" % (g.w, g.h, g.x, g.y), "+repage", path)
    os.remove(full)
    return path


def pixel_signature(path):
    """A hash of the pixels alone (the file holds dates as well)."""
    return subprocess.run(["identify", "-format", "%#", path], capture_output=True, text=True,
                          check=True).stdout.strip()


def shoot(program, scale, out, label):
    """Pictures of program's window at every size: {size label: [paths]}."""
    harness.SCREEN_W, harness.SCREEN_H = (2000, 1200) if scale == 1 else (4000, 2400)
    shots = {}
    with harness.Session(program, out, "%s-x%d" % (label, scale)) as t:
        wall = os.path.join(t.dir, "wall.png")
        noise_png(wall, 509, 383, 7)  # a tile of odd size: no two places alike
        t.run("hsetroot", "-tile", wall)
        t.write_ini(full_year_profile(FROZEN.month, FROZEN.day))  # no message at start
        env = {"LD_PRELOAD": FAKETIME_LIB, "FAKETIME": FROZEN.strftime("%Y-%m-%d %H:%M:%S"),
               "FAKETIME_DONT_FAKE_MONOTONIC": "1", "QT_SCALE_FACTOR": str(scale)}
        t.launch(env=env)
        wid = t.wait_window()
        time.sleep(1.5)

        def at(w, h, name):
            t.resize(wid, w * scale, h * scale)
            time.sleep(SETTLE_S)
            # Until both faces of the blink are seen: a picture of a large
            # screen takes long enough that shots a whole period apart can
            # all catch the same one.
            paths, seen = [], set()
            while len(paths) < SHOTS or (len(seen) < 2 and len(paths) < MAX_SHOTS):
                path = client_shot(t, wid, os.path.join(t.results, "%s-%d.png" % (name, len(paths))))
                paths.append(path)
                seen.add(pixel_signature(path))
                time.sleep(SHOT_GAP_S)
            shots[name] = paths

        for w, h in SIZES:
            at(w, h, "%dx%d" % (w, h))
        for w, h in SWEEP:
            t.resize(wid, w * scale, h * scale)
            time.sleep(0.05)
        for w, h in SIZES:
            at(w, h, "%dx%d-after-sweep" % (w, h))
        t.close(wid)
        t.wait_exit(10)
    return shots


def differing_pixels(a, b, diff):
    res = subprocess.run(["compare", "-metric", "AE", a, b, diff], capture_output=True, text=True)
    try:
        return int(float(res.stderr.split()[0]))
    except (ValueError, IndexError):
        return -1  # sizes differ


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("baseline")
    ap.add_argument("program")
    ap.add_argument("--out", default=None, help="where the pictures go (default: a temporary folder)")
    ap.add_argument("--scales", default="1,2")
    ap.add_argument("--keep", action="store_true", help="keep the pictures that match too")
    args = ap.parse_args()
    out = args.out or tempfile.mkdtemp(prefix="ondrel-faces-")
    os.makedirs(out, exist_ok=True)
    failures = 0
    for scale in (int(s) for s in args.scales.split(",")):
        before = shoot(args.baseline, scale, out, "baseline")
        after = shoot(args.program, scale, out, "program")
        for name, paths in before.items():
            worst = 0
            for i, p in enumerate(after[name]):
                best = min(differing_pixels(b, p, p + ".diff-%d.png" % j) % (1 << 62)
                           for j, b in enumerate(paths))
                worst = max(worst, best)
            failures += worst != 0
            print(f"x{scale} {name:24} {'same' if worst == 0 else f'{worst} pixels differ'}",
                  flush=True)
    if not args.keep and failures == 0:
        shutil.rmtree(out, ignore_errors=True)
    else:
        print("pictures in", out)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
