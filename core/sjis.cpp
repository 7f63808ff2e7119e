// SPDX-License-Identifier: MIT
#include "core/sjis.h"

#include <cerrno>
#include <iconv.h>
#include <iterator>

namespace ondrel::core::sjis {

namespace {

// glibc's "CP932" is the Windows table (NEC and IBM extensions, ～ as U+FF5E).
constexpr char kCp932[] = "CP932";
constexpr char kUtf8[] = "UTF-8";
constexpr char32_t kReplacementChar = 0xFFFD;

class Converter {
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts as much of [in, in + inLeft) as it can, appending to out.
    // Returns 0 when all was converted, else the errno that stopped it
    // (EILSEQ or EINVAL); in and inLeft then point at the offending bytes.
    int run(const char *&in, std::size_t &inLeft, std::string &out)
    {
        while (inLeft > 0) {
            char buffer[512];
            char *outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            char *inPtr = const_cast<char *>(in);
            const std::size_t rc = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
            const int err = rc == static_cast<std::size_t>(-1) ? errno : 0;
            in = inPtr;
            out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
            if (err == E2BIG)
                continue;
            if (err != 0)
                return err;
        }
        return 0;
    }

private:
    iconv_t m_cd;
};

bool isAscii(std::string_view s)
{
    for (const char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

bool isTrailByte(unsigned char b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}


// Decoding through iconv costs about 16 ns a byte in glibc, and a month's
// comments are decoded at every page change, so decoding reads a table. The
// build takes it from iconv (core/gen/cp932gen.cpp), so that the program
// starts with it in its read-only data rather than asking iconv about every
// code at the first decode.
constexpr char32_t kUnmapped = 0xFFFF; // a noncharacter: no code maps to it
constexpr std::size_t kTrailCount = 0xFC - 0x40 + 1;
constexpr std::size_t kLeadCount = (0x9F - 0x81 + 1) + (0xFC - 0xE0 + 1);

#include "cp932_table.inc" // kCp932Single[256] and kCp932Pair, 16 bits a code point
static_assert(std::size(kCp932Pair) == kLeadCount * kTrailCount);

std::size_t pairIndex(unsigned char lead, unsigned char trail)
{
    const std::size_t row = lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + (0x9F - 0x81 + 1);
    return row * kTrailCount + (trail - 0x40);
}

// The code point of one character of UTF-8, kUnmapped if s is not exactly one.
char32_t decodeOneUtf8(std::string_view s)
{
    if (s.empty())
        return kUnmapped;
    const auto b0 = static_cast<unsigned char>(s[0]);
    const std::size_t len = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    if (s.size() != len || len == 4) // nothing of code page 932 lies beyond the BMP
        return kUnmapped;
    char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t i = 1; i < len; ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return cp;
}

// Code points of the table are all in the BMP: at most 3 bytes.
char *writeUtf8(char *o, char32_t cp)
{
    if (cp < 0x80) {
        *o++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *o++ = static_cast<char>(0xC0 | (cp >> 6));
        *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *o++ = static_cast<char>(0xE0 | (cp >> 12));
        *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return o;
}

// The code point of one character of code page 932 (one or two bytes), kUnmapped if none.
char32_t decodeOneCp932(std::string_view s)
{
    const auto b = static_cast<unsigned char>(s[0]);
    if (s.size() == 1)
        return b < 0x80 ? b : (isLeadByte(b) ? kUnmapped : kCp932Single[b]);
    if (s.size() == 2 && isLeadByte(b) && isTrailByte(static_cast<unsigned char>(s[1])))
        return kCp932Pair[pairIndex(b, static_cast<unsigned char>(s[1]))];
    return kUnmapped;
}

// Characters whose form in iconv's table is one-way to ASCII, stored as the
// full-width character that shows the same.
struct StoredAs {
    std::string_view utf8, cp932;
};
constexpr StoredAs kStoredAs[] = {
    {"\xC2\xA5", "\x81\x8F"},     // ¥ as ￥, not 0x5C (a backslash)
    {"\xE2\x80\xBE", "\x81\x50"}, // ‾ as ￣, not 0x7E ('~')
};

// One-way forms that read back as a character that looks the same; input
// methods on Linux give 〜 (U+301C) where Windows gives ～.
struct LookAlike {
    char32_t from, readsAs;
};
constexpr LookAlike kLookAlikes[] = {
    {0x301C, 0xFF5E}, // 〜 ～
    {0x2212, 0xFF0D}, // − －
    {0x2016, 0x2225}, // ‖ ∥
    {0x00A2, 0xFFE0}, // ¢ ￠
    {0x00A3, 0xFFE1}, // £ ￡
    {0x00AC, 0xFFE2}, // ¬ ￢
    {0x2014, 0x2015}, // — ―
};

bool readsAsItself(char32_t cp, char32_t back)
{
    if (back == cp)
        return true;
    for (const LookAlike &l : kLookAlikes) {
        if (l.from == cp)
            return l.readsAs == back;
    }
    return false;
}

// Encodes one character at a time, so that each can be checked to read back
// as itself (or as one that looks the same).
class CharEncoder {
public:
    CharEncoder() : m_cv(kCp932, kUtf8) {}

    // Appends the code-page-932 form of the one UTF-8 sequence seq to out;
    // false (out unchanged) when it has none that reads back as itself.
    bool append(std::string_view seq, std::string &out)
    {
        if (seq.size() == 1 && static_cast<unsigned char>(seq[0]) < 0x80) {
            out.push_back(seq[0]);
            return true;
        }
        for (const StoredAs &s : kStoredAs) {
            if (seq == s.utf8) {
                out.append(s.cp932);
                return true;
            }
        }
        const char32_t cp = decodeOneUtf8(seq);
        if (cp == kUnmapped || !m_cv.valid())
            return false;
        m_scratch.clear();
        const char *in = seq.data();
        std::size_t left = seq.size();
        if (m_cv.run(in, left, m_scratch) != 0 || m_scratch.empty()
            || !readsAsItself(cp, decodeOneCp932(m_scratch)))
            return false;
        out.append(m_scratch);
        return true;
    }

private:
    Converter m_cv;
    std::string m_scratch;
};

} // namespace

std::size_t utf8SequenceLength(std::string_view s)
{
    const auto b = static_cast<unsigned char>(s[0]);
    std::size_t len = 1;
    if (b >= 0xC0 && b <= 0xDF)
        len = 2;
    else if (b >= 0xE0 && b <= 0xEF)
        len = 3;
    else if (b >= 0xF0 && b <= 0xF7)
        len = 4;
    std::size_t i = 1;
    while (i < len && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}

bool isLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

std::string fromUtf8(std::string_view utf8, bool *ok)
{
    if (ok)
        *ok = true;
    if (isAscii(utf8))
        return std::string(utf8);

    std::string out;
    out.reserve(utf8.size());
    // Opening a converter costs more than converting a comment: each thread
    // keeps one. It holds no state between characters (each goes in whole).
    thread_local CharEncoder encoder;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t len = utf8SequenceLength(utf8.substr(pos));
        if (!encoder.append(utf8.substr(pos, len), out)) {
            // Unencodable or malformed: one '?' for the whole UTF-8 sequence.
            out.push_back('?');
            if (ok)
                *ok = false;
        }
        pos += len;
    }
    return out;
}

std::string toUtf8(std::string_view cp932)
{
    if (isAscii(cp932))
        return std::string(cp932);

    const std::size_t n = cp932.size();
    std::string out(n * 3, '\0'); // no byte gives more than 3 bytes of UTF-8
    char *o = out.data();
    for (std::size_t i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(cp932[i]);
        if (b < 0x80) {
            *o++ = static_cast<char>(b);
            ++i;
            continue;
        }
        char32_t cp = kUnmapped;
        std::size_t step = 1;
        if (isLeadByte(b)) {
            if (i + 1 < n && isTrailByte(static_cast<unsigned char>(cp932[i + 1]))) {
                // An unassigned double-byte code is one character, not two.
                step = 2;
                cp = kCp932Pair[pairIndex(b, static_cast<unsigned char>(cp932[i + 1]))];
            }
        } else {
            cp = kCp932Single[b];
        }
        o = writeUtf8(o, cp == kUnmapped ? kReplacementChar : cp);
        i += step;
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

bool encodable(std::string_view utf8)
{
    bool ok = true;
    fromUtf8(utf8, &ok);
    return ok;
}

std::size_t boundary(std::string_view cp932, std::size_t maxBytes)
{
    // A lead byte at the very end has no trail and counts as one byte, so a
    // text that fits is whole.
    if (maxBytes >= cp932.size())
        return cp932.size();
    // The byte after one that cannot lead (a single-byte character or a
    // trail) starts a character; the lead-range bytes after it pair up from
    // there. An odd run just before the cut ends in a lead whose trail is cut off.
    std::size_t run = 0;
    while (run < maxBytes && isLeadByte(static_cast<unsigned char>(cp932[maxBytes - 1 - run])))
        ++run;
    return run % 2 == 1 ? maxBytes - 1 : maxBytes;
}

std::size_t byteLength(std::string_view utf8)
{
    return fromUtf8(utf8).size();
}

std::string truncateUtf8(std::string_view utf8, std::size_t maxBytes)
{
    if (isAscii(utf8))
        return std::string(utf8.substr(0, maxBytes));

    CharEncoder encoder;
    std::size_t used = 0;
    std::size_t pos = 0;
    std::string scratch;
    while (pos < utf8.size()) {
        const std::size_t len = utf8SequenceLength(utf8.substr(pos));
        scratch.clear();
        const std::size_t bytes = encoder.append(utf8.substr(pos, len), scratch) ? scratch.size() : 1;
        if (used + bytes > maxBytes)
            break;
        used += bytes;
        pos += len;
    }
    return std::string(utf8.substr(0, pos));
}

} // namespace ondrel::core::sjis
