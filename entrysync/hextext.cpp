// SPDX-License-Identifier: MIT
#include "entrysync/hextext.h"

#include "core/hex.h"

namespace ondrel::entrysync {

// Turns bytes into one word of hexadecimal and back, with the decoder accepting only what the
// encoder can produce, so each byte string has exactly one text form.
std::string HexText(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2 + 1);
    out.push_back('x');
    for (const char c : bytes) {
        out.push_back(kHex[static_cast<unsigned char>(c) >> 4]);
        out.push_back(kHex[static_cast<unsigned char>(c) & 0x0F]);
    }
    return out;
}

std::optional<std::string> FromHexText(std::string_view text)
{
    // n bytes give 2n + 1 characters, so a valid length is odd; "x" alone has length 1 and decodes
    // to an empty string, which is not nullopt.
    if (text.empty() || text[0] != 'x' || text.size() % 2 != 1)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 1; i < text.size(); i += 2) {
        int v = 0;
        for (int k = 0; k < 2; ++k) {
            const char c = text[i + k];
            // What HexText writes: lowercase only.
            const int d = c >= 'A' && c <= 'F' ? -1 : core::HexDigit(c);
            if (d < 0)
                return std::nullopt;
            v = v * 16 + d;
        }
        out.push_back(static_cast<char>(v));
    }
    return out;
}

} // namespace ondrel::entrysync
