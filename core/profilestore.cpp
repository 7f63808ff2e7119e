// SPDX-License-Identifier: MIT
#include "core/profilestore.h"

#include "core/inifile.h"
#include "core/sjis.h"

namespace ondrel::core {

// The reads and writes of profile settings, worked out on the whole text of a file. A read looks
// the name up in the body with the INI rules; string reads then bring a UTF-8 value back to code
// page 932 and end in CutToBuffer, which applies the caller's byte limit. A write goes through
// EditProfile, which carries one edited body from write to write and leaves encoding and saving to
// its caller. The base store adds batches and a queue of failed settings on top of the virtual
// calls, and the memory store parses its bytes anew for each call.
std::string CutToBuffer(std::string_view value, std::size_t size)
{
    // size is unsigned: for 0, size - 1 below would wrap to the largest value and cut nothing.
    if (size == 0)
        return {};
    // The platform call copies a C string: a NUL byte ends it.
    value = value.substr(0, value.find('\0'));
    return std::string(value.substr(0, sjis::boundary(value, size - 1)));
}

bool Storable(const ProfileWrite &w)
{
    return w.wholeSection ? ini::storableSection(w.section) : ini::storable(w.section, w.key, w.value);
}

bool ProfileStore::writeMany(const std::vector<ProfileWrite> &writes)
{
    bool ok = true;
    for (const ProfileWrite &w : writes)
        ok = (w.wholeSection ? removeSection(w.section) : write(w.section, w.key, w.value)) && ok;
    return ok;
}

bool ProfileStore::writeSettings(std::vector<ProfileWrite> writes)
{
    std::vector<ProfileWrite> batch;
    batch.reserve(m_deferred.size() + writes.size());
    for (ProfileWrite &d : m_deferred) {
        bool superseded = false;
        for (const ProfileWrite &w : writes)
            superseded = superseded || (w.section == d.section && w.key == d.key);
        if (!superseded)
            batch.push_back(std::move(d));
    }
    m_deferred.clear();
    bool allStorable = true;
    for (ProfileWrite &w : writes) {
        if (Storable(w))
            batch.push_back(std::move(w));
        else
            allStorable = false;
    }
    if (batch.empty() || writeMany(batch))
        return allStorable;
    m_deferred = std::move(batch);
    return false;
}

std::vector<std::string> ProfileStore::getStrings(std::string_view section,
                                                  const std::vector<std::string> &keys,
                                                  std::string_view def, std::size_t size)
{
    std::vector<std::string> out;
    out.reserve(keys.size());
    for (const std::string &k : keys)
        out.push_back(getString(section, k, def, size));
    return out;
}

int32_t ProfileIntIn(const ProfileText &text, std::string_view section, std::string_view key,
                     int32_t def)
{
    // Digits, signs and blanks are the same bytes in every encoding.
    const auto value = text.unicode()
                           ? ini::lookup(text.body(), text.toBody(section), text.toBody(key), text.charset())
                           : ini::lookup(text.body(), section, key);
    if (!value)
        return def;
    // An empty value parses to nullopt and so gives def as well, but "abc" gives 0.
    return ini::parseInt(*value).value_or(def);
}

std::string ProfileStringIn(const ProfileText &text, std::string_view section, std::string_view key,
                            std::string_view def, std::size_t size)
{
    if (!text.unicode()) {
        const auto value = ini::lookup(text.body(), section, key);
        return CutToBuffer(value ? *value : def, size);
    }
    const auto value = ini::lookup(text.body(), text.toBody(section), text.toBody(key), text.charset());
    // Two limits apply: fromBody stops after size characters, then CutToBuffer cuts to size - 1
    // bytes. For size 4 and three double-byte characters, 6 bytes come back and 2 remain, since a
    // third byte would split a character. def is in code page 932 already and is not converted.
    return CutToBuffer(value ? text.fromBody(*value, size) : std::string(def), size);
}

std::vector<std::string> ProfileStringsIn(const ProfileText &text, std::string_view section,
                                          const std::vector<std::string> &keys,
                                          std::string_view def, std::size_t size)
{
    std::vector<std::string> out;
    out.reserve(keys.size());
    if (!text.unicode()) {
        for (const auto &v : ini::lookupMany(text.body(), section, keys))
            out.push_back(CutToBuffer(v ? *v : def, size));
        return out;
    }
    std::vector<std::string> bodyKeys;
    bodyKeys.reserve(keys.size());
    for (const std::string &k : keys)
        bodyKeys.push_back(text.toBody(k));
    // The converted section name is gone once this call returns, but the values are views into the
    // body, which text keeps alive through the loop.
    for (const auto &v : ini::lookupMany(text.body(), text.toBody(section), bodyKeys, text.charset()))
        out.push_back(CutToBuffer(v ? text.fromBody(*v, size) : std::string(def), size));
    return out;
}

std::optional<std::string> EditProfile(const ProfileText &text, const std::vector<ProfileWrite> &writes,
                                       std::size_t *refused)
{
    std::optional<std::string> edited;
    std::size_t left = 0;
    for (const ProfileWrite &w : writes) {
        // Judged as the program gives them, so a file's encoding never
        // changes what is refused.
        if (!Storable(w)) {
            ++left;
            continue;
        }
        const std::string_view current = edited ? std::string_view(*edited) : text.body();
        std::optional<std::string> next;
        if (w.wholeSection) {
            next = text.unicode() ? ini::removeSection(current, text.toBody(w.section), text.charset())
                                  : ini::removeSection(current, w.section);
        } else if (text.unicode()) {
            std::optional<std::string> value;
            if (w.value)
                value = text.toBody(*w.value);
            next = ini::applyWrite(current, text.toBody(w.section), text.toBody(w.key),
                                   value ? std::optional<std::string_view>(*value) : std::nullopt,
                                   text.charset());
        } else {
            next = ini::applyWrite(current, w.section, w.key,
                                   w.value ? std::optional<std::string_view>(*w.value) : std::nullopt);
        }
        if (next)
            edited = std::move(next);
        else
            ++left; // not reached: storable in code page 932 is storable in UTF-8
    }
    if (refused)
        *refused = left;
    if (edited && *edited == text.body())
        edited.reset();
    return edited;
}

int32_t MemoryProfileStore::getInt(std::string_view section, std::string_view key, int32_t def)
{
    return ProfileIntIn(m_parsed, section, key, def);
}

std::string MemoryProfileStore::getString(std::string_view section, std::string_view key,
                                          std::string_view def, std::size_t size)
{
    return ProfileStringIn(m_parsed, section, key, def, size);
}

std::vector<std::string> MemoryProfileStore::getStrings(std::string_view section,
                                                        const std::vector<std::string> &keys,
                                                        std::string_view def, std::size_t size)
{
    return ProfileStringsIn(m_parsed, section, keys, def, size);
}

bool MemoryProfileStore::write(std::string_view section, std::string_view key,
                               std::optional<std::string_view> value)
{
    std::size_t refused = 0;
    const auto edited = EditProfile(
        m_parsed, {{std::string(section), std::string(key), value ? std::optional<std::string>(*value) : std::nullopt}},
        &refused);
    if (refused > 0)
        return false;
    if (edited)
        setText(m_parsed.encode(*edited));
    ++m_writes;
    return true;
}

bool MemoryProfileStore::removeSection(std::string_view section)
{
    std::size_t refused = 0;
    const auto edited = EditProfile(m_parsed, {{std::string(section), {}, std::nullopt, true}}, &refused);
    if (refused > 0)
        return false;
    if (edited)
        setText(m_parsed.encode(*edited));
    ++m_writes;
    return true;
}

} // namespace ondrel::core
