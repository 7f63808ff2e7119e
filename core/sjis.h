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

// Length of the UTF-8 character at the start of s (not empty), as fromUtf8
// and the byte counts below take it: a lead byte with the continuation bytes
// that follow it, up to as many as it announces; any other byte alone. A
// truncated sequence is one character, which becomes one '?'.
std::size_t utf8SequenceLength(std::string_view s);

// UTF-8 to code page 932. A character is stored only in a form that reads
// back as itself or as a character that looks the same: '¥' (U+00A5) is
// stored as '￥' (81 8F) and '‾' (U+203E) as '￣' (81 50), since the one-way
// forms 0x5C and 0x7E read back as '\' and '~'; the look-alikes the code
// page folds (〜 ～, − －, ‖ ∥, ¢ ￠, £ ￡, ¬ ￢, — ―) are kept. Any other
// character becomes '?' and sets *ok to false (when ok is given): those
// without a code-page-932 form and those whose form would read back as
// something else. Never throws.
std::string fromUtf8(std::string_view utf8, bool *ok = nullptr);

// Code page 932 to UTF-8. Invalid sequences become U+FFFD. Never throws.
std::string toUtf8(std::string_view cp932);

// True when every character of utf8 is stored by fromUtf8 without a '?'.
bool encodable(std::string_view utf8);

// Length of the longest prefix of cp932 with at most maxBytes bytes that does
// not end inside a double-byte character.
std::size_t boundary(std::string_view cp932, std::size_t maxBytes);

// Number of code-page-932 bytes fromUtf8 gives for utf8 (unencodable
// characters count 1, as the '?' they become).
std::size_t byteLength(std::string_view utf8);

// Longest prefix of utf8 whose code-page-932 form fits maxBytes, cut at a character.
std::string truncateUtf8(std::string_view utf8, std::size_t maxBytes);

} // namespace ondrel::core::sjis
