// SPDX-License-Identifier: MIT
#pragma once
// The bytes of a profile file in the encoding the file is in. A file that
// starts with a UTF-16 (little- or big-endian) or UTF-8 byte-order mark is
// read and written in that encoding, mark kept, as the Windows profile calls
// do; any other file is code page 932. The profile operations themselves
// take and give code page 932, so names and values are converted on the way
// in and out of a Unicode file, and the byte limits of a read count the
// code-page-932 bytes of the converted value.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/inifile.h"

namespace ondrel::core {

enum class ProfileEncoding { Cp932, Utf8, Utf16Le, Utf16Be };

// The encoding whose byte-order mark bytes start with; Cp932 when none does.
ProfileEncoding DetectEncoding(std::string_view bytes);

class ProfileText {
public:
    ProfileText() = default; // no file: empty, code page 932

    // Views bytes, which must outlive it; a UTF-16 text is converted to a
    // UTF-8 copy of its own. Lone surrogates come through unchanged (as
    // three-byte sequences) and a last odd byte reads as U+FFFD.
    explicit ProfileText(std::string_view bytes);

    ProfileEncoding encoding() const { return m_encoding; }
    bool unicode() const { return m_encoding != ProfileEncoding::Cp932; }
    ini::Charset charset() const { return unicode() ? ini::Charset::Utf8 : ini::Charset::Cp932; }

    // The text the INI rules read, without the mark: code page 932, or UTF-8.
    std::string_view body() const { return utf16() ? std::string_view(m_decoded) : m_view; }

    // A name or value in code page 932 as the body holds it.
    std::string toBody(std::string_view cp932) const;

    // Text of the body in code page 932: at most maxChars characters, up to
    // the first NUL; characters code page 932 lacks become '?'.
    std::string fromBody(std::string_view text, std::size_t maxChars) const;

    // The bytes of a file whose text is body, in this encoding, mark included.
    std::string encode(std::string_view body) const;

private:
    bool utf16() const
    {
        return m_encoding == ProfileEncoding::Utf16Le || m_encoding == ProfileEncoding::Utf16Be;
    }

    ProfileEncoding m_encoding = ProfileEncoding::Cp932;
    std::string_view m_view;  // code page 932 or UTF-8: the bytes after the mark
    std::string m_decoded;    // UTF-16: the text in UTF-8
};

} // namespace ondrel::core
