// SPDX-License-Identifier: MIT
#include "mainwin/markshape.h"

#include <QPainter>

#include "platform/color.h"

namespace ondrel {

TShape::TShape(QWidget *parent) : QWidget(parent)
{
    // What lies under the shape shows through wherever the hatch has no line.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    // Clicks and the window menu belong to the window beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TShape::setBrush(TBrushStyle style, core::Color color)
{
    // The colour of a clear brush is never seen, so it is no change.
    if (style == m_style && (style == bsClear || color == m_color))
        return;
    m_style = style;
    m_color = color;
    update();
}

void TShape::paintEvent(QPaintEvent *)
{
    if (m_style != bsDiagCross)
        return;
    QPainter painter(this);
    // The hatch scales with the screen like every other line, rather than
    // coming out twice as dense on a 2x screen.
    painter.setRenderHint(QPainter::NonCosmeticBrushPatterns);
    painter.fillRect(rect(), QBrush(platform::ToQColor(m_color), Qt::DiagCrossPattern));
}

} // namespace ondrel
