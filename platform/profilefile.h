// SPDX-License-Identifier: MIT
#pragma once
// The profile operations on a file. Every call goes to the file; nothing is
// cached. A write is serialised with other processes by an advisory lock on
// "<file>.lock", then written to a temporary file in the same directory,
// flushed, given the old file's permissions and renamed over the old file,
// so a crash leaves either the old or the new file. Every write that gets the
// lock, one that changes nothing included, removes the temporary files of
// writers that died.

#include <string>

#include "core/profilestore.h"

namespace ondrel::platform {

class FileProfileStore : public core::ProfileStore {
public:
    explicit FileProfileStore(std::string path);

    int32_t getInt(std::string_view section, std::string_view key, int32_t def) override;
    std::string getString(std::string_view section, std::string_view key,
                          std::string_view def, std::size_t size = core::kProfileBufferSize) override;
    std::vector<std::string> getStrings(std::string_view section,
                                        const std::vector<std::string> &keys,
                                        std::string_view def,
                                        std::size_t size = core::kProfileBufferSize) override;
    bool write(std::string_view section, std::string_view key,
               std::optional<std::string_view> value) override;

    const std::string &path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace ondrel::platform
