// SPDX-License-Identifier: MIT
#pragma once
// INI text in the layout the Windows profile calls read and write, on raw
// bytes of code page 932. Pure functions: the caller does the file I/O.
//
// Reading rules: lines end in CRLF, LF or CR; a UTF-8 byte-order mark at the
// start is skipped; blank lines are ignored. A section line starts with '['
// (after blanks) and its name runs to the last ']' of the line, trimmed; a '['
// line without ']' is no section. A key line splits at the first '='; names
// are trimmed and match without regard to ASCII case only (the trail byte of
// a double-byte character is never folded). The first section and the first
// key of a name win; a line without '=' is no key; ';' lines are comments.
// Blanks before a value are skipped, the rest is the value byte for byte.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::core::ini {

// Value of key in section, or nullopt when the section or key is missing.
std::optional<std::string_view> lookup(std::string_view text, std::string_view section,
                                       std::string_view key);

// Values of many keys of one section in one pass; nullopt for a missing key.
std::vector<std::optional<std::string_view>> lookupMany(std::string_view text,
                                                        std::string_view section,
                                                        const std::vector<std::string> &keys);

// True when names are equal under the matching rule above (both already trimmed).
bool namesEqual(std::string_view a, std::string_view b);

// Text after setting key (value given) or removing it (nullopt). Only the line
// of the key changes: a replaced key keeps its line's place, its spelling and
// the blanks around '=' (only the value after them changes; the same value
// leaves the text as is); a new key goes after the last line of its section
// that is neither blank nor a comment (so the blank lines and the comment
// before the next section stay there); a new section goes at the end (no
// blank line before it). New lines are "key=value" with CRLF; a missing final
// line break is added before appending. A removal takes every line of the key
// in the section, so no hidden duplicate comes to light; removing a missing
// key returns text as is. Blanks at the start of a value don't read back.
// Returns nullopt when the names or value would inject lines (CR, LF, NUL,
// ']' in a section name or a lone lead byte at its end, '=' in a key, a key
// starting with '[' or ';').
std::optional<std::string> applyWrite(std::string_view text, std::string_view section,
                                      std::string_view key, std::optional<std::string_view> value);

// Integer as GetPrivateProfileInt reads it: blanks, one optional sign, decimal
// digits up to the first non-digit, modulo 2^32. nullopt for an empty value
// (the caller then uses its default); "abc" reads as 0.
std::optional<int32_t> parseInt(std::string_view value);

} // namespace ondrel::core::ini
