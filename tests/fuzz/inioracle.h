// SPDX-License-Identifier: MIT
#pragma once
// A second, deliberately plain reading of the INI rules of core/inifile.h:
// split into lines, classify each line on its own. The fuzz targets check the
// real reader and writer against it, so both have to agree on every file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/inifile.h"
#include "core/sjis.h"

namespace oracle {

enum class Kind { Blank, Comment, Section, Key, Other };

struct Line {
    std::string_view bytes; // without its line break
    Kind kind = Kind::Blank;
    std::string_view name;  // section name or key, trimmed
    std::string_view value; // key lines: after '=' and the blanks after it
    int section = -1;       // index of the section line this line follows, -1 before any
};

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
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<std::string_view> out;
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
inline std::size_t lastCloseBracket(std::string_view s)
{
    std::size_t close = std::string_view::npos;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (ondrel::core::sjis::isLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size())
            ++i;
        else if (s[i] == ']')
            close = i;
    }
    return close;
}

inline std::vector<Line> parse(std::string_view text)
{
    std::vector<Line> out;
    int section = -1;
    for (std::string_view bytes : splitLines(text)) {
        Line l;
        l.bytes = bytes;
        const std::string_view t = trim(bytes);
        if (t.empty()) {
            l.kind = Kind::Blank;
        } else if (t.front() == ';') {
            l.kind = Kind::Comment;
        } else if (t.front() == '[') {
            const std::size_t close = lastCloseBracket(t.substr(1));
            if (close == std::string_view::npos) {
                l.kind = Kind::Other;
            } else {
                l.kind = Kind::Section;
                l.name = trim(t.substr(1, close));
            }
        } else if (const std::size_t eq = t.find('='); eq != std::string_view::npos) {
            l.kind = Kind::Key;
            l.name = trim(t.substr(0, eq));
            std::string_view v = bytes.substr(bytes.find('=') + 1);
            while (!v.empty() && isBlank(v.front()))
                v.remove_prefix(1);
            l.value = v;
        } else {
            l.kind = Kind::Other;
        }
        if (l.kind == Kind::Section)
            section = static_cast<int>(out.size());
        l.section = section;
        out.push_back(l);
    }
    return out;
}

// Index of the first section line named section, or -1.
inline int firstSection(const std::vector<Line> &lines, std::string_view section)
{
    section = trim(section);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Kind::Section && ondrel::core::ini::namesEqual(lines[i].name, section))
            return static_cast<int>(i);
    }
    return -1;
}

// True for the key lines of key in the first section named section.
inline bool isTarget(const std::vector<Line> &lines, int first, std::size_t i, std::string_view key)
{
    return first >= 0 && lines[i].section == first && lines[i].kind == Kind::Key
        && ondrel::core::ini::namesEqual(lines[i].name, trim(key));
}

inline std::optional<std::string_view> lookup(const std::vector<Line> &lines,
                                              std::string_view section, std::string_view key)
{
    const int first = firstSection(lines, section);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (isTarget(lines, first, i, key))
            return lines[i].value;
    }
    return std::nullopt;
}

// The lines a write of key in section must keep: all but blank lines and
// the key's own lines in the first section of its name (and, when the write
// made that section, its new header: dropNewHeader).
inline std::vector<std::string_view> keptLines(const std::vector<Line> &lines, std::string_view section,
                                               std::string_view key, bool dropNewHeader)
{
    const int first = firstSection(lines, section);
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Kind::Blank || isTarget(lines, first, i, key))
            continue;
        if (dropNewHeader && static_cast<int>(i) == first)
            continue;
        out.push_back(lines[i].bytes);
    }
    return out;
}

} // namespace oracle
