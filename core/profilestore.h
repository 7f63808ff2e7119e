// SPDX-License-Identifier: MIT
#pragma once
// The profile operations every stored read and write goes through.
// Section, key and value texts are bytes of code page 932, whatever the
// encoding of the file (core/profiletext.h).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/profiletext.h"

namespace ondrel::core {

// Size every caller passes: at most kProfileBufferSize - 1 = 254 bytes come back.
constexpr std::size_t kProfileBufferSize = 255;

// One write of a batch; no value removes the key. wholeSection removes the
// section itself instead (key and value unused): a write with no key.
struct ProfileWrite {
    std::string section, key;
    std::optional<std::string> value;
    bool wholeSection = false;
};

// False when w is refused: ini::storable, or for a whole section
// ini::storableSection.
bool Storable(const ProfileWrite &w);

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
    // removes the key. A write that is not storable (ini::storable: CR, LF
    // or NUL, a section with ']', a key with '=', ...) is refused. Returns
    // false when the write was refused or failed.
    virtual bool write(std::string_view section, std::string_view key,
                       std::optional<std::string_view> value) = 0;

    // Removes the section: its header line and every line up to the next
    // section header (ini::removeSection), as a write with no key does on
    // Windows. A missing section or file is no change and succeeds. A
    // section that is not storable is refused. Returns false when refused or
    // when the write failed.
    virtual bool removeSection(std::string_view section) = 0;

    // The writes in order as one change: a store on a file applies all of
    // them or, when the file can't be written, none. Writes that are not
    // storable are left out. Returns false when one was left out or the
    // change failed. This one makes one write() each.
    virtual bool writeMany(const std::vector<ProfileWrite> &writes);

    // Writes of settings, which the user is not told about when they fail:
    // those that failed before (another copy held the file too long, say)
    // go first, and whatever fails now is kept for the next call. A later
    // write of a key takes the place of a kept one. Returns false when this
    // call's change failed (refused writes are never kept).
    bool writeSettings(std::vector<ProfileWrite> writes);
    bool hasDeferredWrites() const { return !m_deferred.empty(); }

private:
    std::vector<ProfileWrite> m_deferred;
};

// What a buffer of size bytes receives of value: the text up to its first
// NUL, cut to size - 1 bytes without splitting a double-byte character; ""
// for size 0. The length is the count the platform call returns.
std::string CutToBuffer(std::string_view value, std::size_t size);

// The three reads on the text of a whole profile file, as the stores give them.
int32_t ProfileIntIn(const ProfileText &text, std::string_view section, std::string_view key,
                     int32_t def);
std::string ProfileStringIn(const ProfileText &text, std::string_view section,
                            std::string_view key, std::string_view def,
                            std::size_t size = kProfileBufferSize);
std::vector<std::string> ProfileStringsIn(const ProfileText &text, std::string_view section,
                                          const std::vector<std::string> &keys,
                                          std::string_view def,
                                          std::size_t size = kProfileBufferSize);

// The body of text after the writes in order, in its own encoding, or
// nullopt when it stays as it is. Writes that are not storable are left out
// and counted in *refused (when given).
std::optional<std::string> EditProfile(const ProfileText &text,
                                       const std::vector<ProfileWrite> &writes,
                                       std::size_t *refused = nullptr);

// A store over the bytes of a file in memory, for tests and for reading a file once.
class MemoryProfileStore : public ProfileStore {
public:
    explicit MemoryProfileStore(std::string text = {}) : m_text(std::move(text)), m_parsed(m_text) {}
    // m_parsed views m_text: a copy reads its own bytes.
    MemoryProfileStore(const MemoryProfileStore &other)
        : ProfileStore(other), m_text(other.m_text), m_parsed(m_text), m_writes(other.m_writes)
    {
    }
    MemoryProfileStore &operator=(const MemoryProfileStore &other)
    {
        ProfileStore::operator=(other);
        setText(other.m_text);
        m_writes = other.m_writes;
        return *this;
    }
    int32_t getInt(std::string_view section, std::string_view key, int32_t def) override;
    std::string getString(std::string_view section, std::string_view key,
                          std::string_view def, std::size_t size = kProfileBufferSize) override;
    std::vector<std::string> getStrings(std::string_view section,
                                        const std::vector<std::string> &keys,
                                        std::string_view def,
                                        std::size_t size = kProfileBufferSize) override;
    bool write(std::string_view section, std::string_view key,
               std::optional<std::string_view> value) override;
    bool removeSection(std::string_view section) override;

    const std::string &text() const { return m_text; }
    void setText(std::string text)
    {
        m_text = std::move(text);
        m_parsed = ProfileText(m_text);
    }
    int writes() const { return m_writes; } // effective writes, for tests that count them

private:
    std::string m_text;
    ProfileText m_parsed; // of m_text, made again when it changes: a read decodes nothing
    int m_writes = 0;
};

} // namespace ondrel::core
