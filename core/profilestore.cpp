// SPDX-License-Identifier: MIT
#include "core/profilestore.h"

#include "core/inifile.h"
#include "core/sjis.h"

namespace ondrel::core {

std::string CutToBuffer(std::string_view value, std::size_t size)
{
    if (size == 0)
        return {};
    // The platform call copies a C string: a NUL byte ends it.
    value = value.substr(0, value.find('\0'));
    return std::string(value.substr(0, sjis::boundary(value, size - 1)));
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

int32_t ProfileIntIn(std::string_view text, std::string_view section, std::string_view key,
                     int32_t def)
{
    const auto value = ini::lookup(text, section, key);
    if (!value)
        return def;
    return ini::parseInt(*value).value_or(def);
}

std::string ProfileStringIn(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view def, std::size_t size)
{
    const auto value = ini::lookup(text, section, key);
    return CutToBuffer(value ? *value : def, size);
}

std::vector<std::string> ProfileStringsIn(std::string_view text, std::string_view section,
                                          const std::vector<std::string> &keys,
                                          std::string_view def, std::size_t size)
{
    const auto values = ini::lookupMany(text, section, keys);
    std::vector<std::string> out;
    out.reserve(values.size());
    for (const auto &v : values)
        out.push_back(CutToBuffer(v ? *v : def, size));
    return out;
}

int32_t MemoryProfileStore::getInt(std::string_view section, std::string_view key, int32_t def)
{
    return ProfileIntIn(m_text, section, key, def);
}

std::string MemoryProfileStore::getString(std::string_view section, std::string_view key,
                                          std::string_view def, std::size_t size)
{
    return ProfileStringIn(m_text, section, key, def, size);
}

std::vector<std::string> MemoryProfileStore::getStrings(std::string_view section,
                                                        const std::vector<std::string> &keys,
                                                        std::string_view def, std::size_t size)
{
    return ProfileStringsIn(m_text, section, keys, def, size);
}

bool MemoryProfileStore::write(std::string_view section, std::string_view key,
                               std::optional<std::string_view> value)
{
    auto text = ini::applyWrite(m_text, section, key, value);
    if (!text)
        return false;
    m_text = std::move(*text);
    ++m_writes;
    return true;
}

} // namespace ondrel::core
