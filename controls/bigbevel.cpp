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
    m_style = style;
    repaint();
}

void TBigBevel::setBevelWidth(int16_t width)
{
    if (width == m_bevelWidth)
        return;
    m_bevelWidth = width;
    repaint();
}

void TBigBevel::paintEvent(QPaintEvent *)
{
    if (m_bevelWidth <= 0)
        return;
    const QColor light = platform::ToQColor(platform::kBtnHighlight, palette());
    const QColor dark = platform::ToQColor(platform::kBtnShadow, palette());
    const QColor &topLeft = m_style == bsRaised ? light : dark;
    const QColor &bottomRight = m_style == bsRaised ? dark : light;
    const int w = width();
    const int h = height();
    // Rings from max(w, h) on lie wholly outside the control.
    const int rings = std::min<int>(m_bevelWidth, std::max(w, h));

    QPainter p(this);
    for (int i = 0; i < rings; ++i) {
        const QPoint topRight(w - i - 1, i);
        const QPoint topLeftCorner(i, i);
        const QPoint bottomLeft(i, h - i - 1);
        const QPoint bottomRightCorner(w - i - 1, h - i - 1);
        lineTo(p, topRight, topLeftCorner, topLeft);
        lineTo(p, topLeftCorner, bottomLeft, topLeft);
        lineTo(p, bottomLeft, bottomRightCorner, bottomRight);
        lineTo(p, bottomRightCorner, topRight, bottomRight);
    }
}

} // namespace ondrel
