"""The menu entry, the autostart entry and the AppStream data as shipped:
each passes its validator, and they agree with each other and the build
(one id, the program's name, the project's version).

Run as: python3 check_metadata.py SOURCE_DIR PROJECT_VERSION"""

import os
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pkgcheck import Checks, desktop_entry, need, run  # noqa: E402

APP_ID = "io.github.ondrel.Ondrel"


def version_key(v):
    return tuple(int(p) if p.isdigit() else p for p in v.replace("-", ".").split("."))


def main():
    source, version = sys.argv[1], sys.argv[2]
    need("desktop-file-validate", "appstreamcli")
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
    t.finish()


if __name__ == "__main__":
    main()
