// SPDX-License-Identifier: MIT
#pragma once
// The running clock: a one-line text label, centred, drawn with the pixels a
// centred QLabel has under Qt's own styles, that repaints only the
// characters a new text changed, and at a repaint draws only the glyphs that
// reach into it. Above Qt's glyph-cache limit (64 device pixels) every paint
// rasterizes the outline of every glyph it is given, so at a screen-filling
// size a repaint of the whole time every second costs milliseconds, and even
// a repaint clipped to one digit costs most of that; the seconds' digit
// alone costs what a small label does. The pixels are the same as a whole
// repaint's, because the rasterizer's coverage of a pixel depends only on
// the outline edges that cross it: a glyph that does not reach a pixel adds
// nothing to it.

#include <QFont>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>
#include <memory>

class QTextLayout;

namespace ondrel {

class TClockLabel : public QWidget {
    Q_OBJECT
public:
    explicit TClockLabel(const QString &text, QWidget *parent = nullptr);
    ~TClockLabel() override;

    QString text() const { return m_text; }
    // Sets the text and repaints what changed (nothing when it is the same).
    void setText(const QString &text);

    // The part of the label, in its own coordinates, whose pixels can differ
    // between from and to drawn at the label's size in its font: the ink of
    // the characters that changed or moved, at both texts' places, with a
    // margin for the edges' anti-aliasing, the full height; the whole label
    // when the texts differ in length or line height. Empty when they are
    // equal.
    QRect changedRect(const QString &from, const QString &to) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // A text laid out in the label as QPainter::drawText lays out a centred
    // line, kept for the text shown so that a tick lays out only the new one
    // and its paint uses the same.
    struct Laid {
        QString text;
        QFont font;
        QRect rect; // the contents rectangle it was laid out in
        std::unique_ptr<QTextLayout> layout;
        QPointF origin;       // where its line is drawn
        bool overflows = false; // wider or taller than rect: drawn clipped to it
        QVector<qreal> edges; // x of each character's start, then of the end
        qreal height = 0;
    };
    const Laid &laidOut(const QString &text, Laid &kept) const;

    QString m_text;
    mutable Laid m_shown, m_other;
};

} // namespace ondrel
