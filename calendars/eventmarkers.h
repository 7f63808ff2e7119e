// SPDX-License-Identifier: MIT
#pragma once
// Where the small event markers of a day cell go: in the cell's top right
// corner, beside or above the day number, never over it.

#include <vector>

#include "core/layout.h"

namespace ondrel::calendars {

inline constexpr int kMaxCalendarMarkers = 3; // then one "+" slot for the rest
inline constexpr int kMinMarkerSide = 2;      // pixels: smaller would read as dust
inline constexpr int kMaxMarkerSide = 12;

// The side of a marker in a cell whose inner area is inner: about a fifth
// of its smaller side, from kMinMarkerSide to kMaxMarkerSide.
int EventMarkerSide(const core::Rect &inner);

// Square places for places markers (1..4, the "+" counting as one) inside
// inner (the cell's area within its frame and focus frame), clear of ink
// (the day number's drawn extent, already widened by any margin wanted).
// The places form one row or column in the top right corner, in the strip
// right of ink or the strip above it, whichever lets them be larger; they
// keep at least one pixel between each other. Their side grows with the
// cell, from kMinMarkerSide to kMaxMarkerSide. Empty when places is out of
// range or no strip has room for kMinMarkerSide.
std::vector<core::Rect> PlaceEventMarkers(const core::Rect &inner, const core::Rect &ink, int places);

} // namespace ondrel::core
