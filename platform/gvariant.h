// SPDX-License-Identifier: MIT
#pragma once
// Reading what `gsettings get` prints, for the desktop settings the program
// follows (the wallpaper, the sound theme).

#include <QString>

#include <optional>

namespace ondrel::platform::desktop {

// The text of a GVariant string as gsettings prints it ('…' or "…", with
// backslash escapes). nullopt when printed is no string.
std::optional<QString> gvariantString(const QString &printed);

} // namespace ondrel::platform::desktop
