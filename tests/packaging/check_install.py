# SPDX-License-Identifier: MIT
"""cmake --install, as a distribution stages it (DESTDIR and /usr) and as a
user installs into a home prefix: exactly the program, the menu entry, the
metainfo, the icon theme files, the autostart entry, the manual page and
the copyright file and changelog land under the prefix, the program carries no path into the build tree, and it keeps its
profile file beside itself only where it may write there; a system-wide
install keeps it in the user's configuration directory.

Run as: python3 check_install.py BUILD_DIR SOURCE_DIR"""

import os
import re
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pkgcheck import Checks, VirtualDisplay, need, run, tree  # noqa: E402

APP_ID = "io.github.ondrel.Ondrel"
SIZES = (32, 48, 64, 128, 256)
NOBODY = 65534


def expected_files():
    files = {"bin/ondrel",
             "lib/ondrel/modules/ondrel-net.so",
             "share/applications/%s.desktop" % APP_ID,
             "share/metainfo/%s.metainfo.xml" % APP_ID,
             "share/ondrel/autostart/%s.desktop" % APP_ID,
             "share/man/man1/ondrel.1.gz",
             "share/doc/ondrel/copyright",
             "share/doc/ondrel/changelog.gz"}
    for name in (APP_ID, APP_ID + "-window"):
        files |= {"share/icons/hicolor/%dx%d/apps/%s.png" % (s, s, name) for s in SIZES}
        files.add("share/icons/hicolor/scalable/apps/%s.svg" % name)
    return files


def install(t, build, prefix, destdir, label):
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    if destdir:
        env["DESTDIR"] = destdir
    code, out, err = run(["cmake", "--install", build, "--prefix", prefix], env=env)
    t.check(code == 0, "%s: cmake --install succeeds%s" % (label, "" if code == 0 else ": " + err.strip()))
    return (destdir or "") + prefix


