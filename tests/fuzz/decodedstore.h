// SPDX-License-Identifier: MIT
#pragma once
// The reads of a profile store from one decoded copy of the file's bytes.
// A MemoryProfileStore decodes the whole text again at each read (as it
// must: a write may change it); the checks read a file hundreds of times
// between two writes, and reading them through the same functions on one
// decoded copy keeps the fuzzer's time on the code under test.

#include <string>
#include <string_view>
#include <vector>

#include "core/profilestore.h"
#include "core/profiletext.h"
#include "invariant.h"

namespace ondrel::fuzz {

class DecodedStore : public core::ProfileStore {
public:
    explicit DecodedStore(std::string bytes) : m_bytes(std::move(bytes)), m_text(m_bytes) {}
    DecodedStore(const DecodedStore &) = delete; // m_text views m_bytes
    DecodedStore &operator=(const DecodedStore &) = delete;

    int32_t getInt(std::string_view section, std::string_view key, int32_t def) override
    {
        return core::ProfileIntIn(m_text, section, key, def);
    }
    std::string getString(std::string_view section, std::string_view key, std::string_view def,
                          std::size_t size = core::kProfileBufferSize) override
    {
        return core::ProfileStringIn(m_text, section, key, def, size);
    }
    std::vector<std::string> getStrings(std::string_view section, const std::vector<std::string> &keys,
                                        std::string_view def,
                                        std::size_t size = core::kProfileBufferSize) override
    {
        return core::ProfileStringsIn(m_text, section, keys, def, size);
    }
    bool write(std::string_view, std::string_view, std::optional<std::string_view>) override
    {
        fail("a read-only copy was written to");
    }
    bool removeSection(std::string_view) override { fail("a read-only copy was written to"); }

private:
    std::string m_bytes;
    core::ProfileText m_text;
};

} // namespace ondrel::fuzz
