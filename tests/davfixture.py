# SPDX-License-Identifier: MIT
"""Real servers for the tests that talk to them, each started on a free port
or bus of its own and stopped by the test that started it:

- Radicale (Debian's radicale) with a temporary store and htpasswd sign-in;
- a private D-Bus session with gnome-keyring-daemon's Secret Service,
  unlocked, holding only what the test stores;
- a forwarding HTTP proxy in front of Radicale that runs a hook before it
  passes a request on, so a test can change the calendar at the moment
  between a client's listing and its PUT.

Run with Debian's /usr/bin/python3 (radicale, python3-caldav)."""

import http.client
import http.server
import os
import secrets
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_port(port, proc, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        if proc.poll() is not None:
            raise RuntimeError("server ended with status %s" % proc.returncode)
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.5):
                return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError("server on port %d did not answer" % port)


class Radicale:
    """Radicale on 127.0.0.1 with users {name: password}; its htpasswd file
    holds salted hashes only (htpasswd -m)."""

    def __init__(self, users):
        self.users = users
        self.dir = tempfile.mkdtemp(prefix="ondrel-radicale-")
        self.proc = None
        self.port = None

    def start(self):
        users = os.path.join(self.dir, "users")
        for i, (u, p) in enumerate(self.users.items()):
            subprocess.run(["htpasswd", "-i", "-m"] + (["-c"] if i == 0 else []) + [users, u],
                           input=p.encode(), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for attempt in range(5):
            self.port = free_port()
            with open(os.path.join(self.dir, "config"), "w") as f:
                f.write("[server]\nhosts = 127.0.0.1:%d\n"
                        "[auth]\ntype = htpasswd\nhtpasswd_filename = %s\nhtpasswd_encryption = md5\ndelay = 0\n"
                        "[storage]\nfilesystem_folder = %s\n"
                        "[rights]\ntype = owner_only\n"
                        "[logging]\nlevel = warning\n"
                        % (self.port, os.path.join(self.dir, "users"), os.path.join(self.dir, "collections")))
            self.proc = subprocess.Popen(["/usr/bin/python3", "-m", "radicale", "--config", os.path.join(self.dir, "config")],
                                         stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.dir, "log"), "w"))
            try:
                wait_port(self.port, self.proc)
                return self
            except RuntimeError:
                self.stop()  # the port was taken meanwhile: another one
        raise RuntimeError("radicale did not start: " + open(os.path.join(self.dir, "log")).read())

    def url(self, path=""):
        return "http://127.0.0.1:%d/%s" % (self.port, path)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None

    def close(self):
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)


class SecretService:
    """A private session bus with an unlocked gnome-keyring Secret Service.
    env holds what a program needs to reach it."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="ondrel-keyring-")
        self.procs = []
        self.env = {}

    def start(self):
        run = os.path.join(self.dir, "run")
        os.makedirs(run, mode=0o700)
        self.env = {"XDG_DATA_HOME": os.path.join(self.dir, "data"), "XDG_RUNTIME_DIR": run,
                    "HOME": self.dir}
        env = dict(os.environ, **self.env)
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, env=env, text=True)
        self.procs.append(bus)
        address = bus.stdout.readline().strip()
        if not address:
            raise RuntimeError("dbus-daemon gave no address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        keyring = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--components=secrets", "--unlock"],
                                   stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   env=env)
        keyring.stdin.write(secrets.token_urlsafe(16).encode())
        keyring.stdin.close()
        self.procs.append(keyring)
        end = time.time() + 20
        while time.time() < end:
            r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                "string:org.freedesktop.secrets"], env=env, capture_output=True, text=True)
            if "boolean true" in r.stdout:
                return self
            time.sleep(0.1)
        raise RuntimeError("no Secret Service on the private bus")

    def close(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


class HookProxy:
    """Forwards every request to 127.0.0.1:target_port; before it forwards
    one, hook(method, path) runs (and may change the server meanwhile)."""

    def __init__(self, target_port, hook):
        proxy = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _forward(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else None
                proxy.hook(self.command, self.path)
                conn = http.client.HTTPConnection("127.0.0.1", target_port, timeout=30)
                headers = {k: v for k, v in self.headers.items() if k.lower() not in ("host", "connection")}
                conn.request(self.command, self.path, body=body, headers=headers)
                r = conn.getresponse()
                data = r.read()
                self.send_response(r.status, r.reason)
                for k, v in r.getheaders():
                    if k.lower() not in ("transfer-encoding", "connection", "content-length"):
                        self.send_header(k, v)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)
                conn.close()

            do_GET = do_PUT = do_DELETE = do_PROPFIND = do_REPORT = do_OPTIONS = _forward

        self.hook = hook
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()
