// SPDX-License-Identifier: MIT
#include "platform/profilefile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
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

// The file a write replaces: through a symbolic link to its target, so the
// link stays a link.
std::string resolveTarget(const std::string &path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char *real = ::realpath(path.c_str(), nullptr)) {
            std::string target(real);
            std::free(real);
            return target;
        }
    }
    return path;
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

std::string tempPrefix(const std::string &dir, const std::string &base)
{
    return (dir == "/" ? dir : dir + "/") + "." + base + ".";
}

// Temporary files only exist while their writer holds the lock; one found by
// the holder of the lock was left by a writer that died.
void removeStaleTemps(const std::string &dir, const std::string &base)
{
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return;
    const std::string prefix = "." + base + ".";
    const int dfd = ::dirfd(d);
    while (const dirent *e = ::readdir(d)) {
        const std::string_view name(e->d_name);
        if (name.size() == prefix.size() + kTempSuffixLength && name.substr(0, prefix.size()) == prefix)
            ::unlinkat(dfd, e->d_name, 0);
    }
    ::closedir(d);
}

bool syncDir(const std::string &dir)
{
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.valid() && ::fsync(fd.get()) == 0;
}

int lockExclusive(const std::string &lockPath)
{
    Fd fd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
    if (!fd.valid())
        fd.reset(::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid())
        return -1;
    while (::flock(fd.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return -1;
    }
    return fd.release();
}

// Whether the user may change the file itself. The rename only needs the
// directory, so this is asked separately; no write bit at all counts as
// read-only even for root.
bool writable(const std::string &target, const struct stat &st)
{
    return (st.st_mode & 0222) != 0 && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

// Writes text to a new file beside target and renames it over target.
bool replaceFile(const std::string &target, std::string_view text, const struct stat *old)
{
    std::string dir, base;
    splitPath(target, dir, base);

    std::string temp = tempPrefix(dir, base) + std::string(kTempSuffixLength, 'X');
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd.valid())
        return false;

    const mode_t mode = old ? (old->st_mode & 07777) : (kNewFileMode & ~currentUmask());
    bool ok = writeAll(fd.get(), text) && ::fsync(fd.get()) == 0 && ::fchmod(fd.get(), mode) == 0;
    if (ok && old && (old->st_uid != ::geteuid() || old->st_gid != ::getegid()))
        (void)!::fchown(fd.get(), old->st_uid, old->st_gid); // only root can; others keep theirs
    ok = ::close(fd.release()) == 0 && ok;
    if (ok)
        ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    syncDir(dir); // the rename is done; a failed directory sync can't undo it
    return true;
}

} // namespace

FileProfileStore::FileProfileStore(std::string path) : m_path(std::move(path)) {}

int32_t FileProfileStore::getInt(std::string_view section, std::string_view key, int32_t def)
{
    FileText text;
    readFile(m_path, text);
    return core::ProfileIntIn(text.view(), section, key, def);
}

std::string FileProfileStore::getString(std::string_view section, std::string_view key,
                                        std::string_view def, std::size_t size)
{
    FileText text;
    readFile(m_path, text);
    return core::ProfileStringIn(text.view(), section, key, def, size);
}

std::vector<std::string> FileProfileStore::getStrings(std::string_view section,
                                                      const std::vector<std::string> &keys,
                                                      std::string_view def, std::size_t size)
{
    FileText text;
    readFile(m_path, text);
    return core::ProfileStringsIn(text.view(), section, keys, def, size);
}

bool FileProfileStore::write(std::string_view section, std::string_view key,
                             std::optional<std::string_view> value)
{
    // A refused write touches nothing on disk, not even the lock file.
    if (!core::ini::applyWrite({}, section, key, value ? value : std::string_view{}))
        return false;

    const std::string target = resolveTarget(m_path);
    Fd lock(lockExclusive(target + ".lock"));
    if (!lock.valid())
        return false;
    {
        // Whatever this write turns out to do, the lock is ours now.
        std::string dir, base;
        splitPath(target, dir, base);
        removeStaleTemps(dir, base);
    }

    FileText file;
    struct stat old {};
    const ReadStatus status = readFile(target, file, &old);
    const std::string_view text = file.view();
    if (status == ReadStatus::Unusable)
        return false; // never replace what could not be read
    if (status == ReadStatus::Ok && !writable(target, old))
        return false; // a read-only file stays as it is, even though its directory would allow a rename
    const auto updated = core::ini::applyWrite(text, section, key, value);
    if (!updated)
        return false;
    if (*updated == text)
        return true; // nothing changes (also: removing from a missing file creates none)
    return replaceFile(target, *updated, status == ReadStatus::Ok ? &old : nullptr);
}

} // namespace ondrel::platform
