# SPDX-License-Identifier: MIT
"""The licence as a redistributor reads it: LICENSE is the MIT licence,
the package's copyright file says the same in Debian's machine-readable
form (every file covered, every licence's text given, the MIT text word
for word LICENSE's), the README names it, and every source file starts
with its SPDX line, so a new file without one fails here.

Run as: python3 check_licence.py SOURCE_DIR"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pkgcheck import Checks  # noqa: E402

DEP5 = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
SPDX = "SPDX-License-Identifier: MIT"
SLASHES = (".cpp", ".cc", ".c", ".h", ".hpp", ".h.in")
HASHES = (".py", ".sh", ".cmake")
NOT_SOURCE = ("tests/fuzz/corpus/",)  # inputs, not code


def source_files(source):
    """Every file git tracks or would add (outside git, every file but builds)."""
    try:
        out = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others", "--exclude-standard"], capture_output=True, check=True,
                             timeout=60).stdout
        return sorted(p for p in out.decode("utf-8", "replace").split("\0") if p)
    except (OSError, subprocess.CalledProcessError):
        found = []
        for dirpath, dirs, files in os.walk(source):
            dirs[:] = [d for d in dirs if d != ".git" and not d.startswith("build")]
            found += [os.path.relpath(os.path.join(dirpath, f), source) for f in files]
        return sorted(found)


def comment_mark(source, rel):
    """'//' or '#' for a source file of ours, None for anything else."""
    if rel.startswith(NOT_SOURCE):
        return None
    name = os.path.basename(rel)
    if name.endswith(SLASHES):
        return "//"
    if name.endswith(HASHES) or name == "CMakeLists.txt":
        return "#"
    if "." not in name:
        try:
            with open(os.path.join(source, rel), "rb") as f:
                first = f.readline()
        except OSError:
            return None
        if first.startswith(b"#!") and re.search(rb"\b(sh|bash|python3?)\b", first):
            return "#"
    return None


def head_lines(path, count):
    with open(path, encoding="utf-8", errors="replace") as f:
        return [f.readline().rstrip("\n") for _ in range(count)]


def paragraphs(text):
    """Debian control-style paragraphs as lists of (field, value, [continuation lines])."""
    result = []
    for block in re.split(r"\n\s*\n", text.strip()):
        fields = []
        for line in block.splitlines():
            if line.startswith((" ", "\t")) and fields:
                fields[-1][2].append(line[1:])
            elif ":" in line:
                key, _, value = line.partition(":")
                fields.append((key, value.strip(), []))
        result.append(fields)
    return result


def main():
    source = sys.argv[1]
    t = Checks()
    with open(os.path.join(source, "LICENSE"), encoding="utf-8") as f:
        licence = f.read()
    t.check(licence.startswith("MIT License\n"), "LICENSE is the MIT licence")
    holder = re.search(r"^Copyright \(c\) (.+)$", licence, re.M)
    t.check(holder is not None, "LICENSE names its copyright holder")
    body = licence[licence.find("Permission is hereby granted"):]
    t.check(body.startswith("Permission") and "WITHOUT WARRANTY OF ANY KIND" in body, "LICENSE has the MIT text")

    with open(os.path.join(source, "packaging", "copyright"), encoding="utf-8") as f:
        paras = paragraphs(f.read())
    header = {k: v for k, v, _ in paras[0]} if paras else {}
    t.check_eq(header.get("Format"), DEP5, "copyright: in Debian's machine-readable format")
    t.check_eq(header.get("Upstream-Name"), "Ondrel", "copyright: Upstream-Name")
    files = [{k: v for k, v, _ in p} for p in paras[1:] if p and p[0][0] == "Files"]
    everything = [p for p in files if p.get("Files") == "*"]
    t.check(len(everything) == 1 and everything[0].get("License") == "MIT"
            and holder and everything[0].get("Copyright") == holder.group(1),
            "copyright: every file is MIT, with LICENSE's holder (%r)" % everything)
    texts = {}
    for p in paras[1:]:
        for key, value, more in p:
            if key == "License" and more:
                texts[value] = "\n".join("" if l == "." else l for l in more)
    used = {p.get("License") for p in files}
    t.check_eq(sorted(n for n in used if n not in texts), [], "copyright: every licence named has its text")
    t.check_eq(texts.get("MIT", "").strip(), body.strip(), "copyright: the MIT text is LICENSE's, word for word")

    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    t.check(re.search(r"^## Licen[cs]e\n(.|\n)*?\bMIT\b(.|\n)*?LICENSE", readme, re.M) is not None,
            "README: a licence section naming MIT and LICENSE")

    checked, missing = 0, []
    for rel in source_files(source):
        mark = comment_mark(source, rel)
        if mark is None or not os.path.isfile(os.path.join(source, rel)):
            continue
        checked += 1
        first, second = head_lines(os.path.join(source, rel), 2)
        line = second if first.startswith("#!") else first
        if line != "%s %s" % (mark, SPDX):
            missing.append(rel)
    t.check(checked > 0 and not missing,
            "every source file starts with '%s' (after its #! line): %d files%s"
            % (SPDX, checked, "" if not missing else "; missing in %d: %s" % (len(missing), ", ".join(missing[:25]))))
    t.finish()


if __name__ == "__main__":
    main()
