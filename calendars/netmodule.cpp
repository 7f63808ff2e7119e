// SPDX-License-Identifier: MIT
#include "calendars/netmodule.h"

#include <dlfcn.h>
#include <limits.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ondrel::calendars {

namespace {

constexpr char kModuleFile[] = "ondrel-net.so";

// Code is loaded only from a file and a folder that nobody but root or
// this user can change.
bool trusted(const std::string &path)
{
    const auto safe = [](const std::string &p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 && (st.st_uid == 0 || st.st_uid == ::geteuid())
            && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    };
    return safe(path) && safe(path.substr(0, path.rfind('/')));
}

// Where the module is: relative to the program, as installed (bin/ondrel
// and LIBDIR/ondrel/modules/ondrel-net.so under one prefix, whichever it is) and as
// built (app/ondrel beside LIBDIR/ondrel/modules); then the build's own, for a copy
// of a built program elsewhere (the benchmarks and tests make such copies).
std::vector<std::string> candidates()
{
    std::vector<std::string> paths;
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        std::string dir(buf, std::size_t(n));
        dir.resize(dir.rfind('/') + 1);
        paths.push_back(dir + "../" ONDREL_MODULE_LIBDIR "/ondrel/modules/" + kModuleFile);
    }
    paths.push_back(std::string(ONDREL_BUILD_MODULE_DIR "/") + kModuleFile);
    return paths;
}

struct Loaded {
    const NetModule *module = nullptr;
    QString why;
};

Loaded load()
{
    void *lib = nullptr;
    QString error = QStringLiteral("見つかりません");
    for (const std::string &path : candidates()) {
        if (!trusted(path))
            continue;
        // Never closed: Qt Network keeps globals of its own.
        lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (lib)
            break;
        error = QString::fromLocal8Bit(dlerror());
    }
    if (!lib)
        return {nullptr,
                QStringLiteral("通信の部品（%1）を読み込めません: %2")
                    .arg(QString::fromLatin1(kModuleFile), error)};
    const auto entry = reinterpret_cast<NetModuleEntry>(dlsym(lib, kNetModuleEntry));
    const NetModule *module = entry ? entry(ONDREL_VERSION) : nullptr;
    if (!module)
        return {nullptr,
                QStringLiteral("通信の部品（%1）がこのプログラムの版と合いません")
                    .arg(QString::fromLatin1(kModuleFile))};
    return {module, QString()};
}

} // namespace

const NetModule *LoadNetModule(QString *why)
{
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = load(); });
    if (!loaded.module && why)
        *why = loaded.why;
    return loaded.module;
}

} // namespace ondrel::calendars
