// SPDX-License-Identifier: MIT
#include "seethrough/wallpaper.h"
#include "seethrough/wallpaper_desktop.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <cmath>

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
    // Owned by the application object, so it ends with it and a test's next
    // application starts afresh; found again among its children.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    if (auto *service = app->findChild<Wallpaper *>(QString(), Qt::FindDirectChildrenOnly))
        return service;
    return new Wallpaper(defaultWallpaperChain(), app);
}

Backdrop Wallpaper::fetch(const QRect &area)
{
    for (auto &provider : m_chain) {
        Backdrop out;
        if (!provider->fetch(area, out))
            continue;
        if (out.kind == Backdrop::Kind::Picture && out.picture.size() != area.size())
            continue; // a broken source must not smear the window
        if (out.source.isEmpty()) // a provider speaking for another names it
            out.source = provider->name();
        return out;
    }
    Backdrop solid;
    solid.colour = neutralDesktopColour();
    return solid;
}

namespace {

constexpr int kAgreementSamples = 4096; // pixels compared, spread over the area
constexpr int kAgreementLevels = 6;     // mean difference a channel may show and still agree

// True when two pictures of one area show the same wallpaper: the mean
// difference of their channels, over a grid of samples, within a few
// levels (a scaled picture drawn by two programs differs by a level or two;
// a different wallpaper by tens).
bool agree(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return false;
    const int step = std::max(1, int(std::sqrt(double(a.width()) * a.height() / kAgreementSamples)));
    qint64 difference = 0, samples = 0;
    for (int y = step / 2; y < a.height(); y += step) {
        for (int x = step / 2; x < a.width(); x += step) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            difference += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            samples += 3;
        }
    }
    return samples && difference <= kAgreementLevels * samples;
}

// Where the desktop keeps its wallpaper in its settings: the settings'
// picture, unless the root pixmap shows the same. Then the root pixmap is
// the desktop's own drawing (MATE and Cinnamon draw one), exact to the
// pixel where a scaled picture of ours may differ by a level; a root
// pixmap that shows something else is a leftover of another program.
class SettingsFirst : public WallpaperProvider {
public:
    SettingsFirst(std::unique_ptr<WallpaperProvider> settings, std::unique_ptr<WallpaperProvider> root)
        : m_settings(std::move(settings)), m_root(std::move(root)) {}

    QString name() const override { return m_settings->name(); }

    bool fetch(const QRect &area, Backdrop &out) override
    {
        Backdrop mine;
        if (!m_settings->fetch(area, mine)) {
            if (!m_root->fetch(area, out))
                return false;
            out.source = m_root->name();
            return true;
        }
        Backdrop root;
        if (mine.kind == Backdrop::Kind::Picture && m_root->fetch(area, root)
            && root.kind == Backdrop::Kind::Picture && agree(mine.picture, root.picture)) {
            mine.picture = root.picture;
            mine.source = m_root->name();
        }
        out = mine;
        return true;
    }

    void watch(std::function<void()> changed) override
    {
        m_settings->watch(changed);
        m_root->watch(changed);
    }

private:
    std::unique_ptr<WallpaperProvider> m_settings;
    std::unique_ptr<WallpaperProvider> m_root;
};

} // namespace

WallpaperChain buildWallpaperChain(const SessionFacts &facts,
                                   std::unique_ptr<WallpaperProvider> rootPixmap,
                                   std::unique_ptr<WallpaperProvider> desktopSetting)
{
    WallpaperChain chain;
    if (!facts.wayland) {
        if (facts.wallpaperInSettings && rootPixmap && desktopSetting) {
            chain.push_back(std::make_unique<SettingsFirst>(std::move(desktopSetting), std::move(rootPixmap)));
        } else {
            if (rootPixmap)
                chain.push_back(std::move(rootPixmap));
            if (desktopSetting)
                chain.push_back(std::move(desktopSetting));
        }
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
