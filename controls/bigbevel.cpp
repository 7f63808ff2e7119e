// SPDX-License-Identifier: MIT
#include "controls/bigbevel.h"

#include <QPainter>
#include <QPaintEvent>
#include <algorithm>

#include "platform/color.h"

namespace ondrel {

namespace {

// One axis-aligned line by the LineTo rule: it covers from and every pixel
// towards to, but not to itself; from == to covers nothing.
void lineTo(QPainter &p, QPoint from, QPoint to, const QColor &color)
{
    if (from == to)
        return;
    QRect r;
    // QRect's corner points are both inclusive, so the end is pulled back one step towards the
    // start: from x = 9 to x = 0 the step is -1 and pixels 1 to 9 are filled.
    if (from.y() == to.y()) {
        const int step = to.x() > from.x() ? 1 : -1;
        r = QRect(QPoint(std::min(from.x(), to.x() - step), from.y()),
                  QPoint(std::max(from.x(), to.x() - step), from.y()));
    } else {
        const int step = to.y() > from.y() ? 1 : -1;
        r = QRect(QPoint(from.x(), std::min(from.y(), to.y() - step)),
                  QPoint(from.x(), std::max(from.y(), to.y() - step)));
    }
    p.fillRect(r, color);
}

} // namespace

TBigBevel::TBigBevel(QWidget *parent) : QWidget(parent)
{
    // Only the rings are ours: the parent's painting shows through the rest.
    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(60, 40);
}

void TBigBevel::setStyle(TStyle style)
{
    if (style == m_style)
        return;
    // Stored before repaint(), which runs paintEvent synchronously and reads the member.
    m_style = style;
    repaint();
}

void TBigBevel::setBevelWidth(int16_t width)
{
    if (width == m_bevelWidth)
        return;
    // Zero and negative widths are stored as given; paintEvent then draws no rings.
    m_bevelWidth = width;
    repaint();
}

void DrawBevel(QPainter &p, const QRect &rect, TStyle style, int bevelWidth, const QColor &light,
               const QColor &dark)
{
    if (bevelWidth <= 0)
        return;
    const QColor &topLeft = style == bsRaised ? light : dark;
    const QColor &bottomRight = style == bsRaised ? dark : light;
    const int w = rect.width();
    const int h = rect.height();
    // Rings from max(w, h) on lie wholly outside the control.
    const int rings = std::min(bevelWidth, std::max(w, h));
    const QPoint at = rect.topLeft();
    // Past half the size the corners change sides, so later rings run backwards over earlier ones;
    // lineTo takes either direction.
    for (int i = 0; i < rings; ++i) {
        const QPoint topRight = at + QPoint(w - i - 1, i);
        const QPoint topLeftCorner = at + QPoint(i, i);
        const QPoint bottomLeft = at + QPoint(i, h - i - 1);
        const QPoint bottomRightCorner = at + QPoint(w - i - 1, h - i - 1);
        // The four lines form a closed loop, each leaving its end pixel to the next, so no corner
        // is filled twice. The top right corner gets the top-left colour and the bottom left one
        // the bottom-right colour. In a 4 x 3 rect ring 0 fills 3 + 2 + 3 + 2 = 10 pixels.
        lineTo(p, topRight, topLeftCorner, topLeft);
        lineTo(p, topLeftCorner, bottomLeft, topLeft);
        lineTo(p, bottomLeft, bottomRightCorner, bottomRight);
        lineTo(p, bottomRightCorner, topRight, bottomRight);
    }
}

void TBigBevel::paintEvent(QPaintEvent *)
{
    if (m_bevelWidth <= 0)
        return;
    QPainter p(this);
    DrawBevel(p, rect(), m_style, m_bevelWidth, platform::ToQColor(platform::kBtnHighlight, palette()),
              platform::ToQColor(platform::kBtnShadow, palette()));
}

} // namespace ondrel
