# SPDX-License-Identifier: MIT
"""A session bus that takes connections and never answers (a stopped
dbus-daemon, a socket nobody reads) holds neither the window nor the
signals: the window comes, SIGTERM ends the program through its close, and
a working bus is still used."""

import os
import re
import signal
import socket
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

# libdbus waits 25 s for a bus's answer; a window later than this waited for it.
WINDOW_TIMEOUT = 10


def start_bus(t):
    """A private dbus-daemon; returns (Popen, address)."""
    rfd, wfd = os.pipe()
    proc = t._spawn("dbus-daemon", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                    "--address=unix:path=%s" % os.path.join(t.dir, "bus"),
                                    "--print-address=%d" % wfd],
                    env=t._env(), pass_fds=(wfd,), stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
    os.close(wfd)
    with os.fdopen(rfd) as f:
        address = f.readline().strip()
    if not address:
        raise harness.HarnessError("dbus-daemon gave no address")
    return proc, address


def bus_pids(t, address):
    """The processes connected to the bus at address."""
    env = t._env()
    env["DBUS_SESSION_BUS_ADDRESS"] = address
    def call(*args):
        return subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                               "/org/freedesktop/DBus"] + list(args), env=env, capture_output=True,
                              text=True, timeout=10).stdout
    pids = set()
    for name in re.findall(r'string "(:[0-9.]+)"', call("org.freedesktop.DBus.ListNames")):
        m = re.search(r"uint32 (\d+)", call("org.freedesktop.DBus.GetConnectionUnixProcessID",
                                             "string:" + name))
        if m:
            pids.add(int(m.group(1)))
    return pids


def window_and_term(t, address, what, connected=None):
    t.launch(env={"DBUS_SESSION_BUS_ADDRESS": address})
    wid = t.wait_window(timeout=WINDOW_TIMEOUT)
    t.check(wid is not None, "%s: the window comes" % what)
    if connected:
        time.sleep(0.5)
        t.check(t.app.pid in connected(), "%s: the program is on the bus" % what)
    # A day's name set after the start reaches the accessibility bridge again.
    t.key("Right")
    time.sleep(0.3)
    t.app.send_signal(signal.SIGTERM)
    code = t.wait_exit(10)
    t.check_eq(code, 0, "%s: SIGTERM ends it through the close" % what)
    t.check_eq(t.read_ini().get("Position & Size Seting", "Minimized"), "0",
               "%s: and the close saved" % what)
    with open(os.path.join(t.results, "program-%d.log" % t.runs), "rb") as f:
        return f.read().decode("utf-8", "replace")


def stopped_daemon(t):
    bus, address = start_bus(t)
    os.kill(bus.pid, signal.SIGSTOP)
    try:
        log = window_and_term(t, address, "a stopped dbus-daemon")
        t.check("session bus does not answer" in log, "it says it goes on without the bus")
    finally:
        os.kill(bus.pid, signal.SIGCONT)


def silent_socket(t):
    path = os.path.join(t.dir, "silent-bus")
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(64)
    held = []
    try:
        # Taken and held, never answered: what a hung service looks like.
        t.launch(env={"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + path})
        listener.settimeout(5)
        try:
            held.append(listener.accept()[0])
        except socket.timeout:
            pass
        wid = t.wait_window(timeout=WINDOW_TIMEOUT)
        t.check(wid is not None, "a socket that never answers: the window comes")
        t.app.send_signal(signal.SIGTERM)
        t.check_eq(t.wait_exit(10), 0, "a socket that never answers: SIGTERM ends it")
    finally:
        for c in held:
            c.close()
        listener.close()


def stopped_after_start(t):
    """The bus stops while the calendar runs, with the accessibility bridge
    on it: pages and moves still go, and SIGTERM still closes."""
    bus, address = start_bus(t)
    t.launch(env={"DBUS_SESSION_BUS_ADDRESS": address, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
    wid = t.wait_window(timeout=WINDOW_TIMEOUT)
    time.sleep(1)
    os.kill(bus.pid, signal.SIGSTOP)
    try:
        t.activate(wid)
        for key in ("Right", "Next", "Home", "Left"):
            t.key(key)
        t.app.send_signal(signal.SIGTERM)
        t.check_eq(t.wait_exit(10), 0, "a bus stopped after the start: SIGTERM ends it through the close")
    finally:
        os.kill(bus.pid, signal.SIGCONT)


def working_bus(t):
    """The check costs a working bus nothing: it stays in use (the program
    connects to it) and nothing is said."""
    bus, address = start_bus(t)
    log = window_and_term(t, address, "a working bus", lambda: bus_pids(t, address))
    t.check("session bus" not in log, "nothing said about the bus")


if __name__ == "__main__":
    harness.main([stopped_daemon, silent_socket, stopped_after_start, working_bus])
