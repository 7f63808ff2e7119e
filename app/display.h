// SPDX-License-Identifier: MIT
#pragma once
// Whether the program has a display to open, told before Qt is asked: Qt
// itself aborts with a hint about reinstalling, which misleads.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ondrel {

using EnvLookup = std::function<const char *(const char *name)>;

// The one line to print when none of the platforms Qt would try can work:
// X11 without $DISPLAY (nor -display), Wayland without $WAYLAND_DISPLAY.
// Other platforms (offscreen, vnc, eglfs, ...) are taken on trust. nullopt
// when a display may be had. args as main gets them; env as getenv.
std::optional<std::string> NoDisplayMessage(const std::vector<std::string> &args, const EnvLookup &env);

// While it lives, Qt's failure to connect to the display it was given ends
// the program with line (say "ondrel: cannot open display :5") and status 1
// instead of Qt's messages and an abort. Made just before the application
// object, released just after.
class DisplayFailureGuard {
public:
    explicit DisplayFailureGuard(std::string line);
    ~DisplayFailureGuard();
    void release();

private:
    bool m_active = true;
};

} // namespace ondrel
