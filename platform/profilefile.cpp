// SPDX-License-Identifier: MIT
#include "platform/profilefile.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include "core/inifile.h"

namespace ondrel::platform {

namespace {

// Far beyond any real profile; a bigger file is left alone rather than read
// into memory (and never rewritten, which would need to read it whole).
constexpr off_t kMaxFileBytes = off_t(256) << 20;
constexpr mode_t kNewFileMode = 0644;    // before the umask
constexpr std::size_t kTempSuffixLength = 6; // mkstemp's XXXXXX

enum class ReadStatus { Ok, Missing, Unusable };

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// The bytes of a file, read without clearing the buffer first.
class FileText {
public:
    std::string_view view() const { return {m_data.get(), m_size}; }

    // Makes room for capacity bytes, keeping the first m_size.
    void reserve(std::size_t capacity)
    {
        std::unique_ptr<char[]> bigger(new char[capacity]);
        if (m_size > 0)
            std::memcpy(bigger.get(), m_data.get(), m_size);
        m_data = std::move(bigger);
        m_capacity = capacity;
    }
    char *end() { return m_data.get() + m_size; }
    std::size_t room() const { return m_capacity - m_size; }
    std::size_t capacity() const { return m_capacity; }
    void grow(std::size_t n) { m_size += n; }
    void clear() { m_size = 0; }
    void assign(std::string_view bytes)
    {
        clear();
        reserve(bytes.size());
        std::memcpy(m_data.get(), bytes.data(), bytes.size());
        m_size = bytes.size();
    }

private:
    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// Reads the whole file. Missing: there is no file (a write creates it).
// Unusable: something is there that is not a readable regular file of
// sensible size (a directory, a FIFO, no read permission): reads treat it as
// missing, writes leave it alone. O_NONBLOCK keeps a FIFO from blocking the open.
ReadStatus readFile(const std::string &path, FileText &text, struct stat *info = nullptr)
{
    text.clear();
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid())
        return (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::Missing : ReadStatus::Unusable;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes)
        return ReadStatus::Unusable;
    if (info)
        *info = st;

    // One byte more than the file holds: a read that does not fill the
    // buffer has reached the end, so no second read is needed to see it.
    text.reserve(static_cast<std::size_t>(st.st_size) + 1);
    for (;;) {
        if (text.room() == 0) {
            if (text.capacity() > static_cast<std::size_t>(kMaxFileBytes))
                return ReadStatus::Unusable; // grew past the limit while being read
            text.reserve(text.capacity() * 2);
        }
        const std::size_t want = text.room();
        const ssize_t n = ::read(fd.get(), text.end(), want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            text.clear();
            return ReadStatus::Unusable;
        }
        text.grow(static_cast<std::size_t>(n));
        if (static_cast<std::size_t>(n) < want)
            break;
    }
    return ReadStatus::Ok;
}

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

mode_t currentUmask()
{
    // /proc tells it without changing it; umask() is the fallback.
    if (FILE *f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned int mask = 0;
        bool found = false;
        while (std::fgets(line, sizeof line, f)) {
            if (std::sscanf(line, "Umask: %o", &mask) == 1) {
                found = true;
                break;
            }
        }
        std::fclose(f);
        if (found)
            return static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

void splitPath(const std::string &path, std::string &dir, std::string &base)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        dir = ".";
        base = path;
    } else {
        dir = slash == 0 ? "/" : path.substr(0, slash);
        base = path.substr(slash + 1);
    }
}

// The file a write replaces: through symbolic links to their target, also
// when the target does not exist yet, so a link stays a link. Empty when the
// links loop.
std::string resolveTarget(const std::string &path)
{
    constexpr int kMaxLinks = 40; // what the kernel follows in one path
    std::string p = path;
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size())
            return {};
        link.resize(static_cast<std::size_t>(n));
        if (link.front() != '/') {
            std::string dir, base;
            splitPath(p, dir, base);
            link = (dir == "/" ? dir : dir + "/") + link;
        }
        p = std::move(link);
    }
    return {};
}

// Whether a write could replace target: a regular file, or nothing yet, in
// a folder this process may write. Asked before the lock file is made, so
// that a profile linked to a device, a FIFO or a folder we can't use leaves
// no "<target>.lock" beside it.
bool replaceable(const std::string &target)
{
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return false;
    } else if (errno != ENOENT) {
        return false;
    }
    std::string dir, base;
    splitPath(target, dir, base);
    return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

std::string tempPrefix(const std::string &dir, const std::string &base)
{
    return (dir == "/" ? dir : dir + "/") + "." + base + ".";
}

// What mkstemp puts in place of XXXXXX.
bool isTempSuffix(std::string_view s)
{
    if (s.size() != kTempSuffixLength)
        return false;
    for (const char c : s) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

bool before(const timespec &a, const timespec &b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec <= b.tv_nsec);
}

