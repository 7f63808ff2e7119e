// SPDX-License-Identifier: MIT
#pragma once
// Profile texts a user, an editor or a broken disk can leave, each with one
// key that must read the same before and after the program writes to the
// file. Shared by the in-memory and the on-disk hostile tests.

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace hostile {

struct Text {
    const char *name;
    QByteArray text;
    QByteArray section, key; // the probe; not a key the program writes
    QByteArray value;        // as getString gives it; null: missing
};

template <std::size_t N>
QByteArray raw(const char (&s)[N]) { return QByteArray(s, qsizetype(N - 1)); }

// Deterministic junk: every byte value, line breaks and brackets included.
inline QByteArray junk(std::size_t n)
{
    QByteArray out(qsizetype(n), '\0');
    uint32_t x = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        out[qsizetype(i)] = char(x >> 23);
    }
    return out;
}

inline QByteArray bigFile(std::size_t target)
{
    QByteArray out;
    out.reserve(qsizetype(target + 4096));
    for (int s = 0; std::size_t(out.size()) < target; ++s) {
        out += "[Filler" + QByteArray::number(s) + "]\r\n";
        for (int k = 0; k < 40; ++k)
            out += "key" + QByteArray::number(k) + "=" + QByteArray(60, char('a' + k % 26)) + "\r\n";
    }
    return out;
}

inline QByteArray manySections(int n)
{
    QByteArray out;
    out.reserve(n * 24);
    for (int i = 0; i < n; ++i)
        out += "[Sec" + QByteArray::number(i) + "]\r\nk=" + QByteArray::number(i) + "\r\n";
    return out;
}

inline std::vector<Text> texts()
{
    const QByteArray tail = "\r\n[S]\r\nk=v\r\n";
    QByteArray everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte += char(i);
    const QByteArray S = "S", k = "k", v = "v";
    return {
        {"binary junk", junk(64 * 1024) + tail, S, k, v},
        {"every byte value", everyByte + tail, S, k, v},
        {"NUL bytes", raw("[S]\r\n\0\0\0\r\nk=a\0b\r\n\0[T]\r\nj=1\r\n"), S, k, "a"},
        {"lone lead byte ends a value line", "[S]\r\nj=x\x81\r\nk=v\r\n", S, "j", "x\x81"},
        {"lone lead byte ends the file", "[S]\r\nk=v\r\nj=\x9f", S, k, v},
        {"lead byte swallows a section's ']'", "[S\x81]\r\nk=1\r\n[S]\r\nk=2\r\n", S, k, "2"},
        {"20 MB file", bigFile(20u << 20) + tail, "Filler3", "key7", QByteArray(60, 'h')},
        {"100 000 sections", manySections(100000), "Sec99999", k, "99999"},
        {"1 MB line", "[S]\r\nlong=" + QByteArray(1 << 20, 'x') + "\r\nk=v\r\n", S, "long", QByteArray(254, 'x')},
        {"1 MB line without '='", "[S]\r\n" + QByteArray(1 << 20, '[') + "\r\nk=v\r\n", S, k, v},
        {"duplicate sections and keys", "[S]\r\nk=1\r\nk=2\r\n[S]\r\nk=3\r\nj=4\r\n", S, k, "1"},
        {"duplicate section hides its keys", "[S]\r\nk=1\r\n[S]\r\nj=4\r\n", S, "j", QByteArray()},
        {"keys differing only in case", "[S]\r\nK=1\r\nk=2\r\n[s]\r\nk=3\r\n", "s", k, "1"},
        {"'[' lines without ']'", "[S\r\nk=1\r\n[S]\r\n[k=2\r\nk=3\r\n[T\r\n", S, k, "3"},
        {"UTF-8 BOM", "\xEF\xBB\xBF[S]\r\nk=v\r\n", S, k, v},
        {"LF endings", "[S]\nk=v\nj=1\n", S, k, v},
        {"CR-only endings", "[S]\rk=v\rj=1\r", S, k, v},
        {"mixed endings, none at the end", "[T]\rx=0\n\n[S]\r\nk=v", S, k, v},
        {"the program's sections, hand-edited",
         "[Option Seting]\r\n fontname = \x82\x6c\x82\x72 Mincho\r\nFONTCOLOR1=abc\r\n[month5]\r\n5=zz bad\r\n"
         "[Position & Size Seting]\r\nWinPosX=-99999999999\r\n[S]\r\nk=v\r\n",
         S, k, v},
    };
}

} // namespace hostile
