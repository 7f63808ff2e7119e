// SPDX-License-Identifier: MIT
#include "entrysync/syncstate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "entrysync/hextext.h"

namespace ondrel::entrysync {

namespace {

// Keeps the sync record as a small text file per profile, and appends the losers of conflicts to a
// file beside it. SaveState turns the state into text with SerializeState and swaps the finished
// file into place; LoadState reads it back through ParseState. The text is a magic line, lines of
// a keyword with space-separated fields, and a closing "end". The strings are hex text, so a space
// or newline in a value can't break a line apart, and a text that doesn't fit this form is
// rejected whole.
constexpr char kMagic[] = "ondrel-sync 1";

// Splits at each single space, so two spaces in a row give an empty word between them. The views
// point into line and are valid as long as its text is.
std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> out;
    while (!line.empty()) {
        const std::size_t sp = line.find(' ');
        out.push_back(line.substr(0, sp));
        line = sp == std::string_view::npos ? std::string_view{} : line.substr(sp + 1);
    }
    return out;
}

// FNV-1a, 64 bits: a stable name for a profile path.
std::string pathHash(const std::string &path)
{
    // The start value and the multiplier are part of every record's file name. With others, the
    // existing records would no longer be found and each profile would sync as if for the first
    // time.
    uint64_t h = 1469598103934665603ull;
    for (const char c : path) {
        // The cast keeps bytes from 0x80 up from being sign-extended, so a path with such bytes
        // hashes alike whether char is signed or not.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

bool makeDirectory(const std::string &dir, std::string &error)
{
    // Each missing level is made 0700: the record names the user's server.
    for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
        // Stops at each slash after the first character and at the end: "/a/b" makes "/a" and then
        // "/a/b".
        if (pos != dir.size() && dir[pos] != '/')
            continue;
        const std::string part = dir.substr(0, pos);
        // A level that exists already is fine and keeps its mode.
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot make " + part + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

std::string parentOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

} // namespace

// The maps are walked in UID order, so equal states give equal text. The "end" line must come
// last, as ParseState stops there.
std::string SerializeState(const SyncState &state)
{
    std::string out = std::string(kMagic) + "\n";
    out += "url " + HexText(state.url) + "\n";
    out += "user " + HexText(state.user) + "\n";
    for (const auto &[uid, e] : state.entries)
        out += "entry " + HexText(uid) + " " + HexText(e.value) + " " + HexText(e.href) + " " + HexText(e.etag) + "\n";
    for (const auto &[uid, t] : state.localChanges)
        out += "changed " + HexText(uid) + " " + std::to_string(static_cast<long long>(t)) + "\n";
    out += "end\n";
    return out;
}

std::optional<SyncState> ParseState(std::string_view text)
{
    SyncState state;
    bool first = true, ended = false;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        if (nl == std::string_view::npos)
            return std::nullopt; // cut short: a torn write is no record
        const std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl + 1);
        if (first) {
            // The whole line must match, number included, so changing kMagic makes existing
            // records read as empty ones.
            if (line != kMagic)
                return std::nullopt;
            first = false;
            continue;
        }
        const std::vector<std::string_view> w = words(line);
        if (w.empty())
            return std::nullopt;
        if (w[0] == "end" && w.size() == 1) {
            ended = true;
            break;
        }
        std::vector<std::string> f;
        for (std::size_t i = 1; i < w.size(); ++i) {
            // The second field of "changed" is a plain decimal time and not hex; it is left out of
            // f and read from w[2] below.
            if (w[0] == "changed" && i == 2)
                break;
            auto v = FromHexText(w[i]);
            if (!v)
                return std::nullopt;
            f.push_back(std::move(*v));
        }
        if (w[0] == "url" && f.size() == 1) {
            state.url = f[0];
        } else if (w[0] == "user" && f.size() == 1) {
            state.user = f[0];
        } else if (w[0] == "entry" && f.size() == 4) {
            // The order is uid, value, href, etag, as SerializeState writes it and as SyncedEntry
            // declares its members. A repeated uid replaces the earlier line.
            state.entries[f[0]] = {f[1], f[2], f[3]};
        } else if (w[0] == "changed" && w.size() == 3 && f.size() == 1) {
            char *end = nullptr;
            const std::string t(w[2]);
            const long long v = std::strtoll(t.c_str(), &end, 10);
            // Text without digits leaves end at the start, and "12x" leaves it at the x; both
            // reject the record.
            if (end == t.c_str() || *end)
                return std::nullopt;
            state.localChanges[f[0]] = static_cast<std::time_t>(v);
        } else {
            // An unknown keyword or a wrong number of fields spoils the whole record, so the sync
            // doesn't work from half a base.
            return std::nullopt;
        }
    }
    // Catches a text cut exactly between two lines, where each line that is left looks whole.
    if (!ended)
        return std::nullopt;
    return state;
}

std::string StateDirectory()
{
    const char *state = std::getenv("XDG_STATE_HOME");
    // A relative path is ignored, as the XDG rules ask; it would otherwise depend on the working
    // directory.
    if (state && *state == '/')
        return std::string(state) + "/ondrel";
    const char *home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/state/ondrel";
}

std::string StatePath(const std::string &profilePath)
{
    return StateDirectory() + "/sync-" + pathHash(profilePath) + ".state";
}

std::string ConflictsPath()
{
    return StateDirectory() + "/conflicts.ics";
}

SyncState LoadState(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    char buf[65536];
    ssize_t n = 0;
    // Reading stops at 64 MiB. A text cut there or by a read error before its "end" line is
    // rejected by ParseState and gives an empty state.
    while ((n = read(fd, buf, sizeof buf)) > 0 && text.size() < (64u << 20))
        text.append(buf, std::size_t(n));
    close(fd);
    return ParseState(text).value_or(SyncState{});
}

bool SaveState(const std::string &path, const SyncState &state, std::string &error)
{
    if (!makeDirectory(parentOf(path), error))
        return false;
    // The temporary file sits in the same directory because rename is atomic only within one file
    // system. The process id keeps two running programs from writing into the same one.
    const std::string tmp = path + ".tmp" + std::to_string(getpid());
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot write " + tmp + ": " + std::strerror(errno);
        return false;
    }
    const std::string text = SerializeState(state);
    std::size_t done = 0;
    while (done < text.size()) {
        // write may take just part of the text, so the loop goes on from the bytes already
        // written.
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            error = "cannot write " + tmp + ": " + std::strerror(errno);
            close(fd);
            unlink(tmp.c_str());
            return false;
        }
        done += std::size_t(n);
    }
    // The data is flushed before the rename, so the name never points to a record still waiting to
    // reach the disk. Until the rename succeeds, the former record stays in place.
    if (fsync(fd) != 0 || close(fd) != 0 || rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool AppendConflicts(const std::string &text, std::string &error)
{
    const std::string path = ConflictsPath();
    if (!makeDirectory(parentOf(path), error))
        return false;
    // O_APPEND puts each write at the file's current end, so earlier conflicts are kept.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    const bool ok = done == text.size() && fsync(fd) == 0;
    // close comes first in the condition, so the descriptor is closed even after a failed write.
    // The caller sends nothing unless this returns true, so a failed flush must count as failure
    // too.
    if (close(fd) != 0 || !ok) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace ondrel::entrysync