// A writer holds a lock on its temporary file from its creation to its
// rename, and creates it only while it holds the profile's lock. So, for the
// holder of that lock, a temporary file that nobody has locked and that is
// no younger than the lock was left by a writer that died.
void removeStaleTemps(const std::string &dir, const std::string &base, const timespec &lockedAt)
{
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return;
    const std::string prefix = "." + base + ".";
    const int dfd = ::dirfd(d);
    while (const dirent *e = ::readdir(d)) {
        const std::string_view name(e->d_name);
        if (name.substr(0, prefix.size()) != prefix || !isTempSuffix(name.substr(prefix.size())))
            continue;
        Fd fd(::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat st {};
        if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || !before(st.st_mtim, lockedAt))
            continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dfd, e->d_name, 0);
    }
    ::closedir(d);
}

bool syncDir(const std::string &dir)
{
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.valid() && ::fsync(fd.get()) == 0;
}

// The lock file, never through a link and only a regular file, so a planted
// link or FIFO can neither make a write create a file elsewhere nor block it.
// Waits at most wait for another holder, in pauses of pauseFor (a sleep when
// empty): -1 then, as for any failure.
int lockExclusive(const std::string &lockPath, std::chrono::milliseconds wait, const LockPause &pauseFor)
{
    constexpr int kFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
    Fd fd(::open(lockPath.c_str(), O_RDWR | O_CREAT | kFlags, 0666));
    if (!fd.valid())
        fd.reset(::open(lockPath.c_str(), O_RDONLY | kFlags));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + wait;
    std::chrono::microseconds pause{500};
    constexpr std::chrono::microseconds kLongestPause{20000}; // the longest a released lock waits unused
    for (;;) {
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            return fd.release();
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return -1;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return -1;
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now);
        const auto nap = std::min(pause, left);
        if (pauseFor) {
            pauseFor(nap);
        } else {
            const timespec ts{static_cast<time_t>(nap.count() / 1000000),
                              static_cast<long>(nap.count() % 1000000) * 1000};
            ::nanosleep(&ts, nullptr);
        }
        pause = std::min(pause * 2, kLongestPause);
    }
}

// Whether the user may change the file itself. The rename only needs the
// directory, so this is asked separately; no write bit at all counts as
// read-only even for root.
bool writable(const std::string &target, const struct stat &st)
{
    return (st.st_mode & 0222) != 0 && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

// Writes text to a new file beside target and renames it over target. The
// new file's status (the file target is now) goes to *written. Only a file
// that replaces another is flushed before its rename: the flush is what keeps
// a crash from losing the old one. A file that replaces none (the first
// start's) has nothing to protect, and the first start does not wait on the
// disk for it; a crash may then leave it empty, which reads as no file.
bool replaceFile(const std::string &target, std::string_view text, const struct stat *old,
                 struct stat *written)
{
    std::string dir, base;
    splitPath(target, dir, base);

    std::string temp = tempPrefix(dir, base) + std::string(kTempSuffixLength, 'X');
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd.valid())
        return false;
    // Held until the rename: a running writer's file is never taken for a dead one's.
    (void)::flock(fd.get(), LOCK_EX | LOCK_NB);

    const mode_t mode = old ? (old->st_mode & 07777) : (kNewFileMode & ~currentUmask());
    bool ok = writeAll(fd.get(), text) && (!old || ::fsync(fd.get()) == 0) && ::fchmod(fd.get(), mode) == 0;
    if (ok && old && (old->st_uid != ::geteuid() || old->st_gid != ::getegid()))
        (void)!::fchown(fd.get(), old->st_uid, old->st_gid); // only root can; others keep theirs
    ok = ok && ::fstat(fd.get(), written) == 0;
    if (ok)
        ok = ::rename(temp.c_str(), target.c_str()) == 0;
    fd.reset();
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    if (old)
        syncDir(dir); // the rename is done; a failed directory sync can't undo it
    return true;
}

timespec clockNow(clockid_t clock)
{
    timespec ts{};
    ::clock_gettime(clock, &ts);
    return ts;
}

const core::ProfileText kNoFile;

// Whether a file stamped mtime and read at readAt could still be rewritten
// in place, same size, under the same stamp. A file system that keeps
// fractions of a second stamps with the kernel's coarse clock, one tick at a
// time; one that keeps whole seconds (ext3; FAT in steps of 2) needs seconds.
bool RacyStamp(const timespec &mtime, const timespec &readAt)
{
    if (mtime.tv_nsec == 0)
        return mtime.tv_sec + kRacySeconds >= readAt.tv_sec;
    const int64_t ms = int64_t(readAt.tv_sec - mtime.tv_sec) * 1000 + (readAt.tv_nsec - mtime.tv_nsec) / 1000000;
    return ms <= kRacyMilliseconds;
}

} // namespace

// The file as last read or written, and what tells whether it is still that file.
struct FileProfileStore::Snapshot {
    FileText bytes;
    core::ProfileText text; // views bytes
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    bool trusted = false; // false: read again next time, whatever the stamps say

    bool sameFile(const struct stat &st) const
    {
        return st.st_dev == dev && st.st_ino == ino && st.st_size == size
            && st.st_mtim.tv_sec == mtime.tv_sec && st.st_mtim.tv_nsec == mtime.tv_nsec;
    }
    void stamp(const struct stat &st)
    {
        dev = st.st_dev;
        ino = st.st_ino;
        size = st.st_size;
        mtime = st.st_mtim;
    }
};

