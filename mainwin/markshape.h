// SPDX-License-Identifier: MIT
#pragma once
// The mark of a day cell: clear (nothing is drawn, so the wallpaper shows) or
// a diagonal cross hatch in one colour; never an outline, never a filled face.

#include <QPixmap>
#include <vector>

#include "core/settings.h"

class QPainter;
class QRect;

namespace ondrel {

enum TBrushStyle { bsClear = 0, bsDiagCross = 1 };

// Paints marks. The hatch is anchored at the mark's top-left corner and
// scales with the screen like every other line (8 logical pixels a period),
// rather than coming out twice as dense on a 2x screen. One tile of the
// pattern is rendered per colour and (whole) device pixel ratio and kept, so
// a mark costs one tiled blit.
class MarkHatch {
public:
    // Paints the mark of style and colour over rect (logical coordinates of
    // painter), touching no pixel outside it and, for bsClear, none at all.
    void paint(QPainter &painter, const QRect &rect, TBrushStyle style, core::Color colour);

    // Tiles made so far (one per colour and ratio seen).
    std::size_t tileCount() const { return m_tiles.size(); }

private:
    struct Tile {
        core::Color colour;
        qreal ratio;
        QPixmap pixmap;
    };
    const QPixmap *tile(core::Color colour, qreal ratio);

    std::vector<Tile> m_tiles;
};

} // namespace ondrel