def check_tree(t, root, source, label):
    t.check_eq(sorted(tree(root)), sorted(expected_files()), "%s: the installed files" % label)
    pkg = os.path.join(source, "packaging")
    for installed, shipped in (
            ("share/applications/%s.desktop" % APP_ID, "%s.desktop" % APP_ID),
            ("share/metainfo/%s.metainfo.xml" % APP_ID, "%s.metainfo.xml" % APP_ID),
            ("share/ondrel/autostart/%s.desktop" % APP_ID, "autostart/%s.desktop" % APP_ID),
            ("share/doc/ondrel/copyright", "copyright")):
        path = os.path.join(root, installed)
        if os.path.exists(path):
            with open(path, "rb") as a, open(os.path.join(pkg, shipped), "rb") as b:
                t.check(a.read() == b.read(), "%s: %s is the shipped file" % (label, installed))
    program = os.path.join(root, "bin", "ondrel")
    if not os.path.exists(program):
        return
    mode = os.stat(program).st_mode
    t.check(stat.S_ISREG(mode) and mode & 0o111 == 0o111, "%s: bin/ondrel is executable by all" % label)
    with open(program, "rb") as f:
        t.check(f.read(4) == b"\x7fELF", "%s: bin/ondrel is a program" % label)
    code, out, _ = run(["readelf", "-d", program])
    build_paths = [l for l in out.splitlines() if ("RPATH" in l or "RUNPATH" in l)]
    t.check(code == 0 and not build_paths,
            "%s: no run path (the build tree, $ORIGIN)%s" % (label, "" if not build_paths else ": " + build_paths[0]))
    # Qt Network and libsecret come with the network module, opened at the first request.
    needed = re.findall(r"\(NEEDED\).*\[(.*)\]", out)
    linked = [n for n in needed if n.startswith(("libQt6Network", "libsecret"))]
    t.check(not linked, "%s: the program itself links neither Qt Network nor libsecret%s"
            % (label, "" if not linked else ": " + ", ".join(linked)))
    # A request to a closed port: the installed program finds its module and says why it failed.
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    work = tempfile.mkdtemp(prefix="ondrel-net-")
    try:
        env = {"PATH": "/usr/bin:/bin", "HOME": work, "LANG": "C.UTF-8", "XDG_CONFIG_HOME": work}
        code, out, err = run([program, "--add-calendar", "http://127.0.0.1:%d/feed.ics" % port], env=env)
        t.check(code != 0 and "サーバーに接続できません" in err,
                "%s: a request goes out through the installed network module (%s)" % (label, err.strip()[:120]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def start_and_find_profile(t, program, home, user, display, label):
    """Starts the installed program until it has written its first-run
    marker; returns the ONDREL.INI files found beside it and under home."""
    env = {"PATH": "/usr/bin:/bin", "HOME": home, "DISPLAY": display, "LANG": "C.UTF-8"}
    argv = [program]
    if user is not None:
        argv = ["setpriv", "--reuid=%d" % user, "--regid=%d" % user, "--clear-groups", program]
    bindir = os.path.dirname(program)
    beside = os.path.join(bindir, "ONDREL.INI")
    in_config = os.path.join(home, ".config", "ondrel", "ONDREL.INI")
    proc = subprocess.Popen(argv, env=env, cwd=home, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    try:
        end = time.monotonic() + 20
        while time.monotonic() < end and proc.poll() is None:
            if os.path.exists(beside) or os.path.exists(in_config):
                time.sleep(0.5)  # the marker is written at once; let a second file show if any
                break
            time.sleep(0.05)
        t.check(proc.poll() is None, "%s: the installed program runs" % label)
    finally:
        if proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
    return os.path.exists(beside), os.path.exists(in_config)


def main():
    build, source = sys.argv[1], sys.argv[2]
    need("cmake", "readelf")
    t = Checks()
    work = tempfile.mkdtemp(prefix="ondrel-install-")
    os.chmod(work, 0o755)  # the unprivileged run below must reach the staged program
    try:
        stage = os.path.join(work, "stage")
        system_root = install(t, build, "/usr", stage, "DESTDIR and /usr")
        check_tree(t, system_root, source, "DESTDIR and /usr")
        t.check_eq(sorted(os.listdir(stage)), ["usr"], "DESTDIR and /usr: nothing outside the prefix")

        home = os.path.join(work, "home")
        os.makedirs(home)
        user_root = install(t, build, os.path.join(home, ".local"), None, "home prefix")
        check_tree(t, user_root, source, "home prefix")

        if shutil.which("Xvfb") is None:
            print("  (Xvfb missing: the profile place is not checked)")
            t.finish()
        # A user runs the program: from a prefix they own, the file stays
        # beside it; from a system prefix, where only root may write, it
        # goes to their configuration directory.
        cases = [("home prefix, writable bin", os.path.join(user_root, "bin", "ondrel"), None, True)]
        system_bin = os.path.join(system_root, "bin")
        if os.geteuid() == 0:
            cases.append(("system prefix, run by a user", os.path.join(system_bin, "ondrel"), NOBODY, False))
        else:
            os.chmod(system_bin, 0o555)
            cases.append(("system prefix, read-only bin", os.path.join(system_bin, "ondrel"), None, False))
        with VirtualDisplay() as x:
            for n, (label, program, user, beside_wanted) in enumerate(cases):
                user_home = os.path.join(work, "user-home-%d" % n)
                os.makedirs(user_home)
                if user is not None:
                    os.chown(user_home, user, user)
                beside, in_config = start_and_find_profile(t, program, user_home, user, x.display, label)
                if beside_wanted:
                    t.check(beside and not in_config,
                            "%s: ONDREL.INI beside the program, not in ~/.config/ondrel" % label)
                else:
                    t.check(in_config and not beside,
                            "%s: ONDREL.INI in ~/.config/ondrel, not beside the program" % label)
    finally:
        for dirpath, dirs, _ in os.walk(work):
            for d in dirs:
                try:
                    os.chmod(os.path.join(dirpath, d), 0o755)
                except OSError:
                    pass
        shutil.rmtree(work, ignore_errors=True)
    t.finish()


if __name__ == "__main__":
    main()
