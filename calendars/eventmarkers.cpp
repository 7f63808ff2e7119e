// SPDX-License-Identifier: MIT
#include "calendars/eventmarkers.h"

#include <algorithm>

namespace ondrel::calendars {
using core::Rect;

namespace {

constexpr int kSideDivisor = 5; // a marker is about a fifth of the cell's smaller side

int GapFor(int side) { return std::max(1, side / 4); }

bool Fits(int side, int places, int along, int across)
{
    return side <= across && places * side + (places - 1) * GapFor(side) <= along;
}

// The largest side up to cap for places in a line along x across.
int LargestSide(int places, int along, int across, int cap)
{
    for (int side = cap; side >= kMinMarkerSide; --side)
        if (Fits(side, places, along, across))
            return side;
    return 0;
}

struct Choice {
    int side = 0;
    bool row = true; // a row runs right to left from the strip's right edge
    Rect strip;
};

} // namespace

int EventMarkerSide(const Rect &inner)
{
    return std::clamp(std::min(inner.width, inner.height) / kSideDivisor, kMinMarkerSide, kMaxMarkerSide);
}

std::vector<Rect> PlaceEventMarkers(const Rect &inner, const Rect &ink, int places)
{
    if (places < 1 || places > kMaxCalendarMarkers + 1 || inner.width <= 0 || inner.height <= 0)
        return {};
    const int cap = EventMarkerSide(inner);

    // Right of the number, full height; above it, full width. Both end at
    // the corner, so either way the markers sit top right.
    const int rightLeft = std::max(inner.left, ink.right());
    const Rect right{rightLeft, inner.top, inner.right() - rightLeft, inner.height};
    const int aboveBottom = std::min(inner.bottom(), ink.top);
    const Rect above{inner.left, inner.top, inner.width, aboveBottom - inner.top};

    Choice best;
    for (const Rect &strip : {right, above}) {
        if (strip.width <= 0 || strip.height <= 0)
            continue;
        // A row is tried first, so it wins a tie: it reads as one line.
        const int asRow = LargestSide(places, strip.width, strip.height, cap);
        if (asRow > best.side)
            best = {asRow, true, strip};
        const int asColumn = LargestSide(places, strip.height, strip.width, cap);
        if (asColumn > best.side)
            best = {asColumn, false, strip};
    }
    if (best.side == 0)
        return {};

    std::vector<Rect> out;
    const int side = best.side, step = side + GapFor(side);
    const Rect &s = best.strip;
    // The first slot is nearest the number's reading order: leftmost in a
    // row, topmost in a column; the "+" comes last.
    for (int i = 0; i < places; ++i) {
        if (best.row)
            out.push_back({s.right() - side - (places - 1 - i) * step, s.top, side, side});
        else
            out.push_back({s.right() - side, s.top + i * step, side, side});
    }
    return out;
}

} // namespace ondrel::core
