// SPDX-License-Identifier: MIT
#include "core/profiletext.h"

#include <cstdint>

#include "core/sjis.h"

namespace ondrel::core {

namespace {

// Turns the bytes of a profile file into the body the INI rules work on, and an edited body back
// into file bytes. The byte-order mark settles the encoding once, at construction; a code page 932
// or UTF-8 body is a view of the caller's bytes, while UTF-16 is decoded into an owned UTF-8 copy.
// encode reverses this and puts the same mark in front. The two UTF-16 converters mirror each
// other, so apart from an odd last byte, text that no write touched keeps its bytes.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";
constexpr char32_t kReplacement = 0xFFFD;

// substr shortens the count to what is there, so a text shorter than the prefix compares unequal.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Empty for code page 932, so the constructor strips nothing and encode adds nothing.
std::string_view markOf(ProfileEncoding e)
{
    switch (e) {
    case ProfileEncoding::Utf8:
        return kUtf8Bom;
    case ProfileEncoding::Utf16Le:
        return kUtf16LeBom;
    case ProfileEncoding::Utf16Be:
        return kUtf16BeBom;
    case ProfileEncoding::Cp932:
        break;
    }
    return {};
}

// UTF-8, and a lone surrogate as the three bytes it would have as a code
// point, so that a UTF-16 file with one comes back byte for byte.
void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // U+3042, for example, becomes E3 81 82.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool isHigh(uint16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(uint16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

std::string decodeUtf16(std::string_view bytes, bool bigEndian)
{
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<uint16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    std::string out;
    // The most growth is three UTF-8 bytes from a two-byte unit; a surrogate pair takes four bytes
    // in both forms.
    out.reserve(bytes.size() + bytes.size() / 2);
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const uint16_t u = unit(i);
        // i + 3 must be in range for the second unit to be complete. A high surrogate without a
        // low one after it falls through and is stored alone.
        if (isHigh(u) && i + 3 < bytes.size() && isLow(unit(i + 2))) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The extra step after it,
            // with the loop's own, passes all four bytes of the pair.
            appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (unit(i + 2) - 0xDC00));
            i += 2;
        } else {
            appendUtf8(out, u);
        }
    }
    if (i < bytes.size())
        appendUtf8(out, kReplacement); // half a unit: no character
    return out;
}

// One code point of UTF-8 at s[i] (surrogates' three-byte forms included);
// *len gets its length. A byte that starts no sequence gives U+FFFD, length 1.
char32_t decodeUtf8At(std::string_view s, std::size_t i, std::size_t *len)
{
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    *len = 1;
    // A sequence cut off by the end of the text gives U+FFFD with *len still 1, so the caller
    // moves on by one byte and tries the next by itself: a final E3 81 reads as two U+FFFD.
    if (n == 0 || i + n > s.size())
        return n == 1 ? b : kReplacement;
    char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        // *len is still 1 here too, so the byte that broke the sequence is read again as a
        // possible start.
        if ((c & 0xC0) != 0x80)
            return kReplacement;
        cp = (cp << 6) | (c & 0x3F);
    }
    *len = n;
    return cp > 0x10FFFF ? kReplacement : cp;
}

void appendUnit(std::string &out, uint16_t u, bool bigEndian)
{
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out.push_back(bigEndian ? hi : lo);
    out.push_back(bigEndian ? lo : hi);
}

std::string encodeUtf16(std::string_view utf8, bool bigEndian)
{
    std::string out;
    // An upper bound: one byte of input gives at most one two-byte unit, and four bytes give at
    // most a pair.
    out.reserve(utf8.size() * 2);
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t len = 1;
        const char32_t cp = decodeUtf8At(utf8, i, &len);
        if (cp >= 0x10000) {
            // The reverse of decodeUtf16: U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D
            // give D83D and lower ten bits 0x200 give DE00.
            appendUnit(out, static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)), bigEndian);
            appendUnit(out, static_cast<uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)), bigEndian);
        } else {
            // A lone surrogate decoded from its three-byte form is below 0x10000 and goes out as
            // the single unit it came from.
            appendUnit(out, static_cast<uint16_t>(cp), bigEndian);
        }
        i += len;
    }
    return out;
}

} // namespace

// The marks differ in their first byte, so the order of the tests does not matter. Empty input
// counts as code page 932.
ProfileEncoding DetectEncoding(std::string_view bytes)
{
    if (startsWith(bytes, kUtf8Bom))
        return ProfileEncoding::Utf8;
    if (startsWith(bytes, kUtf16LeBom))
        return ProfileEncoding::Utf16Le;
    if (startsWith(bytes, kUtf16BeBom))
        return ProfileEncoding::Utf16Be;
    return ProfileEncoding::Cp932;
}

ProfileText::ProfileText(std::string_view bytes) : m_encoding(DetectEncoding(bytes))
{
    // The mark was found at the start, so this offset is within bytes. For UTF-16 the view holds
    // the raw units, and body() gives m_decoded instead.
    m_view = bytes.substr(markOf(m_encoding).size());
    if (utf16())
        m_decoded = decodeUtf16(m_view, m_encoding == ProfileEncoding::Utf16Be);
}

std::string ProfileText::toBody(std::string_view cp932) const
{
    return unicode() ? sjis::toUtf8(cp932) : std::string(cp932);
}

std::string ProfileText::fromBody(std::string_view text, std::size_t maxChars) const
{
    text = text.substr(0, text.find('\0'));
    if (!unicode())
        return std::string(text);
    // Each character gives at least one byte, so no more than maxChars are
    // needed; counted as fromUtf8 converts them, a broken sequence as one.
    std::size_t end = 0;
    for (std::size_t chars = 0; end < text.size() && chars < maxChars; ++chars)
        end += sjis::utf8SequenceLength(text.substr(end));
    return sjis::fromUtf8(text.substr(0, end));
}

// body has to be in the form body() gives, without a mark: UTF-8 for a UTF-16 file, otherwise the
// file's own encoding, which is appended unchanged.
std::string ProfileText::encode(std::string_view body) const
{
    std::string out(markOf(m_encoding));
    if (utf16())
        out += encodeUtf16(body, m_encoding == ProfileEncoding::Utf16Be);
    else
        out.append(body);
    return out;
}

} // namespace ondrel::core
