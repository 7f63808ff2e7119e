// SPDX-License-Identifier: MIT
#pragma once
// The three profile operations every stored read and write goes through.
// Section, key and value texts are bytes of code page 932, as in the file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::core {

// Size every caller passes: at most kProfileBufferSize - 1 = 254 bytes come back.
constexpr std::size_t kProfileBufferSize = 255;

class ProfileStore {
public:
    virtual ~ProfileStore() = default;

    // Reads key of section as a signed decimal integer: blanks, one optional
    // sign, decimal digits up to the first non-digit, wrapping modulo 2^32.
    // Missing file, section or key, or an empty value: returns def. Never throws.
    virtual int32_t getInt(std::string_view section, std::string_view key, int32_t def) = 0;

    // Returns the key's value, or def when the key is missing, cut to
    // size - 1 bytes without splitting a double-byte character; its length is
    // the count the platform call returns. Blanks before the value are
    // skipped; the rest comes back byte for byte. size 0 gives "".
    virtual std::string getString(std::string_view section, std::string_view key,
                                  std::string_view def, std::size_t size = kProfileBufferSize) = 0;

    // The same for many keys of one section, each as getString would give it.
    // Implementations may read the file once for all of them.
    virtual std::vector<std::string> getStrings(std::string_view section,
                                                const std::vector<std::string> &keys,
                                                std::string_view def,
                                                std::size_t size = kProfileBufferSize);

    // Sets key to value, creating file, section and key as needed; nullopt
    // removes the key. A section, key or value holding CR, LF or NUL (or a
    // section with ']' or a key with '=') is refused. Returns false when the
    // write was refused or failed; the program never looks at it.
    virtual bool write(std::string_view section, std::string_view key,
                       std::optional<std::string_view> value) = 0;
};

// What a buffer of size bytes receives of value: the text up to its first
// NUL, cut to size - 1 bytes without splitting a double-byte character; ""
// for size 0. The length is the count the platform call returns.
std::string CutToBuffer(std::string_view value, std::size_t size);

// The three reads on the text of a whole profile file, as the stores give them.
int32_t ProfileIntIn(std::string_view text, std::string_view section, std::string_view key,
                     int32_t def);
std::string ProfileStringIn(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view def, std::size_t size = kProfileBufferSize);
std::vector<std::string> ProfileStringsIn(std::string_view text, std::string_view section,
                                          const std::vector<std::string> &keys,
                                          std::string_view def,
                                          std::size_t size = kProfileBufferSize);

// A store over a byte string in memory, for tests and for reading a file once.
class MemoryProfileStore : public ProfileStore {
public:
    explicit MemoryProfileStore(std::string text = {}) : m_text(std::move(text)) {}
    int32_t getInt(std::string_view section, std::string_view key, int32_t def) override;
    std::string getString(std::string_view section, std::string_view key,
                          std::string_view def, std::size_t size = kProfileBufferSize) override;
    std::vector<std::string> getStrings(std::string_view section,
                                        const std::vector<std::string> &keys,
                                        std::string_view def,
                                        std::size_t size = kProfileBufferSize) override;
    bool write(std::string_view section, std::string_view key,
               std::optional<std::string_view> value) override;

    const std::string &text() const { return m_text; }
    void setText(std::string text) { m_text = std::move(text); }
    int writes() const { return m_writes; } // effective writes, for tests that count them

private:
    std::string m_text;
    int m_writes = 0;
};

} // namespace ondrel::core
