# SPDX-License-Identifier: MIT
"""Drives the real ondrel binary under a virtual X display, as a user would.

Python 3 with python-xlib (Debian's python3-xlib) for the X requests that
no tool makes. External tools: Xvfb, openbox, xdotool, xwininfo, xprop,
ImageMagick's import and convert (faketime's library for tests that move
the clock).

A test script looks like this:

    import os, sys
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import harness

    def first_start(t):                      # t: harness.Session
        t.launch()                           # program in a fresh directory
        wid = t.wait_window()                # the main window, "Ondrel"
        t.check(t.frame_geometry(wid).size == (320, 240), "window is 320x240")
        t.screenshot("first")                # saved under the results dir
        t.close(wid)                         # Alt+F4 through openbox
        ini = t.read_ini()                   # harness.Ini, decoded from cp932
        t.check_eq(ini.get("Position & Size Seting", "Minimized"), "0",
                   "Minimized written")

    harness.main([first_start])

Running `python3 test_x.py PROGRAM [RESULTS_DIR]` runs each test function in
a Session of its own: a fresh temporary directory holding a copy of PROGRAM
(the program keeps ONDREL.INI beside itself, so the file lands there), an
Xvfb on a free display and a window manager on it: openbox, or the one
ONDREL_E2E_WM names, or the one harness.under(wm, test) gives a test
(WINDOW_MANAGERS lists them). Everything the session started is
killed when the function returns or raises, and the directory is removed.
A check failing does not stop the function; an exception does (counted as
one failure, with its traceback). The script ends with "N passed, N failed"
and exits non-zero when anything failed.

Screenshots and the program's output go to RESULTS_DIR/<script>/<test>/
(default: e2e-results beside the build's app directory); their paths are
printed. Each Xvfb picks a free display itself (-displayfd), so sessions
running in parallel never share one. Each session also has a runtime
folder of its own (XDG_RUNTIME_DIR), where a running copy of the program
answers a second start on the same profile.

Session, in the order a test usually uses it:
  env                           a dict of more environment variables for the
                                program and every tool the session runs
  write_ini(text_or_bytes)      pre-writes ONDREL.INI (str is encoded cp932)
  launch(faketime=None, args=(), env=None, address_space=None)
                                starts the program; faketime is a libfaketime
                                time such as "@2026-05-04 23:59:57" (a
                                running clock starting at that local time);
                                args its arguments, env extra variables
  run_program(*args, env=None) -> (status, stdout, stderr): the program run
                                to its end (for options that answer)
  wait_window(pattern, timeout, mapped) -> window id
  start_client(*argv)           another X client (e.g. xmessage) on the display
  find_windows(pattern, mapped)  client windows by name, now
  wait_gone(wid, timeout), alive()
  geometry(wid) (client area on screen), frame_geometry(wid), map_state(wid),
  net_wm_state(wid), window_name(wid), xprop(wid, prop),
  root_children(), override_redirect(wid)   (popup menus are such windows)
  window_info(wid)              xwininfo's fields as a dict
  screenshot(label) -> path;  image(path) -> Image (pixels); shot(label)
  shot_until(label, pred, timeout) -> (Image, held): for repaints
  pointer(), move_pointer(x, y), click(x, y, button),
  click_client(wid, x, y, button), key(*keys),
  activate(wid), resize(wid, w, h), xdotool(*args)
  wm_state_request(wid, action, state)      _NET_WM_STATE to the window manager
  close(wid)                    Alt+F4 through openbox (WM_DELETE_WINDOW)
  titlebar_close(wid)           a click on the title bar's close button
  wm_close(wid)                 _NET_CLOSE_WINDOW to the window manager, as a
                                taskbar would; works on a minimized window
  x_display()                   a python-xlib connection to the session's
                                display (closed at teardown)
  start_tray() -> Popen          trayer, an XEmbed system tray, once it owns
                                the tray selection
  tray_icon() -> Rect or None   where the program's icon sits in a tray
  wm_tray()                     whether the window manager has a tray of its own
  wait_exit(timeout) -> exit code
  read_ini() -> Ini; ini_bytes() -> bytes
  check(cond, what), check_eq(actual, expected, what)

make_ini([(section, [(key, value)])]) builds a file's text (CRLF lines);
wide_digits(text) gives the full-width digits of the day message's dates.
Layout(w, h) gives the rectangles the calendar lays out for a client area
of w x h, in client coordinates, so tests can aim clicks and crop pixels.
"""

