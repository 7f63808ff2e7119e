// SPDX-License-Identifier: MIT
#pragma once
// The running clock: a one-line text label, centred, drawn as a plain
// QLabel draws its text, that repaints only the characters a new text
// changed. Above Qt's glyph-cache limit (64 device pixels) every paint fills
// the outlines of the glyphs it covers, so at a screen-filling size a whole
// repaint of the time every second costs milliseconds; the seconds' digit
// alone costs what a small label does. The pixels are the same as a whole
// repaint's: the text is drawn whole, clipped to the changed part, and the
// rasterizer's coverage of a pixel depends only on the outline edges that
// cross it.

#include <QFont>
#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>

namespace ondrel {

class TClockLabel : public QWidget {
    Q_OBJECT
public:
    explicit TClockLabel(const QString &text, QWidget *parent = nullptr);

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
    // Where the characters of text lie, kept for the text shown so that a
    // tick lays out only the new one.
    struct Edges {
        QString text;
        QFont font;
        int width = -1;
        QVector<qreal> x;
    };
    const QVector<qreal> &edgesOf(const QString &text, Edges &kept) const;

    QString m_text;
    mutable Edges m_shown, m_other;
};

} // namespace ondrel
