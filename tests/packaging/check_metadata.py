# SPDX-License-Identifier: MIT
"""The menu entry, the autostart entry and the AppStream data as shipped:
each passes its validator, they agree with each other and the build (one
id, the program's name, the project's version), the autostart entry waits
for the desktop's panel, and the AppStream data carries what a software
centre shows: the licence, the developer, the homepage, the README's
screenshot and the releases of the release notes.

Run as: python3 check_metadata.py SOURCE_DIR PROJECT_VERSION"""

import os
import struct
import sys
import urllib.parse
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pkgcheck import Checks, desktop_entry, need, run  # noqa: E402

APP_ID = "io.github.ondrel.Ondrel"
# The keys desktops read to start an entry after their panel (and its tray).
AFTER_PANEL = {"X-KDE-autostart-after": "panel", "X-LXQt-Need-Tray": "true"}
AFTER_DELAY = ("X-GNOME-Autostart-Delay", "X-MATE-Autostart-Delay")
# Pedantic remarks that stay: the id has capitals as reverse-DNS ids of
# applications do, and it names the desktop entry, the icons and the
# window's Wayland id, which copied autostart entries rely on.
PEDANTIC_KEPT = {"cid-contains-uppercase-letter"}


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def version_key(v):
    return tuple(int(p) if p.isdigit() else p for p in v.replace("-", ".").split("."))


