# SPDX-License-Identifier: MIT
"""The Debian package as apt, dpkg and lintian see it: built by CPack from
the install rules, it holds exactly the installed files under /usr, owned
by root, the program stripped and hardened; lintian has nothing to say
about it, even at its most pedantic; its changelog is the release notes'.
Its Depends name real Debian packages, the Qt 6 libraries with versions
from dpkg-shlibdeps, the xcb platform plugin, Qt's translations and the
Japanese fonts; libcanberra is recommended, and what would bring a sound
server or types Japanese is only suggested. apt can install it on a system
with nothing installed, pulling everything from the archive and no sound
server; and dpkg unpacks it into an empty root and removes it without a
trace.

Run as: python3 check_deb.py BUILD_DIR SOURCE_DIR PROJECT_VERSION"""

import email.utils
import glob
import gzip
import os
import re
import shutil
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pkgcheck import Checks, need, run, tree  # noqa: E402
from check_install import expected_files  # noqa: E402

# Named by the package itself, or by dpkg-shlibdeps from what the program links.
REQUIRED = {
    "qt6-qpa-plugins": False, "qt6-translations-l10n": False,
    "fonts-ipafont-gothic": False, "fonts-ipafont-mincho": False,
    "libqt6core6": True, "libqt6gui6": True, "libqt6widgets6": True,
    "libc6": True, "libstdc++6": True, "libxcb1": False,
}
# Suggested alternatives: an input method's Qt 6 module, and its Japanese engine.
SUGGESTED_GROUPS = (["fcitx5-frontend-qt6", "ibus"], ["fcitx5-mozc", "ibus-mozc"])
# What must never come along with the package, Recommends included.
SOUND_SERVERS = {"pulseaudio", "pipewire", "pipewire-pulse", "pipewire-bin", "rtkit",
                 "jackd", "jackd2", "libjack0", "libjack-jackd2-0", "libpulse0"}


def control_fields(text):
    fields, key = {}, None
    for line in text.splitlines():
        if line.startswith((" ", "\t")) and key:
            fields[key] += "\n" + line
        elif ":" in line:
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    return fields


def depends(text):
    """[[(name, constraint or None), ...alternatives], ...]"""
    groups = []
    for group in filter(None, (g.strip() for g in text.split(","))):
        alts = []
        for alt in group.split("|"):
            m = re.fullmatch(r"\s*([a-z0-9][a-z0-9+.-]*)(?::\w+)?\s*(?:\(([^)]*)\))?\s*", alt)
            alts.append((m.group(1), m.group(2)) if m else (alt.strip(), "unparsable"))
        groups.append(alts)
    return groups


def apt_candidate(name):
    code, out, _ = run(["apt-cache", "policy", name])
    m = re.search(r"Candidate:\s*(\S+)", out)
    return m.group(1) if code == 0 and m and m.group(1) != "(none)" else None