import ctypes
import os
import re
import resource
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import zlib

try:
    import Xlib.display
except ImportError:  # an interpreter of its own beside Debian's, which has the package
    sys.path.append("/usr/lib/python3/dist-packages")
    import Xlib.display
from Xlib import X  # noqa: E402
from Xlib.protocol import event as xevent  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from checks import Checks  # noqa: E402

SCREEN_W, SCREEN_H = 1280, 800
FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
INI_NAME = "ONDREL.INI"


class HarnessError(Exception):
    pass


def log(msg):
    print("[%8.3f] %s" % (time.monotonic() % 100000, msg), flush=True)


def _die_with_parent():
    # A harness killed outright (ctest's timeout) must not leave servers behind.
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    except Exception:
        pass


class Rect:
    def __init__(self, x, y, w, h):
        self.x, self.y, self.w, self.h = x, y, w, h

    @property
    def pos(self):
        return (self.x, self.y)

    @property
    def size(self):
        return (self.w, self.h)

    @property
    def center(self):
        return (self.x + self.w // 2, self.y + self.h // 2)

    def moved(self, dx, dy):
        return Rect(self.x + dx, self.y + dy, self.w, self.h)

    def inset(self, d):
        return Rect(self.x + d, self.y + d, self.w - 2 * d, self.h - 2 * d)

    def intersects(self, other):
        return (self.x < other.x + other.w and other.x < self.x + self.w and
                self.y < other.y + other.h and other.y < self.y + self.h)

    def __eq__(self, other):
        return isinstance(other, Rect) and (self.x, self.y, self.w, self.h) == (
            other.x, other.y, other.w, other.h)

    def __repr__(self):
        return "Rect(%d, %d, %d, %d)" % (self.x, self.y, self.w, self.h)


SCREEN = Rect(0, 0, SCREEN_W, SCREEN_H)
TRAY_ICON_MAX = 64  # px: a tray slot; the calendar's own windows are larger

# The window managers a session can run, each as a user's session starts it
# (MARKER: a file openbox touches once it is up). fluxbox and icewm bring
# their own panel with a system tray; the others have none, and metacity
# and marco composite as well.
WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable", "--startup", "touch MARKER"],
    "fluxbox": ["fluxbox"],
    "icewm": ["icewm"],
    "metacity": ["metacity"],
    "marco": ["marco"],
    # xfwm4 reads its settings over D-Bus, so it gets a session bus of its own
    "xfwm4": ["dbus-run-session", "--", "xfwm4", "--compositor=off"],
    "xfwm4-compositor": ["dbus-run-session", "--", "xfwm4", "--compositor=on"],
}


