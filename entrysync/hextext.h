// SPDX-License-Identifier: MIT
#pragma once
// A byte string as one word of text: "x" and two lowercase hexadecimal
// digits a byte, so that an empty string is still a word. The entries'
// exact comment in X-ONDREL-COMMENT and the sync record's fields use it.

#include <optional>
#include <string>
#include <string_view>

namespace ondrel::entrysync {

std::string HexText(std::string_view bytes);

// The bytes of a text HexText wrote. Anything else (no "x", an odd count of
// digits, a digit that is not 0-9 or a-f): nullopt.
std::optional<std::string> FromHexText(std::string_view text);

} // namespace ondrel::entrysync