def main():
    source, version = sys.argv[1], sys.argv[2]
    need("desktop-file-validate", "appstreamcli")
    sys.path.insert(0, os.path.join(source, "packaging"))
    from news2changelog import releases as news_releases  # noqa: E402
    t = Checks()
    pkg = os.path.join(source, "packaging")
    menu_path = os.path.join(pkg, APP_ID + ".desktop")
    auto_path = os.path.join(pkg, "autostart", APP_ID + ".desktop")
    meta_path = os.path.join(pkg, APP_ID + ".metainfo.xml")

    for label, path in (("menu entry", menu_path), ("autostart entry", auto_path)):
        code, out, err = run(["desktop-file-validate", path])
        t.check(code == 0 and not (out + err).strip(),
                "%s: desktop-file-validate passes without a remark%s"
                % (label, "" if code == 0 and not (out + err).strip() else ": " + (out + err).strip()))
    code, out, err = run(["appstreamcli", "validate", "--no-net", "--no-color", meta_path])
    remarks = [l for l in (out + err).splitlines() if l[:2] in ("E:", "W:", "I:")]
    t.check(code == 0 and not remarks, "metainfo: appstreamcli validate passes without a remark%s"
            % ("" if code == 0 and not remarks else ": " + "; ".join(remarks or [(out + err).strip()])))
    code, out, err = run(["appstreamcli", "validate", "--pedantic", "--no-net", "--no-color", meta_path])
    remarks = [l for l in (out + err).splitlines() if l[:2] in ("E:", "W:", "I:", "P:")]
    extra = [l for l in remarks if l[:2] != "P:" or l.split()[2] not in PEDANTIC_KEPT]
    t.check(code == 0 and not extra, "metainfo: appstreamcli validate --pedantic passes, but for %s%s"
            % (", ".join(sorted(PEDANTIC_KEPT)), "" if code == 0 and not extra else ": " + "; ".join(extra)))

    menu = desktop_entry(menu_path)
    auto = desktop_entry(auto_path)
    for label, entry in (("menu entry", menu), ("autostart entry", auto)):
        # The program takes no command line: no field codes, no arguments.
        t.check_eq(entry.get("Exec"), "ondrel", "%s: Exec starts the program bare" % label)
        t.check_eq(entry.get("TryExec"), "ondrel", "%s: TryExec names the program" % label)
        t.check_eq(entry.get("Icon"), APP_ID, "%s: Icon is the application id" % label)
        t.check_eq(entry.get("Type"), "Application", "%s: Type" % label)
        t.check_eq(entry.get("Name"), "Ondrel", "%s: Name" % label)
        t.check(entry.get("Terminal") == "false", "%s: no terminal" % label)
    t.check("Calendar" in menu.get("Categories", "").split(";"), "menu entry: in the Calendar category")
    # Qt's xcb plugin names the class after the application: launchers match by it.
    t.check_eq(menu.get("StartupWMClass"), "Ondrel", "menu entry: StartupWMClass matches WM_CLASS")
    t.check(menu.get("NoDisplay", "false") == "false", "menu entry: shown in menus")
    t.check(auto.get("Hidden", "false") == "false" and auto.get("X-GNOME-Autostart-enabled") == "true",
            "autostart entry: enabled once copied")
    t.check(not any(k.startswith("OnlyShowIn") or k.startswith("NotShowIn") for k in auto),
            "autostart entry: for every desktop")
    for key, value in AFTER_PANEL.items():
        t.check_eq(auto.get(key), value, "autostart entry: %s" % key)
    for key in AFTER_DELAY:
        t.check(auto.get(key, "").isdigit() and 0 < int(auto[key]) <= 30,
                "autostart entry: %s, a few seconds (%r)" % (key, auto.get(key)))

    root = ET.parse(meta_path).getroot()
    t.check_eq(root.get("type"), "desktop-application", "metainfo: a desktop application")
    t.check_eq(root.findtext("id"), APP_ID, "metainfo: id")
    launch = root.find("launchable")
    t.check(launch is not None and launch.get("type") == "desktop-id"
            and launch.text == os.path.basename(menu_path),
            "metainfo: launchable is the menu entry's file name")
    t.check_eq(root.findtext("provides/binary"), "ondrel", "metainfo: provides the binary")
    t.check_eq(root.findtext("icon"), APP_ID, "metainfo: stock icon is the application id")
    t.check_eq(root.findtext("name"), menu.get("Name"), "metainfo: name as in the menu entry")
    releases = [r.get("version") for r in root.findall("releases/release")]
    t.check(releases and max(releases, key=version_key) == version,
            "metainfo: newest release is the project's version %s (releases %r)" % (version, releases))
    with open(os.path.join(source, "NEWS.md"), encoding="utf-8") as f:
        notes = [(v, d) for v, d, _ in news_releases(f.read())]
    listed = [(r.get("version"), r.get("date")) for r in root.findall("releases/release")]
    t.check_eq(listed, notes, "metainfo: the releases of NEWS.md, newest first, with their dates")

    with open(os.path.join(source, "LICENSE"), encoding="utf-8") as f:
        licence = (f.readline().split() or [""])[0]
    t.check_eq(root.findtext("project_license"), licence, "metainfo: project_license is LICENSE's")
    t.check(bool((root.findtext("developer_name") or "").strip()), "metainfo: a developer name")
    homepage = urllib.parse.urlparse(root.findtext("url[@type='homepage']") or "")
    t.check(homepage.scheme == "https" and homepage.netloc, "metainfo: an https homepage (%s)" % homepage.geturl())

    shots = root.findall("screenshots/screenshot")
    t.check(len(shots) == 1 and shots[0].get("type") == "default" and shots[0].findtext("caption"),
            "metainfo: one default screenshot with a caption")
    image = shots[0].find("image") if shots else None
    url = urllib.parse.urlparse(image.text if image is not None else "")
    t.check(url.scheme == "https" and url.path.endswith("/docs/screenshot.png"),
            "metainfo: the screenshot is the README's picture, docs/screenshot.png (%s)" % url.geturl())
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        t.check("(docs/screenshot.png)" in f.read(), "README: shows docs/screenshot.png")
    size = png_size(os.path.join(source, "docs", "screenshot.png"))
    given = (int(image.get("width", 0)), int(image.get("height", 0))) if image is not None else None
    t.check(size is not None and given == size,
            "metainfo: the screenshot's size is the picture's (%r, the file %r)" % (given, size))
    t.finish()


if __name__ == "__main__":
    main()