class Layout:
    """The calendar's control rectangles for a client area of w x h."""

    def __init__(self, w, h):
        self.row = (h - 2) // 8
        half = (w - 2) // 2
        button = (w - 2) // 5
        self.column = (w - 2) // 7
        right = 1 + 7 * self.column
        self.datewaku = Rect(1, 1, half, self.row)
        self.timewaku = Rect(1 + half, 1, right - (1 + half), self.row)
        self.buttons = []
        for i in range(5):
            x = 1 + i * button
            width = button if i < 4 else right - x
            self.buttons.append(Rect(x, 1 + self.row, width, self.row // 2))
        top = 1 + self.row + self.row // 2
        self.headers = [Rect(1 + i * self.column, top, self.column, self.row // 2)
                        for i in range(7)]
        top += self.row // 2
        self.cells = [Rect(1 + (n % 7) * self.column, top + (n // 7) * self.row,
                           self.column, self.row) for n in range(42)]

    @property
    def date_label(self):
        return self.datewaku.inset(2)

    @property
    def time_label(self):
        return self.timewaku.inset(2)


class Image:
    """An RGB screenshot: pixel(x, y) -> (r, g, b)."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def region(self, rect):
        """Rows of rect (clipped to the image) as one bytes object."""
        x0, y0 = max(rect.x, 0), max(rect.y, 0)
        x1 = min(rect.x + rect.w, self.width)
        y1 = min(rect.y + rect.h, self.height)
        rows = []
        for y in range(y0, y1):
            i = (y * self.width + x0) * 3
            rows.append(self.data[i:i + (x1 - x0) * 3])
        return b"".join(rows)

    def colors(self, rect):
        """Set of the distinct colours inside rect."""
        data = self.region(rect)
        return {data[i:i + 3] for i in range(0, len(data), 3)}

    def count(self, rect, pred):
        data = self.region(rect)
        return sum(1 for i in range(0, len(data), 3)
                   if pred(data[i], data[i + 1], data[i + 2]))

    def differing(self, other, rect):
        """Number of pixels of rect that differ between the two images."""
        a, b = self.region(rect), other.region(rect)
        return sum(1 for i in range(0, min(len(a), len(b)), 3)
                   if a[i:i + 3] != b[i:i + 3])


def save_png(path, width, height, rgb):
    """Writes rgb (width x height pixels, 3 bytes each, rows top down) as a PNG."""
    raw = b"".join(b"\0" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 1)))
        f.write(chunk(b"IEND", b""))
    return path


def load_image(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise HarnessError("not a PNG: %s" % path)
    width, height = struct.unpack(">II", head[16:24])
    data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"],
                          check=True, capture_output=True, timeout=60).stdout
    if len(data) != width * height * 3:
        raise HarnessError("convert gave %d bytes for %dx%d" % (len(data), width, height))
    return Image(width, height, data)


class Ini:
    """ONDREL.INI as the program left it: sections and keys in file order."""

    def __init__(self, text):
        self.text = text
        self.sections = []  # [(name, [(key, value)])]
        current = None
        for line in re.split(r"\r\n|\r|\n", text):
            stripped = line.strip()
            if not stripped or stripped.startswith(";"):
                continue
            if stripped.startswith("[") and "]" in stripped:
                current = (stripped[1:stripped.rindex("]")].strip(), [])
                self.sections.append(current)
            elif "=" in line and current is not None:
                key, value = line.split("=", 1)
                current[1].append((key.strip(), value.lstrip(" \t")))

    def section_names(self):
        return [name for name, _ in self.sections]

    def keys(self, section):
        for name, items in self.sections:
            if name.lower() == section.lower():
                return [k for k, _ in items]
        return None

    def get(self, section, key, default=None):
        for name, items in self.sections:
            if name.lower() == section.lower():
                for k, v in items:
                    if k.lower() == key.lower():
                        return v
                return default
        return default

    def getint(self, section, key, default=None):
        value = self.get(section, key)
        if value is None:
            return default
        m = re.match(r"\s*([+-]?\d+)", value)
        return int(m.group(1)) if m else default


def wide_digits(text):
    """ASCII digits as full-width ones, as the day message writes dates."""
    return "".join(chr(ord(c) + 0xFEE0) if "0" <= c <= "9" else c for c in text)


def make_ini(sections):
    """Text of an INI file from [(section, [(key, value)])], CRLF lines."""
    lines = []
    for name, items in sections:
        lines.append("[%s]" % name)
        lines.extend("%s=%s" % kv for kv in items)
    return "".join(line + "\r\n" for line in lines)


def client_message(display, window, type_name, data):
    """An EWMH request to the window manager: a client message about window
    sent to the root, as taskbars and pagers send them."""
    root = display.screen().root
    ev = xevent.ClientMessage(window=display.create_resource_object("window", window),
                              client_type=display.intern_atom(type_name),
                              data=(32, (list(data) + [0] * 5)[:5]))
    root.send_event(ev, event_mask=X.SubstructureNotifyMask | X.SubstructureRedirectMask)
    display.sync()


class Session(Checks):
    """One fresh directory, X server, window manager and (once launched)
    program. Use as a context manager; teardown kills all of them."""

    def __init__(self, program, results_dir, name, wm=None):
        self.wm = wm or os.environ.get("ONDREL_E2E_WM") or "openbox"
        self.program_src = os.path.abspath(program)
        self.name = name
        self.results = os.path.join(results_dir, name)
        shutil.rmtree(self.results, ignore_errors=True)
        os.makedirs(self.results, exist_ok=True)
        self.dir = tempfile.mkdtemp(prefix="ondrel-e2e-")
        self.home = os.path.join(self.dir, "home")
        os.makedirs(self.home)
        self.program = os.path.join(self.dir, os.path.basename(self.program_src))
        shutil.copy2(self.program_src, self.program)
        self.ini_path = os.path.join(self.dir, INI_NAME)
        self.runtime = os.path.join(self.dir, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.display = None
        self.xlib = None
        self.procs = []        # (name, Popen), killed in reverse order
        self.app = None
        self.app_log = None
        self.runs = 0
        self.env = {}          # more environment for the program and tools, set by a test
        self.shots = 0
        Checks.__init__(self)

    # lifecycle

    def __enter__(self):
        try:
            self._start_x()
        except BaseException:
            self.teardown()
            raise
        return self

    def __exit__(self, *exc):
        self.teardown()
        return False

    def _spawn(self, name, argv, env=None, address_space=None, **kw):
        def prepare():
            _die_with_parent()
            if address_space:
                resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
        proc = subprocess.Popen(argv, env=env, start_new_session=True, preexec_fn=prepare, **kw)
        self.procs.append((name, proc))
        return proc

    def _env(self):
        env = dict(os.environ)
        for var in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XAUTHORITY",
                    "XDG_CONFIG_HOME", "XDG_SESSION_TYPE", "LD_PRELOAD", "FAKETIME"):
            env.pop(var, None)
        # No desktop's settings unless a test makes one: the wallpaper is the root pixmap.
        for var in ("XDG_CURRENT_DESKTOP", "DBUS_SESSION_BUS_ADDRESS", "GSETTINGS_BACKEND"):
            env.pop(var, None)
        env["DISPLAY"] = ":%d" % self.display
        env["HOME"] = self.home
        env.update(self.env)
        env["XDG_RUNTIME_DIR"] = self.runtime
        return env

    def _start_x(self):
        for attempt in range(3):  # a loaded machine may miss the first start
            if self._start_xvfb():
                break
        else:
            raise HarnessError("Xvfb did not start")
        log("Xvfb on :%d" % self.display)
        self._start_wm()

    def _start_wm(self):
        if self.wm not in WINDOW_MANAGERS:
            raise HarnessError("no such window manager in the harness: %s" % self.wm)
        marker = os.path.join(self.dir, "wm-ready")
        argv = [a.replace("MARKER", marker) for a in WINDOW_MANAGERS[self.wm]]
        self._spawn(self.wm, argv, env=self._env(), stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
        if self.wm == "openbox":
            self._wait(lambda: os.path.exists(marker), 20, "openbox start-up")
        else:
            # The others say nothing: they are up once they have put their
            # check window on the root.
            self._wait(self._wm_ready, 20, "%s start-up" % self.wm)
            time.sleep(0.5)  # the panel and the rest of its start-up
        log("%s ready" % self.wm)

    def _wm_ready(self):
        d = self.x_display()
        root = d.screen().root
        prop = root.get_full_property(d.intern_atom("_NET_SUPPORTING_WM_CHECK"), X.AnyPropertyType)
        return bool(prop and len(prop.value) and prop.value[0])

    def _start_xvfb(self):
        """Starts an Xvfb that picks a free display and writes its number to
        a pipe (-displayfd) once it accepts clients."""
        rfd, wfd = os.pipe()
        proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(wfd), "-screen", "0", "%dx%dx24" % (SCREEN_W, SCREEN_H),
             "-noreset", "-nolisten", "tcp"],
            pass_fds=(wfd,), start_new_session=True, preexec_fn=_die_with_parent,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(wfd)
        out = b""
        end = time.monotonic() + 30
        while time.monotonic() < end:
            ready, _, _ = select.select([rfd], [], [], 0.2)
            if ready:
                chunk = os.read(rfd, 64)
                if not chunk:
                    break
                out += chunk
                if out.endswith(b"\n"):
                    break
            elif proc.poll() is not None:
                break
        os.close(rfd)
        if out.strip() and proc.poll() is None:
            self.procs.append(("Xvfb", proc))
            self.display = int(out.strip())
            return True
        if proc.poll() is None:
            proc.kill()
        proc.wait()
        return False

    def teardown(self):
        if self.app_log:
            self.app_log.close()
            self.app_log = None
        if self.xlib is not None:
            try:
                self.xlib.close()
            except Exception:
                pass
            self.xlib = None
        for name, proc in reversed(self.procs):
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGTERM)
                except OSError:
                    pass
                try:
                    proc.wait(3)
                except subprocess.TimeoutExpired:
                    try:
                        os.killpg(proc.pid, signal.SIGKILL)
                    except OSError:
                        pass
                    proc.wait()
        self.procs = []
        if self.dir and os.path.isdir(self.dir):
            # keep the last profile file for a look after the run
            if os.path.exists(self.ini_path):
                shutil.copy2(self.ini_path, os.path.join(self.results, INI_NAME))
            shutil.rmtree(self.dir, ignore_errors=True)
        self.dir = None

    # the program

    def write_ini(self, content):
        data = content.encode("cp932") if isinstance(content, str) else content
        with open(self.ini_path, "wb") as f:
            f.write(data)

    def ini_bytes(self):
        with open(self.ini_path, "rb") as f:
            return f.read()

    def read_ini(self):
        return Ini(self.ini_bytes().decode("cp932"))

    def start_client(self, *argv):
        """Starts another X client on the session's display (killed at teardown)."""
        return self._spawn(os.path.basename(argv[0]), list(argv), env=self._env(),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def launch(self, faketime=None, args=(), env=None, address_space=None):
        """Starts the program in its directory (nothing is passed to it but
        DISPLAY, XDG_RUNTIME_DIR and what env adds; HOME is an empty
        directory of the session). address_space: a limit in bytes for a
        test whose failure could take the shared machine's memory."""
        if self.app is not None and self.app.poll() is None:
            raise HarnessError("the program is still running")
        extra = env or {}
        env = self._env()
        env.update(extra)
        argv = [self.program] + list(args)
        if faketime:
            if os.path.exists(FAKETIME_LIB):
                env["LD_PRELOAD"] = FAKETIME_LIB
                env["FAKETIME"] = faketime
                env["FAKETIME_DONT_RESET"] = "1"
            else:
                argv = ["faketime", "-f", faketime] + argv
        self.runs += 1
        logpath = os.path.join(self.results, "program-%d.log" % self.runs)
        self.app_log = open(logpath, "wb")
        self.app = self._spawn("ondrel", argv, env=env, cwd=self.dir, address_space=address_space,
                               stdout=self.app_log, stderr=subprocess.STDOUT)
        self.launched_at = time.monotonic()
        log("started %s (run %d%s), output in %s" % (
            os.path.basename(self.program), self.runs,
            ", clock " + faketime if faketime else "", logpath))
        return self.app

    def run_program(self, *args, env=None, timeout=20):
        """Runs the program to its end with args; returns (status, standard
        output, standard error). env: variables to set (None as a value
        removes one)."""
        full = self._env()
        for k, v in (env or {}).items():
            if v is None:
                full.pop(k, None)
            else:
                full[k] = v
        res = subprocess.run([self.program] + list(args), env=full, cwd=self.dir,
                             capture_output=True, timeout=timeout)
        return (res.returncode, res.stdout.decode("utf-8", errors="replace"),
                res.stderr.decode("utf-8", errors="replace"))

    def alive(self):
        return self.app is not None and self.app.poll() is None

    def wait_exit(self, timeout=10):
        try:
            code = self.app.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError("the program did not exit within %gs" % timeout)
        if self.app_log:
            self.app_log.close()
            self.app_log = None
        log("program exited with %d" % code)
        return code

    # X tools

    def run(self, *argv, check=True, timeout=30):
        env = self._env()
        env["LC_ALL"] = "C.UTF-8"  # names and patterns in UTF-8
        res = subprocess.run(list(argv), env=env, capture_output=True,
                             timeout=timeout)
        if check and res.returncode != 0:
            raise HarnessError("%s failed (%d): %s" % (
                " ".join(argv), res.returncode, res.stderr.decode(errors="replace").strip()))
        return res.stdout.decode("utf-8", errors="replace")

    def xdotool(self, *args, check=True):
        return self.run("xdotool", *[str(a) for a in args], check=check)

    def find_windows(self, pattern, mapped=False):
        """Client windows (those with a WM_CLASS) whose name matches pattern,
        a regular expression matched with case against the UTF-8
        _NET_WM_NAME or WM_NAME. xdotool alone ignores case and also finds
        Qt's hidden 1x1 group-leader window, which bears the application's
        name but is no window of the program's."""
        ids = self.xdotool("search", "--name", pattern, check=False).split()
        found = []
        for w in ids:
            wid = int(w)
            props = self._props(wid, "_NET_WM_NAME", "WM_NAME", "WM_CLASS")
            name = props.get("_NET_WM_NAME", props.get("WM_NAME"))
            if "WM_CLASS" not in props or name is None or not re.search(pattern, name):
                continue
            if mapped and self.map_state(wid) != "IsViewable":
                continue
            found.append(wid)
        return found

    def wait_window(self, pattern="^Ondrel$", timeout=20, mapped=True):
        """Waits until a window named by pattern exists (and is viewable,
        when mapped is true); returns its id. Fails if the program exits."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            found = self.find_windows(pattern, mapped=mapped)
            if found:
                return found[0]
            if self.app is not None and self.app.poll() is not None:
                raise HarnessError("the program exited (%d) before window %r showed"
                                   % (self.app.returncode, pattern))
            time.sleep(0.05)
        raise HarnessError("no window %r within %gs" % (pattern, timeout))

    def wait_gone(self, wid, timeout=10):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.map_state(wid) != "IsViewable":
                return True
            time.sleep(0.05)
        return False

    def xwininfo(self, wid):
        return self.run("xwininfo", "-id", str(wid), check=False)

    def window_info(self, wid):
        out = self.xwininfo(wid)
        fields = {}
        for line in out.splitlines():
            key, sep, value = line.strip().partition(":")
            if sep:
                fields[key.strip()] = value.strip()
        return fields

    def map_state(self, wid):
        """"IsViewable", "IsUnMapped", "IsUnviewable", or None once destroyed."""
        return self.window_info(wid).get("Map State")

    def geometry(self, wid):
        """The client area on the screen: absolute position and size."""
        f = self.window_info(wid)
        if "Width" not in f:
            raise HarnessError("window 0x%x is gone" % wid)
        return Rect(int(f["Absolute upper-left X"]), int(f["Absolute upper-left Y"]),
                    int(f["Width"]), int(f["Height"]))

    def frame_extents(self, wid):
        """(left, right, top, bottom) of the window manager's frame."""
        out = self.run("xprop", "-id", str(wid), "_NET_FRAME_EXTENTS", check=False)
        nums = [int(n) for n in re.findall(r"-?\d+", out.partition("=")[2])]
        return tuple(nums) if len(nums) == 4 else (0, 0, 0, 0)

    def frame_geometry(self, wid):
        g = self.geometry(wid)
        left, right, top, bottom = self.frame_extents(wid)
        return Rect(g.x - left, g.y - top, g.w + left + right, g.h + top + bottom)

    def xprop(self, wid, prop):
        return self.run("xprop", "-id", str(wid), prop, check=False)

    def net_wm_state(self, wid):
        out = self.xprop(wid, "_NET_WM_STATE")
        return set(re.findall(r"_NET_WM_STATE_\w+", out.partition("=")[2]))

    def _props(self, wid, *names):
        """Text properties of a window that are set: {name: first string}."""
        out = self.run("xprop", "-id", str(wid), "-notype", *names, check=False)
        props = {}
        for line in out.splitlines():
            m = re.match(r'(\w+)\s*=\s*"(.*?)"(,|$)', line)
            if m:
                props[m.group(1)] = _unescape(m.group(2))
        return props

    def window_name(self, wid):
        props = self._props(wid, "_NET_WM_NAME", "WM_NAME")
        return props.get("_NET_WM_NAME", props.get("WM_NAME"))

    def root_children(self):
        """Ids of the root's direct children, bottom to top (frames, popups)."""
        out = self.run("xwininfo", "-root", "-children")
        return [int(m, 16) for m in re.findall(r"^\s+(0x[0-9a-f]+)", out, re.M)]

    def override_redirect(self, wid):
        return self.window_info(wid).get("Override Redirect State") == "yes"

    def screenshot(self, label):
        self.shots += 1
        path = os.path.join(self.results, "%02d-%s.png" % (self.shots, label))
        self.run("import", "-window", "root", path, timeout=60)
        log("screenshot %s" % path)
        return path

    def image(self, path):
        return load_image(path)

    def shot(self, label):
        return self.image(self.screenshot(label))

    def shot_until(self, label, pred, timeout=5):
        """Screenshots until pred(image) holds or timeout passes (a loaded
        machine repaints late); returns (last image, whether pred held).
        Only the last picture is kept."""
        self.shots += 1
        path = os.path.join(self.results, "%02d-%s.png" % (self.shots, label))
        end = time.monotonic() + timeout
        while True:
            self.run("import", "-window", "root", path, timeout=60)
            img = load_image(path)
            ok = bool(pred(img))
            if ok or time.monotonic() >= end:
                log("screenshot %s%s" % (path, "" if ok else " (condition not met)"))
                return img, ok
            time.sleep(0.1)

    # input

    def activate(self, wid):
        self.xdotool("windowactivate", "--sync", wid, check=False)
        time.sleep(0.2)

    def pointer(self):
        out = self.xdotool("getmouselocation", "--shell")
        loc = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(loc["X"]), int(loc["Y"])

    def move_pointer(self, x, y):
        # xdotool's --sync waits 15 s for a move to where the pointer already
        # is; step aside first, so the program also sees the motion a hand makes
        if self.pointer() == (x, y):
            self.xdotool("mousemove", "--sync", x + 1 if x + 1 < SCREEN_W else x - 1, y)
        self.xdotool("mousemove", "--sync", x, y)

    def click(self, x, y, button=1):
        """Press and release at (x, y), held as long as a hand holds a button:
        a release that follows the press at once can reach a popup the press
        has just opened and close it again."""
        self.move_pointer(x, y)
        self.xdotool("mousedown", button)
        time.sleep(0.08)
        self.xdotool("mouseup", button)

    def click_client(self, wid, x, y, button=1):
        g = self.geometry(wid)
        self.click(g.x + x, g.y + y, button)

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", *keys)

    def resize(self, wid, w, h):
        self.xdotool("windowsize", "--sync", wid, w, h, check=False)

    def close(self, wid):
        """Alt+F4 to the activated window: openbox sends WM_DELETE_WINDOW.
        On a loaded machine the activation can time out and the keys reach
        no window; then the window manager is asked to close it, which ends
        in the same WM_DELETE_WINDOW."""
        self.activate(wid)
        self.key("alt+F4")
        if not self.wait_gone(wid, timeout=3):
            self.wm_close(wid)

    def titlebar_close(self, wid):
        """A click on the close button at the right end of openbox's title bar."""
        f = self.frame_geometry(wid)
        top = self.frame_extents(wid)[2]
        self.click(f.x + f.w - 1 - top // 2, f.y + top // 2)

    def x_display(self):
        if self.xlib is None:
            self.xlib = Xlib.display.Display(":%d" % self.display)
        return self.xlib

    def selection_owner(self, name):
        d = self.x_display()
        return d.get_selection_owner(d.intern_atom(name))

    def start_tray(self, timeout=20):
        tray = self.start_client("trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                                 "--width", "120", "--height", "28")
        selection = "_NET_SYSTEM_TRAY_S0"
        if not self.wait_until(lambda: self.selection_owner(selection) not in (0, X.NONE), timeout):
            raise HarnessError("trayer took no tray selection within %gs" % timeout)
        log("trayer owns %s" % selection)
        return tray

    def tray_icon(self):
        """The screen rectangle of the program's icon embedded in a system tray
        (trayer's, or a window manager's own): a small window of WM_CLASS
        class "Ondrel" somewhere in the tree, or None."""
        # A window that goes while xwininfo walks the tree fails it: ask again.
        for attempt in range(5):
            res = subprocess.run(["xwininfo", "-root", "-tree"], env=self._env(), capture_output=True,
                                 timeout=30)
            if res.returncode == 0:
                break
            time.sleep(0.1)
        out = res.stdout.decode("utf-8", errors="replace")
        for line in out.splitlines():
            if not re.search(r'\("[^"]*" "Ondrel"\)', line):
                continue
            m = re.search(r"(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)", line)
            if m:
                w, h, x, y = (int(v) for v in m.groups())
                if 1 < w <= TRAY_ICON_MAX and 1 < h <= TRAY_ICON_MAX:
                    return Rect(x, y, w, h)
        return None

    def wm_tray(self):
        """Whether the window manager brought a system tray of its own
        (fluxbox's toolbar, icewm's taskbar)."""
        return self.selection_owner("_NET_SYSTEM_TRAY_S0") not in (0, X.NONE)

    def wm_close(self, wid):
        client_message(self.x_display(), wid, "_NET_CLOSE_WINDOW", [0, 2])

    def wm_state_request(self, wid, action, state):
        """_NET_WM_STATE request: action 0 remove, 1 add, 2 toggle."""
        d = self.x_display()
        client_message(d, wid, "_NET_WM_STATE", [action, d.intern_atom(state), 0, 2])

    # waiting and checking

    def _wait(self, cond, timeout, what):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if cond():
                return
            time.sleep(0.05)
        raise HarnessError("timed out waiting for %s" % what)

    def wait_until(self, cond, timeout=10, interval=0.05):
        end = time.monotonic() + timeout
        while True:
            value = cond()
            if value or time.monotonic() >= end:
                return value
            time.sleep(interval)


def _unescape(s):
    # xprop prints bytes outside its locale as octal escapes
    raw = re.sub(rb"\\([0-7]{3})", lambda m: bytes([int(m.group(1), 8)]),
                 s.encode("utf-8", "surrogateescape"))
    raw = raw.replace(b'\\"', b'"').replace(b"\\\\", b"\\")
    return raw.decode("utf-8", errors="replace")


def under(wm, test):
    """test run in a session of window manager wm (see WINDOW_MANAGERS)."""
    def run(t):
        return test(t)
    run.__name__ = "%s_%s" % (test.__name__, wm)
    run.__doc__ = test.__doc__
    run.wm = wm
    return run


def main(tests):
    if len(sys.argv) < 2:
        print("usage: %s PROGRAM [RESULTS_DIR]" % sys.argv[0])
        sys.exit(2)
    program = sys.argv[1]
    if not os.access(program, os.X_OK):
        print("no program at %s" % program)
        print("0 passed, 1 failed")
        sys.exit(1)
    script = os.path.splitext(os.path.basename(sys.argv[0]))[0]
    results = sys.argv[2] if len(sys.argv) > 2 else os.environ.get(
        "ONDREL_E2E_RESULTS",
        os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(program))),
                     "e2e-results"))
    if os.environ.get("ONDREL_E2E_WM"):
        script += "-" + os.environ["ONDREL_E2E_WM"]  # the same script under another manager beside it
    results = os.path.join(results, script)
    os.makedirs(results, exist_ok=True)
    # ctest's timeout sends SIGTERM first: turn it into teardown
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    passed = failed = 0
    only = os.environ.get("ONDREL_E2E_TESTS")  # a regular expression: run only the tests it finds
    if only:
        tests = [test for test in tests if re.search(only, test.__name__)]
    try:
        for test in tests:
            print("== %s" % test.__name__, flush=True)
            session = None
            try:
                with Session(program, results, test.__name__, getattr(test, "wm", None)) as session:
                    test(session)
            except Exception:
                traceback.print_exc()
                failed += 1
                print("  FAIL  %s raised" % test.__name__, flush=True)
            except BaseException:
                failed += 1
                print("  FAIL  %s interrupted" % test.__name__, flush=True)
                raise
            finally:
                if session is not None:
                    passed += session.passed
                    failed += session.failed
    finally:
        print("results in %s" % results)
        print("%d passed, %d failed" % (passed, failed), flush=True)
    sys.exit(1 if failed else 0)
