// SPDX-License-Identifier: MIT
#include "app/display.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace ondrel {

namespace {

// The value of -name VALUE, --name VALUE or -name=VALUE, if given.
std::optional<std::string> argValue(const std::vector<std::string> &args, std::string_view name)
{
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string_view a = args[i];
        if (a.size() < 2 || a[0] != '-')
            continue;
        a.remove_prefix(a[1] == '-' ? 2 : 1);
        if (a == name && i + 1 < args.size())
            return args[i + 1];
        // The size test keeps a[name.size()] in range. Asking for "platform" does not match
        // "platformtheme=x", because the character after the prefix is not '='.
        if (a.size() > name.size() && a.substr(0, name.size()) == name && a[name.size()] == '=')
            return std::string(a.substr(name.size() + 1));
    }
    return std::nullopt;
}

// A variable that is null or empty counts as not set.
bool set(const char *v) { return v && *v; }

std::vector<std::string> split(const std::string &list)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    // With <= the item after the last separator is handled too; start then becomes size + 1 and
    // ends the loop. "wayland;xcb:opt" gives "wayland" and "xcb", and empty items are dropped.
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        std::string item = list.substr(start, end - start);
        if (const std::size_t colon = item.find(':'); colon != std::string::npos)
            item.resize(colon); // "xcb:option" names the platform before the colon
        if (!item.empty())
            out.push_back(item);
        start = end + 1;
    }
    return out;
}

// Global because a Qt message handler is a plain function pointer and carries no state of its own;
// hence one guard at a time.
std::string g_failure;              // the guard's line
QtMessageHandler g_previous = nullptr;

void guardHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The category can be null, so it is tested before strcmp.
    const bool platformInit = context.category
                              && (std::strcmp(context.category, "qt.qpa.xcb") == 0
                                  || std::strcmp(context.category, "qt.qpa.plugin") == 0);
    // Tested before the category filter, which would otherwise swallow a fatal message. Qt aborts
    // once a handler returns from one, so the process has to end here; _Exit runs no destructors
    // or atexit handlers.
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", g_failure.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (platformInit)
        return; // the one line above says it
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

std::optional<std::string> NoDisplayMessage(const std::vector<std::string> &args, const EnvLookup &env)
{
    std::string platforms;
    // The argument outranks the environment, and the guess from WAYLAND_DISPLAY comes last.
    if (const auto p = argValue(args, "platform"))
        platforms = *p;
    else if (set(env("QT_QPA_PLATFORM")))
        platforms = env("QT_QPA_PLATFORM");
    else
        platforms = set(env("WAYLAND_DISPLAY")) ? "wayland;xcb" : "xcb";

    const bool x11 = set(env("DISPLAY")) || argValue(args, "display").has_value();
    const bool wayland = set(env("WAYLAND_DISPLAY"));
    // One usable platform is enough: for "wayland;xcb" with only DISPLAY set, wayland fails and
    // xcb passes. The prefix test also covers names such as "wayland-egl".
    for (const std::string &p : split(platforms)) {
        if (p == "xcb" ? x11 : p.rfind("wayland", 0) == 0 ? wayland : true)
            return std::nullopt;
    }
    return std::string("ondrel: no display to show the calendar on (DISPLAY is not set); "
                       "start it from a desktop session");
}

DisplayFailureGuard::DisplayFailureGuard(std::string line)
{
    // Set before the handler is installed, since the handler reads it.
    g_failure = std::move(line);
    g_previous = qInstallMessageHandler(&guardHandler);
}

DisplayFailureGuard::~DisplayFailureGuard()
{
    release();
}

void DisplayFailureGuard::release()
{
    // The destructor calls this again after an explicit release; without the flag that would put
    // g_previous back over a handler installed since.
    if (!m_active)
        return;
    m_active = false;
    qInstallMessageHandler(g_previous);
}

} // namespace ondrel
