#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Makes the Debian package's changelog from the release notes (NEWS.md):
one entry per "## VERSION (YYYY-MM-DD)" heading, newest first, its
paragraphs and list items re-wrapped into changelog lines, compressed the
way Debian ships it (gzip -9n: best compression, no name, no time).

    news2changelog.py NEWS.md PACKAGE "NAME <address>" OUTPUT.gz

The build runs it; the packaging checks import releases()."""

import datetime
import email.utils
import gzip
import re
import sys
import textwrap

HEADING = re.compile(r"^## (\S+) \((\d{4}-\d{2}-\d{2})\)\s*$")
WIDTH = 76  # lintian's limit is 80; CJK characters are two columns wide


def plain(text):
    """Markdown's inline marks taken out: `code`, **strong**, [text](url)."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    return text.replace("`", "").replace("**", "")


def releases(text):
    """[(version, date, [("item" | "para", text), ...]), ...] in file order.
    Raises ValueError on a release heading that is not VERSION (DATE), on a
    date that is no date, and on text before the first release."""
    found = []
    block = None
    for number, line in enumerate(text.splitlines(), 1):
        if line.startswith("## "):
            m = HEADING.match(line)
            if not m:
                raise ValueError("line %d: a release heading is '## VERSION (YYYY-MM-DD)'" % number)
            datetime.date.fromisoformat(m.group(2))
            found.append((m.group(1), m.group(2), []))
            block = None
        elif line.startswith("#") or not found:
            continue  # the title and the words above the first release
        elif not line.strip():
            block = None
        elif line.startswith("- "):
            block = ["item", line[2:].strip()]
            found[-1][2].append(block)
        elif block is not None:
            block[1] += " " + line.strip()
        else:
            block = ["para", line.strip()]
            found[-1][2].append(block)
    return [(v, d, [(kind, plain(t)) for kind, t in blocks]) for v, d, blocks in found]


def changelog(text, package, maintainer):
    out = []
    for version, date, blocks in releases(text):
        when = datetime.datetime.fromisoformat(date).replace(tzinfo=datetime.timezone.utc)
        out.append("%s (%s) unstable; urgency=medium" % (package, version))
        out.append("")
        for kind, body in blocks:
            if kind == "item":
                out += textwrap.wrap(body, WIDTH, initial_indent="  * ", subsequent_indent="    ",
                                     break_long_words=False, break_on_hyphens=False)
            else:
                out += textwrap.wrap(body, WIDTH, initial_indent="  ", subsequent_indent="  ",
                                     break_long_words=False, break_on_hyphens=False)
                out.append("")
        if out[-1] == "":
            out.pop()
        out.append("")
        out.append(" -- %s  %s" % (maintainer, email.utils.format_datetime(when)))
        out.append("")
    return "\n".join(out[:-1]) + "\n"


def main():
    news, package, maintainer, output = sys.argv[1:5]
    with open(news, encoding="utf-8") as f:
        text = changelog(f.read(), package, maintainer)
    with open(output, "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=raw, mtime=0) as gz:
            gz.write(text.encode("utf-8"))


if __name__ == "__main__":
    main()
