// SPDX-License-Identifier: MIT
#pragma once
// The wallpaper that a desktop paints itself from its own settings (GNOME,
// Unity, Budgie, Cinnamon, MATE, KDE Plasma), as a provider of the chain.
//
// Nothing here waits on another process: the GNOME-style settings are read
// by `gsettings` run in the background, with a bound; until the first
// answer the provider gives a solid fallback colour, and each answer (and
// each change the desktop reports) makes it tell the chain, which repaints.
// Plasma's settings are a small local file, read at once.

#include "seethrough/desktopsettings.h"
#include "seethrough/wallpaper.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace ondrel::platform {

// How the provider reads; sessionDesktopSettingOptions() gives the real ones.
struct DesktopSettingOptions {
    desktop::Family family = desktop::Family::None;
    QString gsettings;                       // the gsettings program; empty: GNOME-style settings unreadable
    QString plasmaFile;                      // plasma-org.kde.plasma.desktop-appletsrc
    std::function<QList<QRect>()> monitors;  // the monitors in device pixels, root coordinates
    int answerTimeoutMs = 3000;              // a read still running after this is given up
    int settleMs = 100;                      // changes reported within this are read once
};

// The running session's: the family from XDG_CURRENT_DESKTOP (None when Qt
// does not run on X11, where no picture could line up), gsettings from
// PATH, the applet file in the user's config folder, Qt's screens.
DesktopSettingOptions sessionDesktopSettingOptions();

struct DesktopSettingSource {
    std::unique_ptr<WallpaperProvider> provider;
    // The desktop's own background colour as the provider last read it
    // (GNOME's primary-color, Plasma's Color); nullopt before an answer or
    // when the settings say nothing. Valid while the provider lives.
    std::function<std::optional<QColor>()> colour;
};

// A provider named "gnome" (for the families of GNOME's schema),
// "cinnamon", "mate" or "kde". With family None it never has anything.
DesktopSettingSource makeDesktopSettingProvider(DesktopSettingOptions options);

} // namespace ondrel::platform
