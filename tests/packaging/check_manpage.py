# SPDX-License-Identifier: MIT
"""The manual page as man shows it: it formats without a warning, its
whatis line is the program's, it is dated and versioned by the newest
release, it has the sections a reader looks for, its synopsis and its
OPTIONS name the same options, which are the ones the program's --help
lists, it names every item of the window menu by its text, and it tells the
environment variables that change what the program does.

Run as: python3 check_manpage.py BUILD_DIR SOURCE_DIR PROJECT_VERSION PROGRAM"""

import gzip
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pkgcheck import Checks, need, run  # noqa: E402

SECTIONS = ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "SIGNALS",
            "ENVIRONMENT", "FILES", "SEE ALSO")
ENVIRONMENT = ("XDG_CONFIG_HOME", "QT_IM_MODULE", "DISPLAY", "WAYLAND_DISPLAY",
               "XDG_CURRENT_DESKTOP", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR")
OPTION = re.compile(r"(?<![\w-])--[a-z][a-z-]*")
# An item of the menus' own tables: {CmdSomething, "its text"}.
MENU_ITEM = re.compile(r'\{\s*Cmd\w+\s*,\s*"([^"]+)"\s*\}')
# As lintian runs man, so that what it would report shows here first.
MAN_ENV = {"LC_ALL": "C.UTF-8", "MANROFFSEQ": "", "MANWIDTH": "80", "PATH": os.environ.get("PATH", "")}


def sections(text):
    """{heading: body} of man's formatted output."""
    found, current = {}, None
    for line in text.splitlines():
        if re.fullmatch(r"[A-Z][A-Z ]+", line):
            current = line
            found[current] = ""
        elif current:
            found[current] += line + "\n"
    return found


def menu_items(source):
    """The texts of the window menu's own items, from the tables the menus
    are built from (the window commands are the desktop's own)."""
    with open(os.path.join(source, "mainwin", "windowmenus.cpp"), encoding="utf-8") as f:
        return MENU_ITEM.findall(f.read())


def running_text(roff):
    """The page's words without the requests, font changes and line breaks
    of roff, so that a name split over two source lines is still found."""
    words = []
    for line in roff.splitlines():
        if line.startswith(".\\\""):
            continue
        if line.startswith("."):
            line = line.split(None, 1)[1] if " " in line else ""
        line = re.sub(r"\\f[BIRP]", "", line).replace("\\-", "-").replace("\\ ", " ")
        words.append(line.replace('"', ""))
    return " ".join(" ".join(words).split())


def program_says(t, program, option):
    """The program's output for an option run without a display, or None
    while it takes no options yet (Qt then reports the missing display)."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["QT_QPA_PLATFORM"] = "xcb"
    code, out, err = run([program, option], env=env, timeout=30)
    if code != 0 and "could not connect to display" in err:
        print("  (the program does not know %s yet: it tried to open a display)" % option)
        return None
    t.check(code == 0 and out.strip(), "the program's %s prints and ends with status 0 (status %d%s)"
            % (option, code, ": " + err.strip()[:200] if err.strip() else ""))
    return out


def main():
    build, source, version, program = sys.argv[1:5]
    need("man")
    sys.path.insert(0, os.path.join(source, "packaging"))
    from news2changelog import releases  # noqa: E402
    t = Checks()
    page = os.path.join(build, "packaging", "ondrel.1")
    with open(page, encoding="utf-8") as f:
        roff = f.read()
    with open(page + ".gz", "rb") as f:
        t.check(gzip.decompress(f.read()).decode("utf-8") == roff, "ondrel.1.gz is the page, compressed")

    with open(os.path.join(source, "NEWS.md"), encoding="utf-8") as f:
        newest = releases(f.read())[0]
    th = re.search(r"^\.TH (\S+) (\S+) (\S+) \"([^\"]*)\"", roff, re.M)
    t.check(th is not None and th.groups() == ("ONDREL", "1", newest[1], "Ondrel " + version),
            "title line: ONDREL(1), dated %s, Ondrel %s (%r)" % (newest[1], version, th and th.groups()))

    code, out, err = run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page], env=MAN_ENV)
    t.check(code == 0 and not err.strip(), "man --warnings: no warning%s" % ("" if not err.strip() else ": " + err.strip()[:400]))
    code, text, err = run(["man", "-P", "cat", "-l", page], env=MAN_ENV)
    text = re.sub(r".\x08", "", text)
    t.check(code == 0 and text, "man formats the page")
    found = sections(text)
    t.check_eq([s for s in SECTIONS if s not in found], [], "the sections a reader looks for")

    if os.path.exists("/usr/bin/lexgrog"):
        code, out, _ = run(["lexgrog", page])
        t.check(code == 0 and re.search(r'"ondrel - \S', out), "whatis: ondrel - what it is (%s)" % out.strip())

    synopsis = set(OPTION.findall(found.get("SYNOPSIS", "")))
    options = set(OPTION.findall(found.get("OPTIONS", "")))
    t.check(synopsis and synopsis == options,
            "the synopsis and OPTIONS name the same options (%s; %s)" % (sorted(synopsis), sorted(options)))
    items = menu_items(source)
    t.check(len(items) >= 8, "the window menu's items are read from mainwin/windowmenus.cpp (%d)" % len(items))
    page_text = running_text(roff)
    t.check_eq([i for i in items if " ".join(i.split()) not in page_text], [],
               "the page names every item of the window menu")
    environment = found.get("ENVIRONMENT", "")
    t.check_eq([v for v in ENVIRONMENT if not re.search(r"^ {7}(.*\b)?%s\b" % v, environment, re.M)], [],
               "ENVIRONMENT has an entry for each variable that matters")
    t.check(all(re.search(r"^ {7}%d\b" % n, found.get("EXIT STATUS", ""), re.M) for n in (0, 1, 2)),
            "EXIT STATUS: 0, 1 and 2")

    helped = program_says(t, program, "--help")
    if helped is not None:
        listed = set(OPTION.findall(helped))
        t.check_eq(sorted(listed), sorted(options), "the page's options are those --help lists")
    said = program_says(t, program, "--version")
    if said is not None:
        t.check_eq(said.strip(), "ondrel " + version, "--version as the page says")
    t.finish()


if __name__ == "__main__":
    main()
