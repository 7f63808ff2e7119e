// SPDX-License-Identifier: MIT
#include "platform/color.h"

#include <QGuiApplication>

namespace ondrel::platform {

namespace {

constexpr core::Color kSystemFlag = 0x80000000;

// Palette role of a system colour index; false for an index we don't map.
bool systemColor(uint32_t index, const QPalette &pal, QColor &out)
{
    switch (index) {
    case 5: out = pal.color(QPalette::Active, QPalette::Base); return true;             // window
    case 8: out = pal.color(QPalette::Active, QPalette::Text); return true;             // window text
    case 13: out = pal.color(QPalette::Active, QPalette::Highlight); return true;       // highlight
    case 14: out = pal.color(QPalette::Active, QPalette::HighlightedText); return true; // highlight text
    case 15: out = pal.color(QPalette::Active, QPalette::Button); return true;          // button face
    case 16: out = pal.color(QPalette::Active, QPalette::Dark); return true;            // button shadow
    case 17: out = pal.color(QPalette::Disabled, QPalette::Text); return true;          // gray text
    case 18: out = pal.color(QPalette::Active, QPalette::ButtonText); return true;      // button text
    case 20: out = pal.color(QPalette::Active, QPalette::Light); return true;           // button highlight
    case 21: out = pal.color(QPalette::Active, QPalette::Shadow); return true;          // 3-D dark shadow
    case 22: out = pal.color(QPalette::Active, QPalette::Midlight); return true;        // 3-D light
    case 23: out = pal.color(QPalette::Active, QPalette::ToolTipText); return true;     // info text
    case 24: out = pal.color(QPalette::Active, QPalette::ToolTipBase); return true;     // info background
    default: return false;
    }
}

} // namespace

QColor ToQColor(core::Color value, const QPalette &palette)
{
    const uint32_t top = value >> 24;
    if (top == 0)
        return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
    QColor c;
    if (top == (kSystemFlag >> 24) && systemColor(value & 0x00FFFFFF, palette, c))
        return c;
    return QColor();
}

QColor ToQColor(core::Color value)
{
    return ToQColor(value, QGuiApplication::palette());
}

core::Color FromQColor(const QColor &color)
{
    if (!color.isValid())
        return kNoColor;
    const QColor rgb = color.toRgb();
    return core::Color(rgb.red()) | core::Color(rgb.green()) << 8 | core::Color(rgb.blue()) << 16;
}

} // namespace ondrel::platform
