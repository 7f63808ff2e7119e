#include "core/inifile.h"

#include <cstring>

#include "core/sjis.h"

namespace ondrel::core::ini {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kNewLine = "\r\n";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isLead(char c) { return sjis::isLeadByte(static_cast<unsigned char>(c)); }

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

// Splits text into lines at CRLF, LF or CR. Finds the breaks with memchr and
// remembers the next CR and LF it found, so each byte is looked at a bounded
// number of times whatever the mix of line ends.
class LineScanner {
public:
    explicit LineScanner(std::string_view text) : m_text(text)
    {
        if (text.substr(0, kBom.size()) == kBom)
            m_pos = kBom.size();
        m_cr = find('\r');
        m_lf = find('\n');
    }

    bool next(Line &line)
    {
        const std::size_t n = m_text.size();
        if (m_pos >= n)
            return false;
        if (m_cr < m_pos)
            m_cr = find('\r');
        if (m_lf < m_pos)
            m_lf = find('\n');
        const std::size_t brk = m_cr < m_lf ? m_cr : m_lf;
        line.begin = m_pos;
        line.end = brk;
        if (brk == n)
            line.next = n;
        else if (m_text[brk] == '\r' && brk + 1 < n && m_text[brk + 1] == '\n')
            line.next = brk + 2;
        else
            line.next = brk + 1;
        m_pos = line.next;
        return true;
    }

private:
    std::size_t find(char c) const
    {
        const void *hit = std::memchr(m_text.data() + m_pos, c, m_text.size() - m_pos);
        return hit ? static_cast<std::size_t>(static_cast<const char *>(hit) - m_text.data())
                   : m_text.size();
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_cr = 0; // a CR at or after the last lookup's start, size() for none
    std::size_t m_lf = 0;
};

enum class Kind { Blank, Comment, Section, Key, Other };

struct Parsed {
    Kind kind = Kind::Blank;
    std::string_view name;  // section name or key, trimmed
    std::size_t valuePos = 0; // key lines: first byte of the value
};

// Name of a section line: from after '[' to the last ']' that is a character
// of its own (not the trail byte of a double-byte character). False when the
// line holds no such ']'.
bool sectionName(std::string_view text, std::size_t open, std::size_t end, std::string_view &name)
{
    std::size_t close = std::string_view::npos;
    for (std::size_t i = open + 1; i < end; ++i) {
        if (isLead(text[i]) && i + 1 < end)
            ++i;
        else if (text[i] == ']')
            close = i;
    }
    if (close == std::string_view::npos)
        return false;
    name = trim(text.substr(open + 1, close - open - 1));
    return true;
}

// Only the first non-blank byte: enough to skip lines of other sections.
std::size_t firstNonBlank(std::string_view text, const Line &line)
{
    std::size_t p = line.begin;
    while (p < line.end && isBlank(text[p]))
        ++p;
    return p;
}

Parsed parseLine(std::string_view text, const Line &line)
{
    Parsed out;
    const std::size_t p = firstNonBlank(text, line);
    if (p == line.end)
        return out;
    const char c = text[p];
    if (c == ';') {
        out.kind = Kind::Comment;
        return out;
    }
    if (c == '[') {
        out.kind = sectionName(text, p, line.end, out.name) ? Kind::Section : Kind::Other;
        return out;
    }
    // '=' is below the trail byte range, so a plain byte search is safe.
    const void *eq = std::memchr(text.data() + p, '=', line.end - p);
    if (!eq) {
        out.kind = Kind::Other;
        return out;
    }
    const std::size_t eqPos = static_cast<std::size_t>(static_cast<const char *>(eq) - text.data());
    out.kind = Kind::Key;
    out.name = trim(text.substr(p, eqPos - p));
    std::size_t v = eqPos + 1;
    while (v < line.end && isBlank(text[v]))
        ++v;
    out.valuePos = v;
    return out;
}

// Section-line check without parsing key lines: true and the name when the
// line is a section line.
bool isSectionLine(std::string_view text, const Line &line, std::string_view &name)
{
    const std::size_t p = firstNonBlank(text, line);
    return p < line.end && text[p] == '[' && sectionName(text, p, line.end, name);
}

bool hasLineBreakOrNul(std::string_view s)
{
    for (const char c : s) {
        if (c == '\r' || c == '\n' || c == '\0')
            return true;
    }
    return false;
}

bool hasCloseBracket(std::string_view s)
{
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (isLead(s[i]) && i + 1 < s.size())
            ++i;
        else if (s[i] == ']')
            return true;
    }
    return false;
}

// A lone lead byte at the end would take the ']' of "[name]" as its trail byte.
bool endsInLeadByte(std::string_view s)
{
    bool lone = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        lone = isLead(s[i]) && i + 1 == s.size();
        if (isLead(s[i]))
            ++i;
    }
    return lone;
}

