#include "platform/wallpaper.h"
#include "platform/wallpaper_desktop.h"

#include <QCoreApplication>
#include <QPointer>

namespace ondrel::platform {

WallpaperProvider::~WallpaperProvider() = default;

void WallpaperProvider::watch(std::function<void()>) {}

Wallpaper::Wallpaper(WallpaperChain chain, QObject *parent)
    : QObject(parent), m_chain(std::move(chain))
{
    // A provider may report from a native event filter or a process signal;
    // a queued emit keeps repaints out of those callbacks.
    QPointer<Wallpaper> self(this);
    for (auto &provider : m_chain) {
        provider->watch([self] {
            if (self)
                QMetaObject::invokeMethod(self.data(), &Wallpaper::changed, Qt::QueuedConnection);
        });
    }
}

Wallpaper::~Wallpaper() = default;

Wallpaper *Wallpaper::instance()
{
    static QPointer<Wallpaper> service;
    if (!service) {
        service = new Wallpaper(defaultWallpaperChain());
        if (auto *app = QCoreApplication::instance())
            service->setParent(app);
    }
    return service.data();
}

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
    WallpaperChain chain;
    if (!facts.wayland) {
        // Where the settings hold the wallpaper, a root pixmap is a leftover.
        auto &first = facts.wallpaperInSettings ? desktopSetting : rootPixmap;
        auto &second = facts.wallpaperInSettings ? rootPixmap : desktopSetting;
        if (first)
            chain.push_back(std::move(first));
        if (second)
            chain.push_back(std::move(second));
    }
    chain.push_back(makeTranslucentProvider(facts));
    chain.push_back(makeSolidProvider(facts));
    return chain;
}

WallpaperChain defaultWallpaperChain()
{
    SessionFacts facts = sessionFacts();
    const DesktopSettingOptions options = sessionDesktopSettingOptions();
    DesktopSettingSource desktop = makeDesktopSettingProvider(options);
    facts.wallpaperInSettings = options.family != desktop::Family::None;
    facts.desktopColour = desktop.colour;
    auto colour = facts.desktopColour;
    auto root = makeRootPixmapProvider([colour] {
        const auto c = colour ? colour() : std::nullopt;
        return c && c->isValid() ? *c : neutralDesktopColour();
    });
    return buildWallpaperChain(facts, std::move(root), std::move(desktop.provider));
}

} // namespace ondrel::platform
