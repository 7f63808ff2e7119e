// SPDX-License-Identifier: MIT
#include "seethrough/wallpaper.h"
#include "platform/x11.h"

#include <QGuiApplication>

namespace ondrel::platform {

namespace {

constexpr QRgb kNeutralDesktop = 0x6b7b8c; // slate grey: no desktop's colour, readable under black text

// A missing callback, an empty answer and an invalid QColor all end in the neutral colour, so
// callers get a valid one.
QColor knownOrNeutral(const SessionFacts &facts)
{
    if (facts.desktopColour) {
        if (auto c = facts.desktopColour(); c && c->isValid())
            return *c;
    }
    return neutralDesktopColour();
}

class TranslucentProvider : public WallpaperProvider {
public:
    explicit TranslucentProvider(SessionFacts facts) : m_facts(std::move(facts)) {}
    QString name() const override { return QStringLiteral("translucent"); }
    bool fetch(const QRect &, Backdrop &out) override
    {
        // An unset callback counts as not compositing; calling an empty std::function would throw.
        const bool compositing = m_facts.compositing && m_facts.compositing();
        if (!m_facts.wayland && !compositing)
            return false;
        out.kind = Backdrop::Kind::Translucent;
        out.colour = knownOrNeutral(m_facts); // for a window that cannot be made translucent
        return true;
    }

private:
    SessionFacts m_facts;
};

class SolidProvider : public WallpaperProvider {
public:
    explicit SolidProvider(SessionFacts facts) : m_facts(std::move(facts)) {}
    QString name() const override { return QStringLiteral("solid"); }
    bool fetch(const QRect &, Backdrop &out) override
    {
        out.kind = Backdrop::Kind::Solid;
        out.colour = knownOrNeutral(m_facts);
        return true;
    }

private:
    SessionFacts m_facts;
};

} // namespace

QColor neutralDesktopColour()
{
    return QColor::fromRgb(kNeutralDesktop);
}

std::unique_ptr<WallpaperProvider> makeTranslucentProvider(SessionFacts facts)
{
    return std::make_unique<TranslucentProvider>(std::move(facts));
}

std::unique_ptr<WallpaperProvider> makeSolidProvider(SessionFacts facts)
{
    return std::make_unique<SolidProvider>(std::move(facts));
}

// Leaves desktopColour unset, so the neutral colour is used until a caller fills it in.
// Compositing is asked anew at each call.
SessionFacts sessionFacts()
{
    SessionFacts facts;
    facts.wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    facts.compositing = [] {
        X11 *x = X11::instance();
        return x && x->compositing();
    };
    return facts;
}

} // namespace ondrel::platform
