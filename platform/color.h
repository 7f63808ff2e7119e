// SPDX-License-Identifier: MIT
#pragma once
// Colour values as the profile stores them (0x00BBGGRR, red in the low byte;
// top byte 0x80 names a system colour by index) to and from Qt colours.

#include <QColor>
#include <QPalette>

#include "core/settings.h"

namespace ondrel::platform {

inline constexpr core::Color kBtnHighlight = 0x80000014; // button highlight, index 20
inline constexpr core::Color kBtnShadow = 0x80000010;    // button shadow, index 16
inline constexpr core::Color kWindowColor = 0x80000005;  // window background, index 5
inline constexpr core::Color kNoColor = 0x1FFFFFFF;

// The Qt colour of value. An RGB value maps byte for byte (opaque); a system
// colour maps through palette: button highlight -> Light, button shadow ->
// Dark, window -> Base, window text -> Text, button face -> Button, button
// text -> ButtonText, highlight -> Highlight, highlight text ->
// HighlightedText, 3-D dark shadow -> Shadow, 3-D light -> Midlight, info
// text / background -> ToolTipText / ToolTipBase, gray text -> disabled Text.
// kNoColor, an unknown system index and any other top byte give an invalid
// QColor.
QColor ToQColor(core::Color value, const QPalette &palette);
// The same through the application palette.
QColor ToQColor(core::Color value);

// The 0x00BBGGRR value of an RGB colour (alpha is dropped); an invalid colour
// gives kNoColor.
core::Color FromQColor(const QColor &color);

} // namespace ondrel::platform
