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

constexpr int kFlags = Qt::AlignCenter | Qt::TextForceLeftToRight; // a centred QLabel's, left to right

// What a screen reader knew of the clock when it was a QLabel: static text
// named by the time.
class ClockAccessible : public QAccessibleWidget {
public:
    explicit ClockAccessible(TClockLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? static_cast<const TClockLabel *>(widget())->text() : name;
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *Factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("ondrel::TClockLabel") && object && object->isWidgetType())
        return new ClockAccessible(static_cast<TClockLabel *>(object));
    return nullptr;
}

// Where each character of text starts and ends (x of the label's own
// coordinates) when drawn centred in width, as QPainter::drawText places it:
// the line's advance centred, the characters at their cursor positions. The
// line's height, which a fallback face can change, comes last, as its
// baseline moves every character.
QVector<qreal> CharacterEdges(const QFont &font, const QString &text, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return {};
    }
    line.setLineWidth(1e6);
    layout.endLayout();
    const qreal xoff = (width - line.horizontalAdvance()) / 2;
    QVector<qreal> edges(text.size() + 2);
    for (int i = 0; i <= text.size(); ++i)
        edges[i] = xoff + line.cursorToX(i);
    edges[text.size() + 1] = line.height();
    return edges;
}

} // namespace

TClockLabel::TClockLabel(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
{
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
    const QRect changed = changedRect(m_text, text);
    m_text = text;
    std::swap(m_shown, m_other);
    update(changed);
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
    if (from.size() != to.size())
        return whole;
    const QRect cr = contentsRect();
    const QVector<qreal> &a = edgesOf(from, m_shown);
    const QVector<qreal> &b = edgesOf(to, m_other);
    if (a.size() != b.size() || a.isEmpty() || a.back() != b.back())
        return whole;
    const QFontMetricsF metrics(font());
    // The bounding boxes come from the font engine, rounded by its hinting
    // here and there; the margin takes that and the edges' partial pixels.
    const qreal margin = 2 + cr.height() / 16.0;
    qreal left = 1e9, right = -1e9;
    for (int i = 0; i < from.size(); ++i) {
        const bool same = from[i] == to[i] && a[i] == b[i] && a[i + 1] == b[i + 1];
        if (same)
            continue;
        const auto extend = [&](QChar c, qreal start, qreal end) {
            const QRectF ink = metrics.boundingRect(c);
            left = std::min({left, start, start + ink.left()});
            right = std::max({right, end, start + ink.right()});
        };
        extend(from[i], a[i], a[i + 1]);
        extend(to[i], b[i], b[i + 1]);
    }
    if (left > right)
        return QRect();
    const int x0 = int(std::floor(cr.x() + left - margin));
    const int x1 = int(std::ceil(cr.x() + right + margin));
    return QRect(x0, whole.y(), x1 - x0, whole.height()) & whole;
}

const QVector<qreal> &TClockLabel::edgesOf(const QString &text, Edges &kept) const
{
    const int width = contentsRect().width();
    if (kept.text != text || kept.width != width || kept.font != font()) {
        kept.text = text;
        kept.width = width;
        kept.font = font();
        kept.x = CharacterEdges(kept.font, text, width);
    }
    return kept.x;
}

void TClockLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawItemText(&painter, contentsRect(), kFlags, option.palette, isEnabled(), m_text, foregroundRole());
}

} // namespace ondrel
