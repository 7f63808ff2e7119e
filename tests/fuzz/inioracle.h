// SPDX-License-Identifier: MIT
#pragma once
// A second, deliberately plain reading of the INI rules of core/inifile.h and
// the encodings of core/profiletext.h: decode the file by its byte-order
// mark, split it into lines, classify each line on its own. The fuzz targets
// check the real reader and writer against it, so both have to agree on
// every file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/inifile.h"
#include "core/sjis.h"

namespace oracle {

enum class Kind { Blank, Section, Key };

struct Line {
    std::string_view bytes; // without its line break
    Kind kind = Kind::Blank;
    std::string_view name;  // section name or key, trimmed
    std::string_view value; // key lines: after '=' and the blanks after it; "" without '='
    int section = -1;       // index of the section line this line follows, -1 before any
};

// The text the INI rules read: code page 932 as it stands, or UTF-8.
struct Decoded {
    bool unicode = false;
    std::string text;
    ondrel::core::ini::Charset charset() const
    {
        return unicode ? ondrel::core::ini::Charset::Utf8 : ondrel::core::ini::Charset::Cp932;
    }
};

inline void putUtf8(std::string &out, uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The byte-order mark file starts with, or "".
inline std::string_view mark(std::string_view file)
{
    for (std::string_view m : {std::string_view("\xEF\xBB\xBF"), std::string_view("\xFF\xFE"),
                               std::string_view("\xFE\xFF")}) {
        if (file.substr(0, m.size()) == m)
            return m;
    }
    return {};
}

// A UTF-16 file becomes UTF-8, unit by unit; a pair of surrogates is one
// character, a lone one keeps its three-byte form, half a unit is U+FFFD.
inline Decoded decode(std::string_view file)
{
    Decoded d;
    const bool le = file.substr(0, 2) == "\xFF\xFE";
    const bool be = file.substr(0, 2) == "\xFE\xFF";
    if (file.substr(0, 3) == "\xEF\xBB\xBF") {
        d.unicode = true;
        d.text = std::string(file.substr(3));
    } else if (le || be) {
        d.unicode = true;
        std::vector<uint32_t> units;
        for (std::size_t i = 2; i + 1 < file.size(); i += 2) {
            const auto a = uint8_t(file[i]), b = uint8_t(file[i + 1]);
            units.push_back(le ? (b << 8 | a) : (a << 8 | b));
        }
        for (std::size_t i = 0; i < units.size(); ++i) {
            const uint32_t u = units[i];
            if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00
                && units[i + 1] < 0xE000) {
                putUtf8(d.text, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
                ++i;
            } else {
                putUtf8(d.text, u);
            }
        }
        if (file.size() % 2 == 1)
            putUtf8(d.text, 0xFFFD);
    } else {
        d.text = std::string(file);
    }
    return d;
}

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

inline std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

inline std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> out;
    std::size_t breaks = 1;
    for (const char c : text)
        breaks += c == '\r' || c == '\n';
    out.reserve(breaks);
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        out.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        out.push_back(text.substr(start));
    return out;
}

// Position of the last ']' that is a character of its own, or npos.
inline std::size_t lastCloseBracket(std::string_view s, bool cp932 = true)
{
    std::size_t close = std::string_view::npos;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (cp932 && ondrel::core::sjis::isLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size())
            ++i;
        else if (s[i] == ']')
            close = i;
    }
    return close;
}

inline std::vector<Line> parse(std::string_view text, bool cp932 = true)
{
    std::vector<Line> out;
    const std::vector<std::string_view> split = splitLines(text);
    out.reserve(split.size());
    int section = -1;
    for (std::string_view bytes : split) {
        Line l;
        l.bytes = bytes;
        const std::string_view t = trim(bytes);
        const std::size_t close = t.empty() || t.front() != '[' ? std::string_view::npos
                                                                 : lastCloseBracket(t.substr(1), cp932);
        if (t.empty()) {
            l.kind = Kind::Blank;
        } else if (close != std::string_view::npos) {
            l.kind = Kind::Section;
            l.name = trim(t.substr(1, close));
        } else if (const std::size_t eq = t.find('='); eq != std::string_view::npos) {
            l.kind = Kind::Key;
            l.name = trim(t.substr(0, eq));
            std::string_view v = bytes.substr(bytes.find('=') + 1);
            while (!v.empty() && isBlank(v.front()))
                v.remove_prefix(1);
            l.value = v;
        } else {
            l.kind = Kind::Key; // no '=': a key with an empty value
            l.name = t;
        }
        if (l.kind == Kind::Section)
            section = static_cast<int>(out.size());
        l.section = section;
        out.push_back(l);
    }
    return out;
}

inline std::vector<Line> parse(const Decoded &d) { return parse(d.text, !d.unicode); }

// Index of the first section line named section, or -1; "" names none.
inline int firstSection(const std::vector<Line> &lines, std::string_view section,
                        ondrel::core::ini::Charset cs = ondrel::core::ini::Charset::Cp932)
{
    section = trim(section);
    if (section.empty())
        return -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Kind::Section && ondrel::core::ini::namesEqual(lines[i].name, section, cs))
            return static_cast<int>(i);
    }
    return -1;
}

// True for the key lines of key in the first section named section.
inline bool isTarget(const std::vector<Line> &lines, int first, std::size_t i, std::string_view key,
                     ondrel::core::ini::Charset cs = ondrel::core::ini::Charset::Cp932)
{
    return first >= 0 && lines[i].section == first && lines[i].kind == Kind::Key
        && ondrel::core::ini::namesEqual(lines[i].name, trim(key), cs);
}

inline std::optional<std::string_view> lookup(const std::vector<Line> &lines, std::string_view section,
                                              std::string_view key,
                                              ondrel::core::ini::Charset cs = ondrel::core::ini::Charset::Cp932)
{
    const int first = firstSection(lines, section, cs);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (isTarget(lines, first, i, key, cs))
            return lines[i].value;
    }
    return std::nullopt;
}

// The lines a write of key in section must keep: all but blank lines and
// the key's own lines in the first section of its name (and, when the write
// made that section, its new header: dropNewHeader).
inline std::vector<std::string_view> keptLines(const std::vector<Line> &lines, std::string_view section,
                                               std::string_view key, bool dropNewHeader,
                                               ondrel::core::ini::Charset cs = ondrel::core::ini::Charset::Cp932)
{
    const int first = firstSection(lines, section, cs);
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Kind::Blank || isTarget(lines, first, i, key, cs))
            continue;
        if (dropNewHeader && static_cast<int>(i) == first)
            continue;
        out.push_back(lines[i].bytes);
    }
    return out;
}

} // namespace oracle
