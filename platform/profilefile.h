// SPDX-License-Identifier: MIT
#pragma once
// The profile operations on a file.
//
// Reads: the file is read once and kept while it stays the same file, told
// by its device, inode, size and modification time (nanoseconds), which are
// asked for at every read; so a burst of reads opens it once, and a change
// by anyone else is seen at the next read. A file read less than
// kRacyMilliseconds after it was last modified (kRacySeconds where the file
// system keeps whole seconds) is read again at each read until it is older:
// a rewrite in place with the same size could otherwise keep its time stamp
// within the file system's clock tick. The text this store wrote itself is
// kept at once (its rename made a new inode). The text of one read is held
// once.
//
// Writes: a write that changes nothing touches nothing, and neither does one
// to anything but a regular file (or none yet) in a folder this process may
// write. Otherwise it takes an
// advisory lock on "<file>.lock" (opened without following a link, and only
// if it is a regular file), waiting at most lockWait, then writes a
// temporary file in the same directory, flushes it, gives it the old file's
// permissions and renames it over the old file, so a crash leaves either the
// old or the new file. A write that creates the file is not flushed: a crash
// may leave it empty, which reads as no file, as before the write. A symbolic link, dangling or not, is written through
// to its target. While it holds the lock, a write removes the temporary
// files of writers that died: names of this store's own pattern, regular
// files, not locked by a running writer and not younger than the lock.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/profilestore.h"

namespace ondrel::platform {

inline constexpr std::chrono::milliseconds kLockWait{2000};
inline constexpr int kRacySeconds = 3; // above the coarsest time stamps (2 s on FAT)
inline constexpr int kRacyMilliseconds = 50; // above the kernel's coarse clock tick (10 ms at 100 Hz)

// How a write spends the time between two tries of a lock another copy
// holds: for at most the time given.
using LockPause = std::function<void(std::chrono::microseconds)>;

// A pause that runs the calling thread's event loop meanwhile, user input
// left for later: a window's clock keeps ticking while a write waits, and
// the write still fails after its lockWait. Needs an application object.
LockPause EventLoopPause();

class FileProfileStore : public core::ProfileStore {
public:
    explicit FileProfileStore(std::string path, std::chrono::milliseconds lockWait = kLockWait);
    ~FileProfileStore() override;

    int32_t getInt(std::string_view section, std::string_view key, int32_t def) override;
    std::string getString(std::string_view section, std::string_view key,
                          std::string_view def, std::size_t size = core::kProfileBufferSize) override;
    std::vector<std::string> getStrings(std::string_view section,
                                        const std::vector<std::string> &keys,
                                        std::string_view def,
                                        std::size_t size = core::kProfileBufferSize) override;
    bool write(std::string_view section, std::string_view key,
               std::optional<std::string_view> value) override;
    bool removeSection(std::string_view section) override;
    bool writeMany(const std::vector<core::ProfileWrite> &writes) override;

    // How writes wait for the lock; empty (the default): they sleep. A write
    // asked for during a pause (by an event it let run) fails at once, as a
    // write that did not get the lock.
    void setLockPause(LockPause pause);

    const std::string &path() const { return m_path; }
    int fileReads() const { return m_fileReads; } // times the file was opened to be read, for tests

private:
    struct Snapshot;
    const core::ProfileText &current();

    std::string m_path;
    std::chrono::milliseconds m_lockWait;
    LockPause m_lockPause;
    bool m_locking = false; // a write waits for the lock
    std::unique_ptr<Snapshot> m_snapshot;
    int m_fileReads = 0;
};

} // namespace ondrel::platform
