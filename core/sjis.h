// SPDX-License-Identifier: MIT
#pragma once
// Code page 932 (Shift-JIS, Windows variant): the encoding of every text the
// profile file holds. In memory the program keeps UTF-8; lengths and limits
// that the file imposes count code-page-932 bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace ondrel::core::sjis {

// True for a byte that starts a double-byte character (0x81-0x9F, 0xE0-0xFC).
bool isLeadByte(unsigned char b);

// UTF-8 to code page 932. Characters that have no code-page-932 form become
// '?' and set *ok to false (when ok is given). Never throws.
std::string fromUtf8(std::string_view utf8, bool *ok = nullptr);

// Code page 932 to UTF-8. Invalid sequences become U+FFFD. Never throws.
std::string toUtf8(std::string_view cp932);

// True when every character of utf8 has a code-page-932 form.
bool encodable(std::string_view utf8);

// Length of the longest prefix of cp932 with at most maxBytes bytes that does
// not end inside a double-byte character.
std::size_t boundary(std::string_view cp932, std::size_t maxBytes);

// Number of code-page-932 bytes of utf8 (unencodable characters count 1).
std::size_t byteLength(std::string_view utf8);

// Longest prefix of utf8 whose code-page-932 form fits maxBytes, cut at a character.
std::string truncateUtf8(std::string_view utf8, std::size_t maxBytes);

} // namespace ondrel::core::sjis
