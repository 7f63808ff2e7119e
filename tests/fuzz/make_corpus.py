#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the seed corpus of the fuzz targets (committed; rerun after a change).

Seeds are files a user or an editor could leave, each also with a few op
scripts. Layouts are described at the top of fuzz_ini.cpp and fuzz_schedule.cpp.
The corpus's other files (named by their SHA-1) are inputs the fuzzers found
that add coverage, kept with `fuzz_x -merge=1 corpus/fuzz_x NEW_INPUTS_DIR`.
"""
import hashlib
import pathlib

here = pathlib.Path(__file__).resolve().parent
data = here.parent / "data"

A = b"\x83\x41"   # katakana A in code page 932
DI = b"\x83\x61"  # the same lead byte, trail 'a'
KIGOU = b"\x81\x5d"  # a double-byte character whose trail byte is ']'

files = {
    "empty": b"",
    "crlf": b"[Position & Size Seting]\r\nIniCheckFlag=1\r\nWinPosX=-20\r\n[Option Seting]\r\nfontName=" + A + b"\r\n",
    "lf": b"[Option Seting]\nfontColor1=65280\nMessageBeep=1\n",
    "cr_only": b"[Month5]\r5=11 " + A + b"\r6=01 x\r",
    "bom": b"\xef\xbb\xbf[S]\r\nk=1\r\n",
    "bom_only": b"\xef\xbb\xbf",
    "no_final_break": b"[S]\r\nk=1",
    "duplicates": b"[S]\r\nk=1\r\nK=2\r\nk=3\r\n[s]\r\nk=4\r\n[S]\r\nj=5\r\n",
    "open_bracket": b"[S\r\nk=1\r\n[S]\r\nk=2\r\n[T]x]\r\nk=3\r\n",
    "lone_lead": b"[Month1]\r\n1=10 " + b"\x81" + b"\r\n2=01 \x9f\r\n[\x81]\r\n3=x\r\n",
    "trail_bracket": b"[" + KIGOU + b"]\r\nk=1\r\n[a" + KIGOU + b"b]\r\nk=2\r\n",
    "nul": b"[S]\r\nk=a\x00b\r\n\x00[T]\r\nj=1\r\n",
    "comments_blanks": b"; note\r\n\r\n  [ S ]  \r\n ; k=0\r\n  k  =   v  \r\n\t\r\n",
    "kana_keys": b"[" + A + b"]\r\n" + A + b"=1\r\n" + DI + b"=2\r\n",
    "junk": bytes(range(256)),
    "int_values": b"[S]\r\na=+12\r\nb=-0\r\nc=4294967297\r\nd=  7x\r\ne=\r\n",
    "bare_keys": b"[S]\r\nk\r\nk=hidden\r\n  j  \r\n[T\r\n[u=1\r\n",
    "semicolon_keys": b"[S]\r\n;c=hidden\r\n; note\r\n;\r\n",
    "empty_section": b"[]\r\nk=1\r\n[ ]\r\nj=2\r\n[S]\r\nk=3\r\n",
    "utf8_bom_text": "\ufeff[Option Seting]\r\nfontName=ＭＳ Ｐゴシック\r\n[Month5]\r\n5=11 こどもの日 ¥500 〜\r\n".encode("utf-8"),
    "utf16le": "\ufeff[Month5]\r\n5=11 こどもの日 😀\r\n[S]\r\nk=v\r\n".encode("utf-16-le"),
    "utf16be": "\ufeff[S]\r\nk=v\r\n; ソ表\r\n".encode("utf-16-be"),
    "utf16_lone_surrogate": b"\xff\xfe" + "[S]\r\nk=".encode("utf-16-le") + b"\x00\xd8" + "\r\n".encode("utf-16-le"),
    "utf16_odd_length": b"\xff\xfe" + "[S]\r\nk=v".encode("utf-16-le") + b"\x41",
    "utf16_mark_only": b"\xff\xfe",
}
for name in ("handwritten.ini", "first_close.ini", "first_start.ini", "handwritten_after.ini"):
    path = data / name
    if path.exists():
        files[name.replace(".", "_")] = path.read_bytes()


def text(b):
    assert len(b) < 256
    return bytes([len(b)]) + b


def op(remove, sec_pick, key_pick, literal_value):
    return bytes([(1 if remove else 0) | (sec_pick << 1) | (key_pick << 4) | (0x80 if literal_value else 0)])


# Pick 7 reads a literal name; 5 and 6 take a name the file holds (one index byte).
scripts = [
    op(False, 7, 7, True) + text(b"New") + text(b"key") + text(b"  lead blanks"),
    op(False, 0, 0, True) + text(b"x" * 254) + op(True, 0, 0, False),
    op(False, 5, 5, True) + b"\x00" + b"\x01" + text(b"replaced " + A) + op(True, 6, 6, False) + b"\x02\x02",
    op(False, 7, 7, True) + text(b"bad]") + text(b"k") + text(b"v")
    + op(False, 7, 7, True) + text(b"S") + text(b"a=b") + text(b"v")
    + op(False, 7, 7, True) + text(b"S") + text(b";c") + text(b"v")
    + op(False, 7, 7, True) + text(b"S") + text(b"k") + text(b"a\r\nb"),
    op(False, 7, 7, True) + text(b"a\x81") + text(b"k") + text(b"v"),
    op(False, 7, 7, True) + text(A) + text(DI) + text(b"v") + op(True, 7, 7, False) + text(A) + text(A),
]


def write(target, name, content):
    out = here / "corpus" / target
    out.mkdir(parents=True, exist_ok=True)
    (out / name).write_bytes(content)


for fname, content in files.items():
    write("fuzz_ini", fname, content)
    for i, s in enumerate(scripts):
        write("fuzz_ini", f"{fname}_ops{i}", content + b"\x00OPS" + s)


def entry(month, day, flags, comment, file):
    pad = comment + (b" " if len(comment) % 2 else b"")
    return bytes([month, day, flags, len(pad) // 2]) + pad + file


month5 = (b"[Month5]\r\n1=10\r\n2=1\r\n3=11 \r\n4=1a mixed\r\n5=10  two spaces\r\n"
          b"6=zz bad\r\n7=" + A + b"x\r\n8=1" + b"\x81\x41" + b"x\r\n31=01 last\r\n"
          b"[Month2]\r\n29=10 leap\r\n30=10 never\r\n")
schedule = {
    "holiday": entry(5, 5, 0x11, b"a", month5),
    "kana": entry(5, 9, 0x10, A * 10, month5),
    "long": entry(1, 31, 0x01, A * 126, b""),
    "cut_in_char": entry(1, 1, 0x01, b"x" + A * 126, b""),
    "linebreak": entry(3, 3, 0x00, b"a\r\nb", b""),
    "out_of_range": entry(13, 32, 0xff, b"x", month5),
    "empty": entry(2, 29, 0x11, b"", month5),
    "bad_bytes": entry(4, 30, 0x1a, b"\x81", b"[Month4]\r\n30=\x81\x81\x81\r\n"),
}
for name, content in schedule.items():
    write("fuzz_schedule", name, content)
for name, content in files.items():
    write("fuzz_schedule", "file_" + name, bytes([5, 5, 0x11, 1]) + b"ab" + content)

print(hashlib.sha1(b"".join(sorted(files.values()))).hexdigest()[:8], "seed files written")
