// SPDX-License-Identifier: MIT
#include "mainwin/clocklabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>
#include <QVector>
#include <algorithm>
#include <utility>
#include <cmath>

namespace ondrel {

namespace {

// What a screen reader knew of the clock when it was a QLabel: static text
// named by the time.
class ClockAccessible : public QAccessibleWidget {
public:
    explicit ClockAccessible(TClockLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        // A name set on the widget wins over the time; every other kind of text is left to the
        // base class.
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? static_cast<const TClockLabel *>(widget())->text() : name;
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *Factory(const QString &className, QObject *object)
{
    // Qt passes the meta-object's class name, so the namespace belongs in the comparison. A null
    // return leaves the object to other factories.
    if (className == QLatin1String("ondrel::TClockLabel") && object && object->isWidgetType())
        return new ClockAccessible(static_cast<TClockLabel *>(object));
    return nullptr;
}

// The margin around a glyph's ink, one logical pixel: its bounding box is
// the hinted outline's, rounded out to whole pixels, and the partial pixels
// of its edges lie within that.
constexpr qreal kInkMargin = 1;

} // namespace

TClockLabel::TClockLabel(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
{
    // The static initializer runs once, so further labels don't install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

void TClockLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    // Measured before m_text changes. It normally leaves the old text's layout in m_shown and the
    // new one's in m_other, so the swap below hands the paint a finished layout.
    const QRect changed = changedRect(m_text, text);
    m_text = text;
    std::swap(m_shown, m_other);
    update(changed);
    // With no name of its own the label is named by its text, so only then has the name changed.
    if (accessibleName().isEmpty()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QRect TClockLabel::changedRect(const QString &from, const QString &to) const
{
    if (from == to)
        return QRect();
    const QRect whole = rect();
    // The loop below pairs characters by index, which needs equal lengths.
    if (from.size() != to.size())
        return whole;
    const Laid &a = laidOut(from, m_shown);
    const Laid &b = laidOut(to, m_other);
    if (a.height != b.height || a.overflows != b.overflows)
        return whole;
    const QFontMetricsF metrics(font());
    qreal left = 1e9, right = -1e9;
    for (int i = 0; i < from.size(); ++i) {
        // An equal character still counts when its edges moved, as when a wider digit shifts the
        // centred line. With digits of one width, 12:34:59 to 12:35:00 differs at indexes 4, 6 and
        // 7, and the strip runs from 4 to 7, over the unchanged colon.
        const bool same = from[i] == to[i] && a.edges[i] == b.edges[i] && a.edges[i + 1] == b.edges[i + 1];
        if (same)
            continue;
        // Ink may overhang the advance on either side, so both are taken in. The old character
        // counts too, since its pixels have to be cleared.
        const auto extend = [&](QChar c, qreal start, qreal end) {
            const QRectF ink = metrics.boundingRect(c);
            left = std::min({left, start, start + ink.left()});
            right = std::max({right, end, start + ink.right()});
        };
        extend(from[i], a.edges[i], a.edges[i + 1]);
        extend(to[i], b.edges[i], b.edges[i + 1]);
    }
    if (left > right)
        return QRect();
    // Rounded outwards: 40.3 to 60.2 becomes 39 to 62, a strip 23 wide.
    const int x0 = int(std::floor(left - kInkMargin));
    const int x1 = int(std::ceil(right + kInkMargin));
    return QRect(x0, whole.y(), x1 - x0, whole.height()) & whole;
}

// The line placed as QPainter::drawText(rect, Qt::AlignCenter, text) places
// it: its advance centred, its ascent and descent centred, and drawn clipped
// to rect when its bounds leave it. A change here shows in the label's
// pixel tests against QLabel.
const TClockLabel::Laid &TClockLabel::laidOut(const QString &text, Laid &kept) const
{
    const QRect r = contentsRect();
    // Text, rectangle and font are the whole key, so a resize or font change lays the line out
    // again at the next call without being told.
    if (kept.layout && kept.text == text && kept.rect == r && kept.font == font())
        return kept;
    kept.text = text;
    kept.rect = r;
    kept.font = font();
    kept.layout = std::make_unique<QTextLayout>(text, kept.font);
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    option.setTextDirection(Qt::LeftToRight);
    kept.layout->setTextOption(option);
    kept.layout->setCacheEnabled(true);
    kept.layout->beginLayout();
    QTextLine line = kept.layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(std::max<qreal>(0, r.width()));
        line.setPosition(QPointF(0, 0));
    }
    kept.layout->endLayout();
    // One entry more than the characters, so that edges[i + 1] exists for the last one, even when
    // no line could be made.
    kept.edges.fill(0, text.size() + 1);
    if (!line.isValid()) {
        kept.height = 0;
        kept.overflows = false;
        return kept;
    }
    kept.height = line.ascent() + line.descent();
    const qreal yoff = (r.height() - kept.height) / 2;
    const QRectF bounds(r.x() + (r.width() - line.naturalTextWidth()) / 2, r.y() + yoff, line.naturalTextWidth(),
                        kept.height);
    kept.overflows = !r.contains(bounds.toAlignedRect());
    kept.origin = QPointF(r.x() + (r.width() - line.horizontalAdvance()) / 2, r.y() + yoff);
    // The line sits at 0,0 in its layout; adding the origin gives the label's coordinates, which
    // changedRect returns.
    for (int i = 0; i <= text.size(); ++i)
        kept.edges[i] = kept.origin.x() + line.cursorToX(i);
    return kept;
}

void TClockLabel::paintEvent(QPaintEvent *event)
{
    const Laid &laid = laidOut(m_text, m_shown);
    if (laid.text.isEmpty() || laid.layout->lineCount() == 0)
        return;
    QPainter painter(this);
    // The pen Qt's styles give a label's text.
    QStyleOption option;
    option.initFrom(this);
    painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
    if (laid.overflows)
        painter.setClipRect(laid.rect, Qt::IntersectClip);
    const QTextLine line = laid.layout->lineAt(0);
    const QRect dirty = event->rect();
    // A full repaint needs no sorting of glyphs.
    if (dirty.contains(rect())) {
        line.draw(&painter, laid.origin);
        return;
    }
    const QRectF reach = QRectF(dirty).adjusted(-kInkMargin, -kInkMargin, kInkMargin, kInkMargin);
    for (QGlyphRun run : line.glyphRuns()) {
        const QRawFont font = run.rawFont();
        const QVector<quint32> glyphs = run.glyphIndexes();
        const QVector<QPointF> places = run.positions();
        QVector<quint32> someGlyphs;
        QVector<QPointF> somePlaces;
        for (int i = 0; i < glyphs.size(); ++i) {
            // Glyph positions are relative to the line, hence the origin before the comparison
            // with the dirty area.
            if (font.boundingRect(glyphs[i]).translated(laid.origin + places[i]).intersects(reach)) {
                someGlyphs.append(glyphs[i]);
                somePlaces.append(places[i]);
            }
        }
        if (someGlyphs.isEmpty())
            continue;
        // Reusing the run keeps its font and other attributes; indexes and positions are replaced
        // together because they pair up one to one.
        run.setGlyphIndexes(someGlyphs);
        run.setPositions(somePlaces);
        painter.drawGlyphRun(laid.origin, run);
    }
}

// Defined here, where QTextLayout is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
TClockLabel::~TClockLabel() = default;

} // namespace ondrel
