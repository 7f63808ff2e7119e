// SPDX-License-Identifier: MIT
#include "core/inifile.h"

#include <cstring>
#include <string.h> // memrchr

#include "core/sjis.h"

namespace ondrel::core::ini {

namespace {

constexpr std::string_view kNewLine = "\r\n";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A byte that starts a double-byte character; none does in UTF-8 text.
bool isLead(char c, Charset cs)
{
    return cs == Charset::Cp932 && sjis::isLeadByte(static_cast<unsigned char>(c));
}

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

std::string_view trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    // A trail byte is never a blank (trail bytes are 0x40 and above), so
    // trimming from the right cannot cut a character.
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

struct Line {
    std::size_t begin = 0; // first byte of the line
    std::size_t end = 0;   // one past its last byte, before the line break
    std::size_t next = 0;  // first byte of the following line
};

// First c in text at or after from, or text.size().
std::size_t find(std::string_view text, char c, std::size_t from)
{
    const void *hit = std::memchr(text.data() + from, c, text.size() - from);
    return hit ? static_cast<std::size_t>(static_cast<const char *>(hit) - text.data()) : text.size();
}

// Start of the line after the one whose break is at brk (CRLF is one break).
std::size_t lineNext(std::string_view text, std::size_t brk)
{
    if (brk >= text.size())
        return text.size();
    if (text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n')
        return brk + 2;
    return brk + 1;
}

// Splits text into lines at CRLF, LF or CR. The next LF is found with memchr
// and remembered; a CR is only looked for before it. Each byte is looked at
// a bounded number of times whatever the mix of line ends.
class LineScanner {
public:
    LineScanner(std::string_view text, std::size_t pos) : m_text(text), m_pos(pos) {}

    bool next(Line &line)
    {
        const std::size_t n = m_text.size();
        if (m_pos >= n)
            return false;
        if (m_lf < m_pos || m_lf == kUnknown)
            m_lf = find('\n', n);
        const std::size_t brk = find('\r', m_lf);
        line.begin = m_pos;
        line.end = brk;
        line.next = lineNext(m_text, brk);
        m_pos = line.next;
        return true;
    }

private:
    static constexpr std::size_t kUnknown = std::string_view::npos;

    // First c in [m_pos, limit), or limit.
    std::size_t find(char c, std::size_t limit) const
    {
        const void *hit = std::memchr(m_text.data() + m_pos, c, limit - m_pos);
        return hit ? static_cast<std::size_t>(static_cast<const char *>(hit) - m_text.data()) : limit;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_lf = kUnknown; // the next LF at or after m_pos, size() for none
};

enum class Kind { Blank, Section, Key };

struct Parsed {
    Kind kind = Kind::Blank;
    std::string_view name;    // section name or key, trimmed
    std::size_t valuePos = 0; // key lines: first byte of the value
    bool bare = false;        // a key line without '='
};

// True when the byte at pos starts a character, judged from the bytes before
// it: the byte after one that cannot lead (a single-byte character or a
// trail) starts a character, and the lead-range bytes after that pair up.
bool startsCharacter(std::string_view text, std::size_t from, std::size_t pos, Charset cs)
{
    std::size_t run = 0;
    while (pos - run > from && isLead(text[pos - run - 1], cs))
        ++run;
    return run % 2 == 0;
}

// Name of a section line: from after '[' to the last ']' that is a character
// of its own (not the trail byte of a double-byte character). False when the
// line holds no such ']'.
bool sectionName(std::string_view text, std::size_t open, std::size_t end, std::string_view &name,
                 Charset cs)
{
    const std::size_t from = open + 1;
    std::size_t limit = end;
    while (limit > from) {
        const void *hit = memrchr(text.data() + from, ']', limit - from);
        if (!hit)
            return false;
        const std::size_t close = static_cast<std::size_t>(static_cast<const char *>(hit) - text.data());
        if (startsCharacter(text, from, close, cs)) {
            name = trim(text.substr(from, close - from));
            return true;
        }
        limit = close;
    }
    return false;
}

// Only the first non-blank byte: enough to skip lines of other sections.
std::size_t firstNonBlank(std::string_view text, const Line &line)
{
    std::size_t p = line.begin;
    while (p < line.end && isBlank(text[p]))
        ++p;
    return p;
}

Parsed parseLine(std::string_view text, const Line &line, Charset cs)
{
    Parsed out;
    const std::size_t p = firstNonBlank(text, line);
    if (p == line.end)
        return out;
    if (text[p] == '[' && sectionName(text, p, line.end, out.name, cs)) {
        out.kind = Kind::Section;
        return out;
    }
    // Every other line is a key, a '[' line without ']' and a ';' line too.
    out.kind = Kind::Key;
    // '=' is below the trail byte range, so a plain byte search is safe.
    const void *eq = std::memchr(text.data() + p, '=', line.end - p);
    if (!eq) {
        out.name = trim(text.substr(p, line.end - p));
        out.valuePos = line.end;
        out.bare = true;
        return out;
    }
    const std::size_t eqPos = static_cast<std::size_t>(static_cast<const char *>(eq) - text.data());
    out.name = trim(text.substr(p, eqPos - p));
    std::size_t v = eqPos + 1;
    while (v < line.end && isBlank(text[v]))
        ++v;
    out.valuePos = v;
    return out;
}

// Start of the run of blanks that ends at pos, not before from. Eight bytes
// at a time, so a huge run of blanks costs little.
std::size_t blankRunStart(std::string_view text, std::size_t from, std::size_t pos)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    constexpr uint64_t kLow = 0x7F7F7F7F7F7F7F7Full;
    // The high bit of each zero byte of x, exactly (no carries between bytes).
    const auto zeroBytes = [](uint64_t x) { return ~(((x & kLow) + kLow) | x | kLow); };
    while (pos - from >= 8) {
        uint64_t w;
        std::memcpy(&w, text.data() + pos - 8, 8);
        if ((zeroBytes(w ^ (kOnes * ' ')) | zeroBytes(w ^ (kOnes * '\t'))) != kHigh)
            break;
        pos -= 8;
    }
    while (pos > from && isBlank(text[pos - 1]))
        --pos;
    return pos;
}

// The first section line named section, found by its '[' alone so the lines
// of other sections are never split: a '[' starts a section line when only
// blanks stand between it and the start of its line. (A line break is never
// a trail byte, so the byte after one always starts a line.) Each blank is
// walked over at most once, by the first '[' after it.
bool findSection(std::string_view text, std::string_view section, Line &header, Charset cs)
{
    if (section.empty())
        return false; // "[]" never matches
    const std::size_t n = text.size();
    // The next CR and LF are remembered across candidates, so each byte is
    // searched over once whatever the line ends are.
    std::size_t nextCr = 0, nextLf = 0;
    bool first = true;
    const auto breakAfter = [&](std::size_t pos) {
        if (first || nextCr < pos)
            nextCr = find(text, '\r', pos);
        if (first || nextLf < pos)
            nextLf = find(text, '\n', pos);
        first = false;
        return nextCr < nextLf ? nextCr : nextLf;
    };

    std::size_t p = 0;
    while (p < n) {
        const void *hit = std::memchr(text.data() + p, '[', n - p);
        if (!hit)
            return false;
        const std::size_t open = static_cast<std::size_t>(static_cast<const char *>(hit) - text.data());
        const std::size_t start = blankRunStart(text, 0, open);
        const bool lineStart = start == 0 || text[start - 1] == '\r' || text[start - 1] == '\n';
        // A quick look at the name before the line's end is looked for.
        std::size_t q = open + 1;
        while (lineStart && q < n && isBlank(text[q]))
            ++q;
        const bool candidate = lineStart && n - q >= section.size()
                               && namesEqual(text.substr(q, section.size()), section, cs);
        const std::size_t end = breakAfter(open);
        std::string_view name;
        if (candidate && sectionName(text, open, end, name, cs) && namesEqual(name, section, cs)) {
            header = {start, end, lineNext(text, end)};
            return true;
        }
        // Not our section line, and no later '[' of this line can start one.
        p = lineNext(text, end);
    }
    return false;
}

bool hasLineBreakOrNul(std::string_view s)
{
    for (const char c : s) {
        if (c == '\r' || c == '\n' || c == '\0')
            return true;
    }
    return false;
}

bool hasCloseBracket(std::string_view s, Charset cs)
{
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (isLead(s[i], cs) && i + 1 < s.size())
            ++i;
        else if (s[i] == ']')
            return true;
    }
    return false;
}

// A lone lead byte at the end would take the ']' of "[name]", or the '=' of
// "key=value", as its trail byte.
bool endsInLeadByte(std::string_view s, Charset cs)
{
    bool lone = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        lone = isLead(s[i], cs) && i + 1 == s.size();
        if (isLead(s[i], cs))
            ++i;
    }
    return lone;
}

bool endsWithLineBreak(std::string_view text)
{
    return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

} // namespace

bool namesEqual(std::string_view a, std::string_view b, Charset cs)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (isLead(a[i], cs) && i + 1 < a.size()) {
            // The trail byte may be in the letter range: compare it as is.
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            ++i;
        } else if (foldAscii(a[i]) != foldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

std::optional<std::string_view> lookup(std::string_view text, std::string_view section,
                                       std::string_view key, Charset cs)
{
    section = trim(section);
    key = trim(key);
    Line line;
    if (!findSection(text, section, line, cs))
        return std::nullopt;
    LineScanner lines(text, line.next);
    while (lines.next(line)) {
        const Parsed p = parseLine(text, line, cs);
        if (p.kind == Kind::Section)
            return std::nullopt; // the first section of a name wins
        if (p.kind == Kind::Key && namesEqual(p.name, key, cs))
            return text.substr(p.valuePos, line.end - p.valuePos);
    }
    return std::nullopt;
}

std::vector<std::optional<std::string_view>> lookupMany(std::string_view text,
                                                        std::string_view section,
                                                        const std::vector<std::string> &keys,
                                                        Charset cs)
{
    std::vector<std::optional<std::string_view>> out(keys.size());
    section = trim(section);
    Line line;
    if (!findSection(text, section, line, cs))
        return out; // as most months of a profile are: no key to look at
    std::vector<std::string_view> wanted;
    wanted.reserve(keys.size());
    for (const std::string &k : keys)
        wanted.push_back(trim(k));
    std::size_t missing = keys.size();
    LineScanner lines(text, line.next);
    while (missing > 0 && lines.next(line)) {
        const Parsed p = parseLine(text, line, cs);
        if (p.kind == Kind::Section)
            break;
        if (p.kind != Kind::Key)
            continue;
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            if (!out[i] && namesEqual(p.name, wanted[i], cs)) {
                out[i] = text.substr(p.valuePos, line.end - p.valuePos);
                --missing;
            }
        }
    }
    return out;
}

bool storableSection(std::string_view section, Charset cs)
{
    section = trim(section);
    return !(section.empty() || hasLineBreakOrNul(section) || hasCloseBracket(section, cs)
             || endsInLeadByte(section, cs));
}

bool storable(std::string_view section, std::string_view key, std::optional<std::string_view> value,
              Charset cs)
{
    if (!storableSection(section, cs))
        return false;
    key = trim(key);
    if (key.empty() || hasLineBreakOrNul(key) || key.find('=') != std::string_view::npos
        || key.front() == '[' || endsInLeadByte(key, cs))
        return false;
    return !(value && hasLineBreakOrNul(*value));
}

std::optional<std::string> applyWrite(std::string_view text, std::string_view section,
                                      std::string_view key, std::optional<std::string_view> value,
                                      Charset cs)
{
    if (!storable(section, key, value, cs))
        return std::nullopt;
    section = trim(section);
    key = trim(key);

    Line line;
    if (!findSection(text, section, line, cs)) {
        if (!value)
            return std::string(text);
        std::string out;
        out.reserve(text.size() + section.size() + key.size() + value->size() + 8);
        out.append(text);
        if (!text.empty() && !endsWithLineBreak(text))
            out.append(kNewLine);
        out.append("[").append(section).append("]").append(kNewLine);
        out.append(key).append("=").append(*value).append(kNewLine);
        return out;
    }

    // Inside the section: the key's lines, and where a new key would go.
    LineScanner lines(text, line.next);
    Line insertAfter = line;
    std::vector<Line> matches; // key lines of this name; only the first is live
    Parsed live;
    while (lines.next(line)) {
        const Parsed p = parseLine(text, line, cs);
        if (p.kind == Kind::Section)
            break;
        if (p.kind == Kind::Blank)
            continue;
        insertAfter = line;
        if (namesEqual(p.name, key, cs)) {
            if (matches.empty())
                live = p;
            matches.push_back(line);
            if (value)
                break; // a replacement touches only the live line
        }
    }

    std::string out;
    if (!value) {
        if (matches.empty())
            return std::string(text);
        // Removing every line of the name, so no hidden duplicate comes to light.
        out.reserve(text.size());
        std::size_t copied = 0;
        for (const Line &m : matches) {
            out.append(text.substr(copied, m.begin - copied));
            copied = m.next;
        }
        out.append(text.substr(copied));
        return out;
    }

    if (!matches.empty()) {
        const Line &m = matches.front();
        const std::string_view old = text.substr(live.valuePos, m.end - live.valuePos);
        if (old == *value)
            return std::string(text);
        // The key as the user spelled it, '=' and the blanks after it stay.
        out.reserve(text.size() - old.size() + value->size() + 1);
        out.append(text.substr(0, live.valuePos));
        if (live.bare)
            out.push_back('=');
        out.append(*value);
        out.append(text.substr(m.end));
        return out;
    }

    const std::size_t at = insertAfter.next;
    out.reserve(text.size() + key.size() + value->size() + 5);
    out.append(text.substr(0, at));
    if (at == insertAfter.end) // the section's last line is the file's and has no line break
        out.append(kNewLine);
    out.append(key).append("=").append(*value).append(kNewLine);
    out.append(text.substr(at));
    return out;
}

std::optional<std::string> removeSection(std::string_view text, std::string_view section, Charset cs)
{
    if (!storableSection(section, cs))
        return std::nullopt;
    section = trim(section);
    Line line;
    if (!findSection(text, section, line, cs))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    out.append(text.substr(0, line.begin));
    LineScanner lines(text, line.next);
    bool inside = true;
    while (lines.next(line)) {
        const Parsed p = parseLine(text, line, cs);
        if (p.kind == Kind::Section)
            inside = namesEqual(p.name, section, cs);
        if (!inside)
            out.append(text.substr(line.begin, line.next - line.begin));
    }
    return out;
}

std::optional<int32_t> parseInt(std::string_view value)
{
    if (value.empty())
        return std::nullopt;
    std::size_t i = 0;
    while (i < value.size() && isBlank(value[i]))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    uint32_t n = 0; // unsigned, so overflow wraps modulo 2^32
    while (i < value.size() && value[i] >= '0' && value[i] <= '9') {
        n = n * 10u + static_cast<uint32_t>(value[i] - '0');
        ++i;
    }
    if (negative)
        n = 0u - n;
    return static_cast<int32_t>(n);
}

} // namespace ondrel::core::ini
