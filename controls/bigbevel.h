// SPDX-License-Identifier: MIT
#pragma once
// TBigBevel: a rectangular 3-D frame of BevelWidth one-pixel rings and nothing
// else. It never paints its inside, so whatever its parent painted beneath it
// (the wallpaper, a mark shape) stays visible, and it lets mouse events
// through to the widgets and window underneath.

#include <QWidget>
#include <cstdint>

class QColor;
class QPainter;

namespace ondrel {

// Which edges are light: bsRaised lights the top and left edges, bsLowered
// the bottom and right ones.
enum TStyle : uint8_t { bsLowered = 0, bsRaised = 1 };

// Draws the frame of a TBigBevel of bounds rect: bevelWidth one-pixel rings,
// outermost first, each edge by the LineTo rule (top and left in the light
// colour for bsRaised). Nothing inside or outside the rings is touched; a
// width of 0 or less draws nothing.
void DrawBevel(QPainter &painter, const QRect &rect, TStyle style, int bevelWidth,
               const QColor &light, const QColor &dark);

class TBigBevel : public QWidget {
    Q_OBJECT
public:
    static constexpr TStyle bsLowered = ondrel::bsLowered;
    static constexpr TStyle bsRaised = ondrel::bsRaised;

    // bsLowered, bevel width 2, 60 x 40.
    explicit TBigBevel(QWidget *parent = nullptr);

    TStyle Style() const { return m_style; }
    int16_t BevelWidth() const { return m_bevelWidth; }

    // An equal value does nothing; another one is stored and the control is
    // repainted before the setter returns.
    void setStyle(TStyle style);
    void setBevelWidth(int16_t width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TStyle m_style = bsLowered;
    int16_t m_bevelWidth = 2;
};

} // namespace ondrel
