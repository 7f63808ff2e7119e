// SPDX-License-Identifier: MIT
#pragma once
// A broken invariant ends a fuzz run with the bytes that broke it, so the
// saved input and the dump together tell what went wrong.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace ondrel::fuzz {

[[noreturn]] inline void fail(const char *what, std::string_view a = {}, std::string_view b = {})
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    auto dump = [](const char *label, std::string_view s) {
        std::fprintf(stderr, "  %s (%zu bytes):", label, s.size());
        for (std::size_t i = 0; i < s.size() && i < 200; ++i)
            std::fprintf(stderr, " %02x", static_cast<unsigned char>(s[i]));
        std::fprintf(stderr, "\n");
    };
    dump("a", a);
    dump("b", b);
    std::abort();
}

inline void check(bool ok, const char *what, std::string_view a = {}, std::string_view b = {})
{
    if (!ok)
        fail(what, a, b);
}

} // namespace ondrel::fuzz
