# SPDX-License-Identifier: MIT
"""Small helpers shared by the packaging checks: running tools, counting
checks, reading PNG pixels and desktop entries. Standard library only;
ImageMagick's convert decodes the PNGs."""

import configparser
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import checks  # noqa: E402


class Checks(checks.Checks):
    """Counts checks; finish() ends the script with their verdict."""

    def finish(self):
        print("%d passed, %d failed" % (self.passed, self.failed))
        sys.exit(1 if self.failed or not self.passed else 0)


def run(argv, env=None, cwd=None, timeout=300):
    """Runs a tool; returns (exit code, stdout, stderr) as text."""
    res = subprocess.run(argv, env=env, cwd=cwd, capture_output=True, timeout=timeout)
    return (res.returncode, res.stdout.decode("utf-8", "replace"),
            res.stderr.decode("utf-8", "replace"))


def need(*tools):
    """Ends the script as skipped (exit 77) when a tool is missing."""
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        print("skipped: missing %s (scripts/setup.sh installs them)" % ", ".join(missing))
        sys.exit(77)


def png_rgba(path):
    """(width, height, RGBA bytes) of a picture file."""
    code, out, err = run(["identify", "-format", "%w %h", path])
    if code != 0:
        raise RuntimeError("identify %s: %s" % (path, err.strip()))
    w, h = (int(v) for v in out.split())
    data = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], check=True,
                          capture_output=True, timeout=60).stdout
    if len(data) != w * h * 4:
        raise RuntimeError("convert gave %d bytes for %dx%d" % (len(data), w, h))
    return w, h, data


def desktop_entry(path):
    """The [Desktop Entry] group of a desktop file as a dict (keys as written)."""
    parser = configparser.RawConfigParser(interpolation=None, strict=True)
    parser.optionxform = str
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    return dict(parser["Desktop Entry"])


def tree(root):
    """Every file and link under root, as paths relative to it."""
    found = set()
    for dirpath, _, files in os.walk(root):
        for name in files:
            found.add(os.path.relpath(os.path.join(dirpath, name), root))
    return found


class VirtualDisplay:
    """An Xvfb on a display number it picks itself (-displayfd), so runs
    beside other X servers never collide. Use as a context manager."""

    def __init__(self):
        self.proc = None
        self.display = None

    def __enter__(self):
        import select
        read_end, write_end = os.pipe()
        try:
            self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24",
                                          "-nolisten", "tcp", "-noreset"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                         pass_fds=(write_end,))
            os.close(write_end)
            write_end = None
            number = b""
            # Xvfb writes the number once it listens; a loaded machine may take a while.
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([read_end], [], [], 30)
                chunk = os.read(read_end, 16) if ready else b""
                if not chunk:
                    self.__exit__()
                    raise RuntimeError("Xvfb did not report a display")
                number += chunk
            self.display = ":%d" % int(number)
            return self
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)

    def __exit__(self, *exc):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        return False
