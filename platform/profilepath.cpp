// SPDX-License-Identifier: MIT
#include "platform/profilepath.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ondrel::platform {

namespace {

// Picks the directory that holds the profile and returns the file's full path. ProfilePath gathers
// the facts from the process and its environment and hands them to ProfilePathFor, which decides
// from its arguments but may also create the configuration directory. The helpers report a missing
// fact as an empty string, which moves the choice on to the next candidate.
constexpr char kAppDir[] = "ondrel";
constexpr mode_t kConfigDirMode = 0700; // the XDG base directory rule

std::string joinPath(const std::string &dir, const std::string &name)
{
    if (!dir.empty() && dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

// mkdir -p; existing directories are fine.
void makeDirs(const std::string &path)
{
    // Starting at 1 skips the empty prefix before a leading slash: "/a/b" makes "/a", then "/a/b".
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::string part = path.substr(0, i);
            if (::mkdir(part.c_str(), kConfigDirMode) != 0 && errno != EEXIST)
                return;
        }
    }
}

std::string exeDirectory()
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    // readlink writes no terminating null, so the returned length bounds the string.
    const std::string exe(buf, static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    if (slash == std::string::npos)
        return {};
    // For "/app" the slash is at 0 and the directory is "/"; an empty string would mean unknown.
    return slash == 0 ? "/" : exe.substr(0, slash);
}

std::string homeDirectory()
{
    if (const char *home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

} // namespace

bool IsSystemDirectory(const std::string &dir)
{
    for (const char *top : {"/usr", "/bin", "/sbin"}) {
        const std::string t(top);
        // The prefix must end at a path boundary: "/usr" and "/usr/bin" match, "/usrlocal" does
        // not.
        if (dir.compare(0, t.size(), t) == 0 && (dir.size() == t.size() || dir[t.size()] == '/'))
            return true;
    }
    return false;
}

std::string ProfilePathFor(const std::string &exeDir, bool exeDirWritable,
                           const std::string &configHome, const std::string &home)
{
    if (exeDirWritable && !exeDir.empty())
        return joinPath(exeDir, kProfileFileName);

    // Relative values of XDG_CONFIG_HOME are invalid by the XDG rule.
    std::string base;
    if (!configHome.empty() && configHome.front() == '/')
        base = configHome;
    else if (!home.empty())
        base = joinPath(home, ".config");
    if (base.empty()) // nowhere else to go: the program's directory, read-only or not
        return joinPath(exeDir.empty() ? std::string(".") : exeDir, kProfileFileName);

    const std::string dir = joinPath(base, kAppDir);
    makeDirs(dir);
    return joinPath(dir, kProfileFileName);
}

std::string ProfilePath()
{
    const std::string exeDir = exeDirectory();
    const bool writable = !exeDir.empty() && !IsSystemDirectory(exeDir)
                          && ::access(exeDir.c_str(), W_OK) == 0;
    const char *configHome = std::getenv("XDG_CONFIG_HOME");
    return ProfilePathFor(exeDir, writable, configHome ? configHome : "", homeDirectory());
}

} // namespace ondrel::platform
