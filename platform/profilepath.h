// SPDX-License-Identifier: MIT
#pragma once
// Where ONDREL.INI lives.

#include <string>

namespace ondrel::platform {

inline constexpr char kProfileFileName[] = "ONDREL.INI";

// The executable's directory (from /proc/self/exe) + "/ONDREL.INI". When that
// directory can't be written, or is a system directory (a system-wide
// install, which root could write but must not litter), the user's
// configuration directory: $XDG_CONFIG_HOME/ondrel/ONDREL.INI, else
// ~/.config/ondrel/ONDREL.INI (created when missing).
std::string ProfilePath();

// True for the directories of a system-wide install: /usr (and below, so
// /usr/local too), /bin and /sbin.
bool IsSystemDirectory(const std::string &dir);

// The rule above with its inputs given: exeDir writable or not, configHome
// as $XDG_CONFIG_HOME (empty: unset), home as $HOME.
std::string ProfilePathFor(const std::string &exeDir, bool exeDirWritable,
                           const std::string &configHome, const std::string &home);

} // namespace ondrel::platform
