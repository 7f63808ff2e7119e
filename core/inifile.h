// SPDX-License-Identifier: MIT
#pragma once
// INI text in the layout the Windows profile calls read and write. Pure
// functions on the text of a file (without its byte-order mark): the caller
// does the file I/O and the encodings (core/profiletext.h).
//
// The text is either code page 932, where a lead byte and the byte after it
// are one character (so a trail byte is never a ']' of its own), or UTF-8,
// where every byte stands alone (no byte of a UTF-8 character is ASCII).
//
// Reading rules: lines end in CRLF, LF or CR; blank lines are ignored. A
// section line starts with '[' (after blanks) and its name runs to the last
// ']' of the line, trimmed; a section named "" never matches. Every other
// line is a key line: its name runs to the first '=' (trimmed), its value
// from after the '=' and the blanks after it to the end of the line, byte for
// byte. A line without '=' is a key with an empty value; so is a '[' line
// without ']'. ';' starts no comment: ";c=1" is key ";c". Names match without
// regard to ASCII case only (the trail byte of a double-byte character is
// never folded). The first section and the first key of a name win; key
// lines before the first section belong to none.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::core::ini {

enum class Charset { Cp932, Utf8 };

// Value of key in section, or nullopt when the section or key is missing.
std::optional<std::string_view> lookup(std::string_view text, std::string_view section,
                                       std::string_view key, Charset cs = Charset::Cp932);

// Values of many keys of one section in one pass; nullopt for a missing key.
std::vector<std::optional<std::string_view>> lookupMany(std::string_view text,
                                                        std::string_view section,
                                                        const std::vector<std::string> &keys,
                                                        Charset cs = Charset::Cp932);

// True when names are equal under the matching rule above (both already trimmed).
bool namesEqual(std::string_view a, std::string_view b, Charset cs = Charset::Cp932);

// False when a write of these names and value would inject lines or could
// not be read back: CR, LF or NUL anywhere; a section that is blank, holds
// ']' or ends in a lone lead byte; a key that is blank, holds '=', starts
// with '[' or ends in a lone lead byte. (A lone lead byte would take the ']'
// or '=' after it as its trail byte.)
bool storable(std::string_view section, std::string_view key, std::optional<std::string_view> value,
              Charset cs = Charset::Cp932);

// The section half of storable: false for a section no write may name.
bool storableSection(std::string_view section, Charset cs = Charset::Cp932);

// Text after setting key (value given) or removing it (nullopt). Only the line
// of the key changes: a replaced key keeps its line's place, its spelling and
// the blanks around '=' (only the value after them changes; the same value
// leaves the text as is; a key line without '=' gets "=value"); a new key
// goes after the last key line of its section (so the blank lines before the
// next section stay there); a new section goes at the end (no blank line
// before it). New lines are "key=value" with CRLF; a missing final line break
// is added before appending. A removal takes every line of the key in the
// section, so no hidden duplicate comes to light; removing a missing key
// returns text as is. Blanks at the start of a value don't read back.
// Returns nullopt when the write is not storable (above).
std::optional<std::string> applyWrite(std::string_view text, std::string_view section,
                                      std::string_view key, std::optional<std::string_view> value,
                                      Charset cs = Charset::Cp932);

// Text without section: every section line of its name, and every line after
// one up to the next section line (blank lines and lines without '=' too).
// All sections of the name go, as removing a key takes all its lines, so no
// hidden duplicate comes to light. A missing section returns text as is.
// Returns nullopt when the section is not storable (above).
std::optional<std::string> removeSection(std::string_view text, std::string_view section,
                                         Charset cs = Charset::Cp932);

// Integer as GetPrivateProfileInt reads it: blanks, one optional sign, decimal
// digits up to the first non-digit, modulo 2^32. nullopt for an empty value
// (the caller then uses its default); "abc" reads as 0.
std::optional<int32_t> parseInt(std::string_view value);

} // namespace ondrel::core::ini
