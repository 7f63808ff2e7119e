// SPDX-License-Identifier: MIT
#include "platform/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <algorithm>

namespace ondrel::platform {

namespace {

// Larger requests are taken as this many pixels; no screen needs more, and
// the font engines get slow far beyond it.
constexpr int kMaxPixelSize = 16384;

struct Substitution {
    const char *face; // UTF-8, as the profile stores it
    QStringList faces;
};

QStringList gothicP() { return {"IPAPGothic", "IPA Pゴシック", "Noto Sans CJK JP"}; }
QStringList gothic() { return {"IPAGothic", "IPAゴシック", "Noto Sans Mono CJK JP", "Noto Sans CJK JP"}; }
QStringList minchoP() { return {"IPAPMincho", "IPA P明朝", "Noto Serif CJK JP", "Noto Sans CJK JP"}; }
QStringList mincho() { return {"IPAMincho", "IPA明朝", "Noto Serif CJK JP", "Noto Sans CJK JP"}; }

int cellHeight(QFont font, int pixelSize)
{
    font.setPixelSize(pixelSize);
    return QFontMetrics(font).height();
}

} // namespace

void InstallFontSubstitutions()
{
    const Substitution table[] = {
        {"ＭＳ Ｐゴシック", gothicP()}, {"MS PGothic", gothicP()},
        {"ＭＳ ＵＩ Gothic", gothicP()}, {"MS UI Gothic", gothicP()},
        {"ＭＳ ゴシック", gothic()},     {"MS Gothic", gothic()},
        {"ＭＳ Ｐ明朝", minchoP()},      {"MS PMincho", minchoP()},
        {"ＭＳ 明朝", mincho()},         {"MS Mincho", mincho()},
    };
    for (const Substitution &s : table) {
        const QString face = QString::fromUtf8(s.face);
        // insertSubstitutions appends: drop what an earlier call put there.
        QFont::removeSubstitutions(face);
        QFont::insertSubstitutions(face, s.faces);
    }
}

void SetFontHeight(QFont &font, int height)
{
    if (height == 0) {
        const QFont def = QGuiApplication::font();
        if (def.pixelSize() > 0)
            font.setPixelSize(def.pixelSize());
        else
            font.setPointSizeF(def.pointSizeF());
        return;
    }
    if (height < 0) {
        // A character height without internal leading is the em size.
        font.setPixelSize(std::clamp(-height, 1, kMaxPixelSize));
        return;
    }
    // A cell height: the largest em size whose cell does not exceed it. Start
    // from the proportion at the requested size and walk to the boundary.
    const int n = std::min(height, kMaxPixelSize);
    const int atN = std::max(1, cellHeight(font, n));
    int size = std::clamp(int(int64_t(n) * n / atN), 1, kMaxPixelSize);
    while (size > 1 && cellHeight(font, size) > n)
        --size;
    while (size < kMaxPixelSize && cellHeight(font, size + 1) <= n)
        ++size;
    font.setPixelSize(size);
}

QFont MakeFont(const QString &face, int height, bool bold)
{
    QFont font;
    font.setFamilies({face});
    font.setBold(bold);
    SetFontHeight(font, height);
    return font;
}

QStringList FontFaces()
{
    QStringList faces;
    for (const QString &f : QFontDatabase::families())
        if (!QFontDatabase::isPrivateFamily(f))
            faces << f;
    std::sort(faces.begin(), faces.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    return faces;
}

} // namespace ondrel::platform