def main():
    build, source, version = sys.argv[1], sys.argv[2], sys.argv[3]
    need("cpack", "dpkg-deb", "dpkg-shlibdeps", "dpkg", "dpkg-parsechangelog", "lintian", "readelf")
    sys.path.insert(0, os.path.join(source, "packaging"))
    from news2changelog import releases  # noqa: E402
    t = Checks()
    work = tempfile.mkdtemp(prefix="ondrel-deb-")
    try:
        code, out, err = run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"),
                              "-B", work])
        if not t.check(code == 0, "cpack builds the package%s" % ("" if code == 0 else ": " + (out + err)[-800:])):
            t.finish()
        arch = run(["dpkg", "--print-architecture"])[1].strip()
        debs = glob.glob(os.path.join(work, "*.deb"))
        t.check_eq([os.path.basename(d) for d in debs], ["ondrel_%s_%s.deb" % (version, arch)],
                   "one package, named as Debian names them")
        if not debs:
            t.finish()
        deb = debs[0]

        fields = control_fields(run(["dpkg-deb", "-f", deb])[1])
        for key, want in (("Package", "ondrel"), ("Version", version), ("Architecture", arch),
                          ("Section", "utils"), ("Priority", "optional")):
            t.check_eq(fields.get(key), want, "control: %s" % key)
        t.check(re.fullmatch(r"[^<>]+ <[^<>@\s]+@[^<>\s]+>", fields.get("Maintainer", "")),
                "control: Maintainer is a name and an address (%r)" % fields.get("Maintainer"))
        desc = fields.get("Description", "").split("\n")
        t.check(len(desc) > 1 and desc[0] and all(l.startswith(" ") and len(l) <= 80 for l in desc[1:]),
                "control: a summary and an indented long description in lines of at most 80")

        groups = depends(fields.get("Depends", ""))
        plain = {alts[0][0]: alts[0][1] for alts in groups if len(alts) == 1}
        names = [name for alts in groups for name, _ in alts]
        t.check_eq(len(names), len(set(names)), "Depends: no package named twice")
        for name, versioned in REQUIRED.items():
            t.check(name in plain, "Depends: %s" % name)
            if versioned and name in plain:
                t.check(bool(plain[name]) and plain[name].startswith(">="),
                        "Depends: %s with a lower version bound from dpkg-shlibdeps (%r)" % (name, plain[name]))
        t.check(not [n for n in names if n.endswith("-dev")], "Depends: no development package")
        qt = plain.get("libqt6widgets6") or ""
        t.check(re.match(r">=\s*6\.", qt) is not None, "Depends: Qt 6 widgets (%r)" % qt)
        recommends = [n for alts in depends(fields.get("Recommends", "")) for n, _ in alts]
        suggests_groups = [[n for n, _ in alts] for alts in depends(fields.get("Suggests", ""))]
        suggests = [n for alts in suggests_groups for n in alts]
        t.check("libcanberra0" in recommends, "Recommends: libcanberra0, for the beep (%r)" % recommends)
        t.check("libcanberra-pulse" in suggests and "libcanberra-pulse" not in names + recommends,
                "libcanberra-pulse is only suggested")
        servers = SOUND_SERVERS & set(names + recommends)
        t.check(not servers, "Depends and Recommends name no sound server%s"
                % ("" if not servers else " (%s)" % ", ".join(sorted(servers))))
        for group in SUGGESTED_GROUPS:
            t.check(group in suggests_groups, "Suggests: %s (%r)" % (" | ".join(group), suggests_groups))
        meta = ET.parse(os.path.join(source, "packaging", "io.github.ondrel.Ondrel.metainfo.xml")).getroot()
        homepage = meta.findtext("url[@type='homepage']")
        t.check(fields.get("Homepage", "").startswith("https://") and fields.get("Homepage") == homepage,
                "control: Homepage %r, the metainfo's homepage %r" % (fields.get("Homepage"), homepage))
        if shutil.which("apt-cache"):
            for name in sorted(set(names) | set(REQUIRED) | set(recommends) | set(suggests)):
                t.check(apt_candidate(name) is not None, "%s is a package apt can install" % name)

        listing = run(["dpkg-deb", "-c", deb])[1].splitlines()
        entries = []
        for line in listing:
            parts = line.split(None, 5)
            if len(parts) == 6:
                entries.append((parts[0], parts[1], parts[5].split(" -> ")[0]))
        files = {p[len("./usr/"):] for mode, _, p in entries if not mode.startswith("d")}
        t.check_eq(sorted(files), sorted(expected_files()), "contents: the installed files under /usr")
        t.check(all(p.startswith("./usr/") or p == "./" for _, _, p in entries), "contents: nothing outside /usr")
        t.check(all(owner == "root/root" for _, owner, _ in entries), "contents: all owned by root")
        modes = {p[len("./usr/"):]: mode for mode, _, p in entries}
        t.check_eq(modes.get("bin/ondrel"), "-rwxr-xr-x", "contents: the program's mode")
        t.check(all(m == "-rw-r--r--" for f, m in modes.items() if f in files and f != "bin/ondrel"),
                "contents: data files are 0644")

        unpacked = os.path.join(work, "unpacked")
        run(["dpkg-deb", "-x", deb, unpacked])
        program = os.path.join(unpacked, "usr", "bin", "ondrel")
        if shutil.which("file"):
            out = run(["file", "-b", program])[1]
            t.check("ELF" in out and ", stripped" in out, "the program is stripped (%s)" % out.strip()[:60])
        # The beep loads libcanberra itself; while the program still links
        # it, dpkg-shlibdeps names it in Depends too, and only then.
        needed = re.findall(r"\(NEEDED\).*\[(.*)\]", run(["readelf", "-d", program])[1])
        links_canberra = any(lib.startswith("libcanberra.so") for lib in needed)
        t.check(("libcanberra0" in plain) == links_canberra,
                "Depends names libcanberra0 exactly when the program links it (links it: %s)" % links_canberra)

        # At every level, experimental tags included: E and W are what the
        # archive refuses or frowns on; the hardening and strip tags are I.
        code, out, err = run(["lintian", "--pedantic", "--display-info", "--display-experimental",
                              "--no-tag-display-limit", deb], timeout=240)
        tags = [l for l in out.splitlines() if re.match(r"^[EWIPXO]: ", l)]
        serious = [l for l in tags if l[0] in "EW"]
        t.check(not serious, "lintian: no error or warning%s" % ("" if not serious else ": " + "; ".join(serious)))
        t.check(not tags, "lintian --pedantic -I -E: no remark at all%s" % ("" if not tags else ": " + "; ".join(tags)))

        with open(os.path.join(unpacked, "usr/share/doc/ondrel/changelog.gz"), "rb") as f:
            raw = f.read()
        t.check(raw[:3] == b"\x1f\x8b\x08" and raw[4:8] == b"\0\0\0\0" and raw[8] == 2,
                "changelog.gz: gzip at its best compression, without a time stamp")
        plain_log = os.path.join(work, "changelog")
        with open(plain_log, "wb") as f:
            f.write(gzip.decompress(raw))
        code, out, err = run(["dpkg-parsechangelog", "-l", plain_log, "--all", "--format", "rfc822"])
        t.check(code == 0 and not err.strip(), "changelog: dpkg-parsechangelog reads it without a remark%s"
                % ("" if code == 0 and not err.strip() else ": " + err.strip()[-300:]))
        entries = [control_fields(p) for p in out.split("\n\n") if p.strip()]
        logged = [(e.get("Version"), email.utils.parsedate_to_datetime(e["Date"]).date().isoformat())
                  for e in entries if "Date" in e]
        with open(os.path.join(source, "NEWS.md"), encoding="utf-8") as f:
            notes = [(v, d) for v, d, _ in releases(f.read())]
        t.check_eq(logged, notes, "changelog: one entry per release in NEWS.md, with its version and date")
        t.check(bool(logged) and logged[0][0] == version,
                "changelog: the newest entry is this package's version %s" % version)
        for rel in ("share/applications/io.github.ondrel.Ondrel.desktop",
                    "share/ondrel/autostart/io.github.ondrel.Ondrel.desktop"):
            if shutil.which("desktop-file-validate"):
                code, out, err = run(["desktop-file-validate", os.path.join(unpacked, "usr", rel)])
                t.check(code == 0 and not (out + err).strip(), "unpacked %s validates" % rel)

        lists = glob.glob("/var/lib/apt/lists/*_Packages*")
        if shutil.which("apt-get") and not lists:
            print("  (apt has no package lists: after apt-get update the install from the archive is checked)")
        elif shutil.which("apt-get"):
            # An empty dpkg status: apt must find every dependency in the
            # archive, as on a machine where none of them is installed yet.
            status = os.path.join(work, "empty-status")
            open(status, "w").close()
            code, out, err = run(["apt-get", "install", "--simulate", "-o", "Dir::State::status=" + status,
                                  "-o", "Debug::NoLocking=1", os.path.abspath(deb)])
            t.check(code == 0, "apt-get install --simulate ./ondrel_*.deb on an empty system succeeds%s"
                    % ("" if code == 0 else ": " + err.strip()[-400:]))
            installed = set(re.findall(r"^Inst (\S+)", out, re.M))
            wanted = {"ondrel", "qt6-qpa-plugins", "libqt6widgets6", "fonts-ipafont-gothic",
                      "fonts-ipafont-mincho", "libcanberra0", "qt6-translations-l10n"}
            t.check(wanted <= installed, "apt pulls the runtime dependencies%s"
                    % ("" if wanted <= installed else " (missing: %s)" % ", ".join(sorted(wanted - installed))))
            # apt installs Recommends by default: this is what a user gets.
            pulled = SOUND_SERVERS & installed
            t.check(not pulled, "apt pulls no sound server%s"
                    % ("" if not pulled else " (%s)" % ", ".join(sorted(pulled))))

        root = os.path.join(work, "root")
        for d in ("var/lib/dpkg/info", "var/lib/dpkg/updates"):
            os.makedirs(os.path.join(root, d))
        open(os.path.join(root, "var/lib/dpkg/status"), "w").close()
        dpkg = ["dpkg", "--root=" + root, "--log=/dev/null", "--force-script-chrootless"]
        if os.geteuid() != 0:
            dpkg.append("--force-not-root")
        code, out, err = run(dpkg + ["--force-depends", "-i", deb])
        t.check(code == 0, "dpkg unpacks and configures it in an empty root%s"
                % ("" if code == 0 else ": " + err.strip()[-400:]))
        usr = {f[len("usr/"):] for f in tree(root) if f.startswith("usr/")}
        t.check_eq(sorted(usr), sorted(expected_files()), "installed into the root: the package's files")
        code, out, err = run(dpkg + ["--purge", "ondrel"])
        left = [f for f in tree(root) if not f.startswith("var/lib/dpkg/")]
        t.check(code == 0 and not left, "purged: nothing of it is left%s"
                % ("" if not left else " (%s)" % ", ".join(left[:5])))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    t.finish()


if __name__ == "__main__":
    main()
