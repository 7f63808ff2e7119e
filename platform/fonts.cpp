// SPDX-License-Identifier: MIT
#include "platform/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <vector>

namespace ondrel::platform {

namespace {

// Larger requests are taken as this many pixels; no screen needs more, and
// the font engines get slow far beyond it.
constexpr int kMaxPixelSize = 16384;
constexpr qsizetype kMaxKeptCellHeights = 4096; // a few bytes each

struct Substitution {
    const char *face; // UTF-8, as the profile stores it
    QStringList faces;
};

QStringList gothicP() { return {"IPAPGothic", "IPA Pゴシック", "Noto Sans CJK JP"}; }
QStringList gothic() { return {"IPAGothic", "IPAゴシック", "Noto Sans Mono CJK JP", "Noto Sans CJK JP"}; }
QStringList minchoP() { return {"IPAPMincho", "IPA P明朝", "Noto Serif CJK JP", "Noto Sans CJK JP"}; }
QStringList mincho() { return {"IPAMincho", "IPA明朝", "Noto Serif CJK JP", "Noto Sans CJK JP"}; }

// The cell height (ascent + descent) of font at a pixel size, measured once
// per face, style and size: finding the size for a cell height measures
// several sizes, and each new one costs a font engine.
int cellHeight(QFont font, int pixelSize)
{
    font.setPixelSize(pixelSize);
    static QHash<QString, int> heights;
    const QString key = font.key();
    const auto found = heights.constFind(key);
    if (found != heights.constEnd())
        return *found;
    const int height = QFontMetrics(font).height();
    if (heights.size() < kMaxKeptCellHeights)
        heights.insert(key, height);
    return height;
}


const std::vector<Substitution> &substitutions()
{
    static const std::vector<Substitution> table = {
        {"ＭＳ Ｐゴシック", gothicP()}, {"MS PGothic", gothicP()},
        {"ＭＳ ＵＩ Gothic", gothicP()}, {"MS UI Gothic", gothicP()},
        {"ＭＳ ゴシック", gothic()},     {"MS Gothic", gothic()},
        {"ＭＳ Ｐ明朝", minchoP()},      {"MS PMincho", minchoP()},
        {"ＭＳ 明朝", mincho()},         {"MS Mincho", mincho()},
    };
    return table;
}

const Substitution *substitutionOf(const QString &face)
{
    for (const Substitution &s : substitutions())
        if (face == QString::fromUtf8(s.face))
            return &s;
    return nullptr;
}

} // namespace

void InstallFontSubstitutions()
{
    for (const Substitution &s : substitutions()) {
        const QString face = QString::fromUtf8(s.face);
        // insertSubstitutions appends: drop what an earlier call put there.
        QFont::removeSubstitutions(face);
        QFont::insertSubstitutions(face, s.faces);
    }
}

QString ResolveFamily(const QString &face)
{
    static QHash<QString, QString> resolved;
    const auto found = resolved.constFind(face);
    if (found != resolved.constEnd())
        return *found;
    QString family = face;
    if (const Substitution *s = substitutionOf(face)) {
        for (const QString &candidate : s->faces) {
            if (QFontDatabase::hasFamily(candidate)) {
                family = candidate;
                break;
            }
        }
    }
    resolved.insert(face, family);
    return family;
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

namespace {
constexpr int kReferencePixels = 1024; // the one size loaded: its advances in 1/64 pixel are exact enough
constexpr int kLeastEstimatedPixels = 4; // hinting may do anything to a glyph of a few pixels
} // namespace

LinearTextWidth::LinearTextWidth(const QFont &font, const QString &text) : m_chars(int(text.size()))
{
    QFont reference = font;
    reference.setPixelSize(kReferencePixels);
    m_perPixel = QFontMetricsF(reference).horizontalAdvance(text) / kReferencePixels;
}

std::pair<int, int> LinearTextWidth::bounds(int pixelSize) const
{
    if (pixelSize < kLeastEstimatedPixels || pixelSize > kMaxPixelSize || m_perPixel <= 0)
        return {1, 0};
    const qreal estimate = m_perPixel * pixelSize;
    const qreal error = 0.5 * m_chars + 1;
    return {int(std::floor(estimate - error)), int(std::ceil(estimate + error))};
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
