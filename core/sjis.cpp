#include "core/sjis.h"

#include <cerrno>
#include <iconv.h>

namespace ondrel::core::sjis {

namespace {

// glibc's "CP932" is the Windows table (NEC and IBM extensions, ～ as U+FF5E).
constexpr char kCp932[] = "CP932";
constexpr char kUtf8[] = "UTF-8";
constexpr char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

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

// Length of the UTF-8 sequence starting at s[0], at least 1 and at most s.size().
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

} // namespace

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
    Converter cv(kCp932, kUtf8);
    const char *in = utf8.data();
    std::size_t left = utf8.size();
    while (left > 0) {
        if (!cv.valid() && static_cast<unsigned char>(*in) < 0x80) {
            out.push_back(*in++);
            --left;
        } else if (!cv.valid() || cv.run(in, left, out) != 0) {
            // Unencodable or malformed: one '?' for the whole UTF-8 sequence.
            out.push_back('?');
            if (ok)
                *ok = false;
            const std::size_t skip = utf8SequenceLength(std::string_view(in, left));
            in += skip;
            left -= skip;
        }
    }
    return out;
}

std::string toUtf8(std::string_view cp932)
{
    if (isAscii(cp932))
        return std::string(cp932);

    std::string out;
    out.reserve(cp932.size() * 3 / 2);
    Converter cv(kUtf8, kCp932);
    const char *in = cp932.data();
    std::size_t left = cp932.size();
    while (left > 0) {
        if (!cv.valid() && static_cast<unsigned char>(*in) < 0x80) {
            out.push_back(*in++);
            --left;
        } else if (!cv.valid() || cv.run(in, left, out) != 0) {
            out.append(kReplacement);
            // An unassigned double-byte code is one character, not two.
            std::size_t skip = 1;
            if (left >= 2 && isLeadByte(static_cast<unsigned char>(in[0]))
                && isTrailByte(static_cast<unsigned char>(in[1])))
                skip = 2;
            in += skip;
            left -= skip;
        }
    }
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
    const std::size_t n = cp932.size();
    std::size_t i = 0;
    while (i < n) {
        // A lead byte at the very end has no trail: it counts as one byte.
        const std::size_t step =
            isLeadByte(static_cast<unsigned char>(cp932[i])) && i + 1 < n ? 2 : 1;
        if (i + step > maxBytes)
            break;
        i += step;
    }
    return i;
}

std::size_t byteLength(std::string_view utf8)
{
    return fromUtf8(utf8).size();
}

std::string truncateUtf8(std::string_view utf8, std::size_t maxBytes)
{
    if (isAscii(utf8))
        return std::string(utf8.substr(0, maxBytes));

    Converter cv(kCp932, kUtf8);
    std::size_t used = 0;
    std::size_t pos = 0;
    std::string scratch;
    while (pos < utf8.size()) {
        const std::string_view rest = utf8.substr(pos);
        const std::size_t len = utf8SequenceLength(rest);
        std::size_t bytes = 1; // ASCII, and '?' for what has no form
        if (len > 1 && cv.valid()) {
            scratch.clear();
            const char *in = rest.data();
            std::size_t left = len;
            if (cv.run(in, left, scratch) == 0)
                bytes = scratch.size();
        }
        if (used + bytes > maxBytes)
            break;
        used += bytes;
        pos += len;
    }
    return std::string(utf8.substr(0, pos));
}

} // namespace ondrel::core::sjis
