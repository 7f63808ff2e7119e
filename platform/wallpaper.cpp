// SPDX-License-Identifier: MIT
#include "platform/wallpaper.h"

#include <QCoreApplication>
#include <QPointer>

namespace ondrel::platform {

WallpaperProvider::~WallpaperProvider() = default;

// The default drops the callback, so a provider that has no changes to report need not override
// it.
void WallpaperProvider::watch(std::function<void()>) {}

Wallpaper::Wallpaper(WallpaperChain chain, QObject *parent)
    : QObject(parent), m_chain(std::move(chain))
{
    // A provider may report from a native event filter or a process signal;
    // a queued emit keeps repaints out of those callbacks.
    QPointer<Wallpaper> self(this);
    for (auto &provider : m_chain) {
        // The callback may outlive this object, so it holds a QPointer and checks it before use.
        provider->watch([self] {
            if (self)
                QMetaObject::invokeMethod(self.data(), &Wallpaper::changed, Qt::QueuedConnection);
        });
    }
}

Wallpaper::~Wallpaper() = default;

Wallpaper *Wallpaper::instance()
{
    // The QPointer turns null when the application deletes its child, so a later call makes a new
    // service instead of returning a dangling pointer.
    static QPointer<Wallpaper> service;
    if (!service) {
        service = new Wallpaper(defaultWallpaperChain());
        if (auto *app = QCoreApplication::instance())
            service->setParent(app);
    }
    return service.data();
}

// The order of the chain is the priority: the first provider with a usable backdrop wins. Each one
// gets a fresh Backdrop, so what a failing provider left half filled does not reach the next.
Backdrop Wallpaper::fetch(const QRect &area)
{
    for (auto &provider : m_chain) {
        Backdrop out;
        if (!provider->fetch(area, out))
            continue;
        if (out.kind == Backdrop::Kind::Picture && out.picture.size() != area.size())
            continue; // a broken source must not smear the window
        out.source = provider->name();
        return out;
    }
    Backdrop solid;
    solid.colour = neutralDesktopColour();
    return solid;
}

WallpaperChain buildWallpaperChain(const SessionFacts &facts,
                                   std::unique_ptr<WallpaperProvider> rootPixmap,
                                   std::unique_ptr<WallpaperProvider> desktopSetting)
{
    // On Wayland both given providers are dropped. The translucent and solid ones come last in
    // either case, so the chain has at least two entries.
    WallpaperChain chain;
    if (!facts.wayland) {
        if (rootPixmap)
            chain.push_back(std::move(rootPixmap));
        if (desktopSetting)
            chain.push_back(std::move(desktopSetting));
    }
    chain.push_back(makeTranslucentProvider(facts));
    chain.push_back(makeSolidProvider(facts));
    return chain;
}

WallpaperChain defaultWallpaperChain()
{
    const SessionFacts facts = sessionFacts();
    auto colour = facts.desktopColour;
    // The lambda keeps its own copy of the colour function, since facts ends with this call, and
    // asks for the colour only when it is run.
    auto root = makeRootPixmapProvider([colour] {
        const auto c = colour ? colour() : std::nullopt;
        return c && c->isValid() ? *c : neutralDesktopColour();
    });
    return buildWallpaperChain(facts, std::move(root), makeDesktopSettingProvider());
}

} // namespace ondrel::platform
