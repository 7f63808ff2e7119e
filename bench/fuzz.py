#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Executions per CPU second of each fuzz target, as scripts/test.sh builds
and runs them (clang, AddressSanitizer and UndefinedBehaviorSanitizer, leak
checks on, -timeout=10, the committed corpus), against the target of 5,000.

Each target runs a fixed number of inputs from a fixed seed, the corpus
replay included, into a scratch directory (the committed corpus stays as it
is); its CPU time is user plus system time of the process. The load average
is printed beside, as the figures depend on what else the machine runs.

    python3 bench/fuzz.py                  # builds build/fuzz first
    python3 bench/fuzz.py --runs 20000     # shorter
    python3 bench/fuzz.py --build OLD      # the targets of another fuzz build
"""

import argparse
import os
import resource
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TARGETS = ["fuzz_ini", "fuzz_schedule", "fuzz_feed", "fuzz_import"]
TARGET_RATE = 5000  # executions per CPU second, each


def build(directory):
    subprocess.run(["cmake", "-S", os.path.join(ROOT, "tests", "fuzz"), "-B", directory, "-G", "Ninja",
                    "-DCMAKE_CXX_COMPILER=clang++"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", directory, "-j", str(min(6, os.cpu_count() or 1))], check=True,
                   stdout=subprocess.DEVNULL)


def rate(binary, corpus, runs, seed):
    """Runs per CPU second of one target, and whether it ended cleanly."""
    with tempfile.TemporaryDirectory() as scratch:
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1", UBSAN_OPTIONS="halt_on_error=1")
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        done = subprocess.run([binary, f"-seed={seed}", f"-runs={runs}", "-timeout=10", scratch, corpus],
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return runs / cpu if cpu > 0 else 0.0, done.returncode == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", help="a fuzz build directory to use as it is")
    parser.add_argument("--runs", type=int, default=60000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("targets", nargs="*", default=TARGETS)
    args = parser.parse_args()

    directory = args.build
    if not directory:
        directory = os.path.join(ROOT, "build", "fuzz")
        build(directory)
    failed = False
    for t in args.targets:
        per_s, clean = rate(os.path.join(directory, t), os.path.join(ROOT, "tests", "fuzz", "corpus", t),
                            args.runs, args.seed)
        load = os.getloadavg()[0]
        mark = "" if per_s >= TARGET_RATE else f"  below {TARGET_RATE}"
        print(f"{t:14} {per_s:8.0f} runs per CPU second  (load {load:.1f}){mark}"
              + ("" if clean else "  FAILED"))
        failed = failed or not clean
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
