// SPDX-License-Identifier: MIT
#pragma once
// The information beep: the desktop's "dialog-information" sound through
// libcanberra, in the desktop's sound theme, else the X bell. libcanberra is
// loaded at the first beep, and every sound call runs on a thread of its
// own, so a sound server that hangs delays nothing on the screen.

#include <QString>

#include <optional>

namespace ondrel::platform {

// Starts the beep and returns at once. A beep asked for while an earlier
// one is still stuck in the sound call is dropped. When the sound call
// fails quickly (no libcanberra, no sound server, no such sound) the X bell
// rings instead; when the desktop has switched event sounds off, nothing.
void MessageBeepInformation();

// What the desktop says about event sounds; unset: it says nothing.
struct SoundSettings {
    std::optional<QString> theme; // XDG sound theme name
    std::optional<bool> enabled;  // the event-sounds switch
};

// The gsettings schema holding the sound keys ("theme-name",
// "event-sounds") for an $XDG_CURRENT_DESKTOP value: GNOME and its kin,
// MATE, Cinnamon; empty for other desktops.
QString SoundSchemaFor(const QString &xdgCurrentDesktop);

// From the output of `gsettings get SCHEMA theme-name` and `... event-sounds`
// (either may be empty: the key could not be read).
SoundSettings GsettingsSoundSettings(const QString &themeName, const QString &eventSounds);

// From the text of KDE's kdeglobals: [Sounds] Theme.
SoundSettings KdeSoundSettings(const QString &kdeglobals);

} // namespace ondrel::platform