bool endsWithLineBreak(std::string_view text)
{
    return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

} // namespace

bool namesEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (isLead(a[i]) && i + 1 < a.size()) {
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
                                       std::string_view key)
{
    section = trim(section);
    key = trim(key);
    LineScanner lines(text);
    Line line;
    std::string_view name;
    while (lines.next(line)) {
        if (isSectionLine(text, line, name) && namesEqual(name, section)) {
            while (lines.next(line)) {
                const Parsed p = parseLine(text, line);
                if (p.kind == Kind::Section)
                    return std::nullopt; // the first section of a name wins
                if (p.kind == Kind::Key && namesEqual(p.name, key))
                    return text.substr(p.valuePos, line.end - p.valuePos);
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::vector<std::optional<std::string_view>> lookupMany(std::string_view text,
                                                        std::string_view section,
                                                        const std::vector<std::string> &keys)
{
    std::vector<std::optional<std::string_view>> out(keys.size());
    std::vector<std::string_view> wanted;
    wanted.reserve(keys.size());
    for (const std::string &k : keys)
        wanted.push_back(trim(k));
    std::size_t missing = keys.size();
    section = trim(section);

    LineScanner lines(text);
    Line line;
    std::string_view name;
    while (lines.next(line)) {
        if (!isSectionLine(text, line, name) || !namesEqual(name, section))
            continue;
        while (missing > 0 && lines.next(line)) {
            const Parsed p = parseLine(text, line);
            if (p.kind == Kind::Section)
                break;
            if (p.kind != Kind::Key)
                continue;
            for (std::size_t i = 0; i < wanted.size(); ++i) {
                if (!out[i] && namesEqual(p.name, wanted[i])) {
                    out[i] = text.substr(p.valuePos, line.end - p.valuePos);
                    --missing;
                }
            }
        }
        break;
    }
    return out;
}

std::optional<std::string> applyWrite(std::string_view text, std::string_view section,
                                      std::string_view key, std::optional<std::string_view> value)
{
    section = trim(section);
    key = trim(key);
    if (hasLineBreakOrNul(section) || hasCloseBracket(section) || endsInLeadByte(section))
        return std::nullopt;
    if (key.empty() || hasLineBreakOrNul(key) || key.find('=') != std::string_view::npos
        || key.front() == '[' || key.front() == ';')
        return std::nullopt;
    if (value && hasLineBreakOrNul(*value))
        return std::nullopt;

    LineScanner lines(text);
    Line line;
    std::string_view name;
    bool found = false;
    while (lines.next(line)) {
        if (isSectionLine(text, line, name) && namesEqual(name, section)) {
            found = true;
            break;
        }
    }

    if (!found) {
        if (!value)
            return std::string(text);
        std::string out;
        out.reserve(text.size() + section.size() + key.size() + value->size() + 8);
        out.append(text);
        const bool onlyBom = text == kBom;
        if (!text.empty() && !onlyBom && !endsWithLineBreak(text))
            out.append(kNewLine);
        out.append("[").append(section).append("]").append(kNewLine);
        out.append(key).append("=").append(*value).append(kNewLine);
        return out;
    }

    // Inside the section: the key's lines, and where a new key would go.
    Line insertAfter = line;
    std::vector<Line> matches; // key lines of this name; only the first is live
    std::size_t matchValuePos = 0;
    while (lines.next(line)) {
        const Parsed p = parseLine(text, line);
        if (p.kind == Kind::Section)
            break;
        if (p.kind == Kind::Blank || p.kind == Kind::Comment)
            continue;
        insertAfter = line;
        if (p.kind == Kind::Key && namesEqual(p.name, key)) {
            if (matches.empty())
                matchValuePos = p.valuePos;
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
        const std::string_view old = text.substr(matchValuePos, m.end - matchValuePos);
        if (old == *value)
            return std::string(text);
        // The key as the user spelled it, '=' and the blanks after it stay.
        out.reserve(text.size() - old.size() + value->size());
        out.append(text.substr(0, matchValuePos));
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