FileProfileStore::FileProfileStore(std::string path, std::chrono::milliseconds lockWait)
    : m_path(std::move(path)), m_lockWait(lockWait)
{
}

FileProfileStore::~FileProfileStore() = default;

void FileProfileStore::setLockPause(LockPause pause)
{
    m_lockPause = std::move(pause);
}

LockPause EventLoopPause()
{
    return [](std::chrono::microseconds most) {
        // Whole milliseconds, at least one: a timer of 0 would make the wait a busy loop.
        const auto ms = std::max<qint64>(1, (most.count() + 999) / 1000);
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(ms), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        // An application that is quitting runs no more loops: then a sleep.
        if (loop.exec(QEventLoop::ExcludeUserInputEvents) == -1)
            std::this_thread::sleep_for(most);
    };
}

const core::ProfileText &FileProfileStore::current()
{
    // Without a snapshot to trust, asking first would only add a call.
    if (m_snapshot && m_snapshot->trusted) {
        struct stat st {};
        if (::stat(m_path.c_str(), &st) != 0) {
            m_snapshot.reset();
            return kNoFile;
        }
        if (m_snapshot->sameFile(st))
            return m_snapshot->text;
    }

    // The old text goes first, so that a big file is never held twice (its
    // buffer is also the one the new read gets back from the allocator).
    m_snapshot.reset();
    auto snap = std::make_unique<Snapshot>();
    const timespec readAt = clockNow(CLOCK_REALTIME);
    struct stat info {};
    ++m_fileReads;
    if (readFile(m_path, snap->bytes, &info) != ReadStatus::Ok)
        return kNoFile;
    snap->stamp(info);
    snap->trusted = !RacyStamp(info.st_mtim, readAt);
    snap->text = core::ProfileText(snap->bytes.view());
    m_snapshot = std::move(snap);
    return m_snapshot->text;
}

int32_t FileProfileStore::getInt(std::string_view section, std::string_view key, int32_t def)
{
    return core::ProfileIntIn(current(), section, key, def);
}

std::string FileProfileStore::getString(std::string_view section, std::string_view key,
                                        std::string_view def, std::size_t size)
{
    return core::ProfileStringIn(current(), section, key, def, size);
}

std::vector<std::string> FileProfileStore::getStrings(std::string_view section,
                                                      const std::vector<std::string> &keys,
                                                      std::string_view def, std::size_t size)
{
    return core::ProfileStringsIn(current(), section, keys, def, size);
}

bool FileProfileStore::write(std::string_view section, std::string_view key,
                             std::optional<std::string_view> value)
{
    return writeMany({{std::string(section), std::string(key),
                       value ? std::optional<std::string>(*value) : std::nullopt}});
}

bool FileProfileStore::removeSection(std::string_view section)
{
    return writeMany({{std::string(section), {}, std::nullopt, true}});
}

bool FileProfileStore::writeMany(const std::vector<core::ProfileWrite> &writes)
{
    std::vector<core::ProfileWrite> storable;
    for (const core::ProfileWrite &w : writes) {
        if (core::Storable(w))
            storable.push_back(w);
    }
    const bool allStorable = storable.size() == writes.size();
    // A refused write, and one the file already says, touches nothing on
    // disk, not even the lock file.
    if (storable.empty() || !core::EditProfile(current(), storable))
        return allStorable;

    const std::string target = resolveTarget(m_path);
    if (target.empty() || !replaceable(target))
        return false;
    if (m_locking)
        return false; // asked from an event that the wait for the lock let run
    m_locking = true;
    Fd lock(lockExclusive(target + ".lock", m_lockWait, m_lockPause));
    m_locking = false;
    if (!lock.valid())
        return false;
    {
        std::string dir, base;
        splitPath(target, dir, base);
        removeStaleTemps(dir, base, clockNow(CLOCK_REALTIME));
    }

    // Read again under the lock: another copy may have written meanwhile.
    auto snap = std::make_unique<Snapshot>();
    struct stat old {};
    const ReadStatus status = readFile(target, snap->bytes, &old);
    if (status == ReadStatus::Unusable)
        return false; // never replace what could not be read
    if (status == ReadStatus::Ok && !writable(target, old))
        return false; // a read-only file stays as it is, even though its directory would allow a rename
    const core::ProfileText text(snap->bytes.view());
    const auto edited = core::EditProfile(text, storable);
    if (!edited)
        return allStorable; // another copy wrote the same meanwhile
    const std::string bytes = text.encode(*edited);
    struct stat written {};
    if (!replaceFile(target, bytes, status == ReadStatus::Ok ? &old : nullptr, &written))
        return false;

    // This store knows what it wrote, under a new inode: no need to read it back.
    snap->bytes.assign(bytes);
    snap->text = core::ProfileText(snap->bytes.view());
    snap->stamp(written);
    snap->trusted = true;
    m_snapshot = std::move(snap);
    return allStorable;
}

} // namespace ondrel::platform
