// SPDX-License-Identifier: MIT
#include "mainwin/labeltext.h"

#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QTextLayout>
#include <vector>

#include "mainwin/paintratio.h"
#include "mainwin/textpicture.h"

namespace ondrel {

namespace {

// Flags that change nothing for a single line of the characters Fits takes.
constexpr int kPlainFlags = Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignVertical_Mask
                            | Qt::TextSingleLine | Qt::TextDontClip | Qt::TextExpandTabs | Qt::TextShowMnemonic
                            | Qt::TextHideMnemonic | Qt::TextIncludeTrailingSpaces | Qt::TextLongestVariant
                            | Qt::TextForceLeftToRight;
constexpr qreal kUnbounded = 0x01000000; // the line width drawText lays out a line without wrapping in
constexpr std::size_t kKeptBoxes = 64;   // glyph outlines' boxes of one font, by glyph

// A single left-to-right line, laid out as drawText lays it out: no breaks,
// spaces, tabs, mnemonics, length variants, marks or right-to-left letters.
bool PlainText(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c.isSpace() || c.isSurrogate() || c.isMark() || c == u'&' || c == QChar(0x9c)
            || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
        switch (c.direction()) {
        case QChar::DirL:
        case QChar::DirEN:
        case QChar::DirES:
        case QChar::DirET:
        case QChar::DirCS:
        case QChar::DirON:
            break;
        default:
            return false;
        }
    }
    return true;
}

bool Fits(const QPainter &painter, int flags, const QString &text)
{
    if ((flags & ~kPlainFlags) != 0 || !PlainText(text))
        return false;
    // Left to right, forced or taken from the painter (an image's is Auto,
    // which for these characters is left to right too).
    if (!(flags & Qt::TextForceLeftToRight) && painter.layoutDirection() == Qt::RightToLeft)
        return false;
    const QFont font = painter.font();
    if (font.underline() || font.overline() || font.strikeOut() || painter.backgroundMode() != Qt::TransparentMode)
        return false;
    if (painter.worldTransform().type() > QTransform::TxTranslate)
        return false;
    return TextDrawnAsOutlines(font, PaintDeviceRatio(painter));
}

// The box of a glyph's outline at its origin, as the engine fills it. Those
// of the last face and size are kept (the numbers of a page share their
// digits), by what names the font rather than the font itself, so that no
// font engine is held beyond its use.
QRectF OutlineBox(const QRawFont &font, quint32 glyph)
{
    struct Face {
        QString family, style;
        qreal pixelSize = 0;
        int weight = 0;
        QFont::Style slant = QFont::StyleNormal;
        bool operator==(const Face &) const = default;
    };
    static Face keptFace;
    static std::vector<std::pair<quint32, QRectF>> kept;
    const Face face{font.familyName(), font.styleName(), font.pixelSize(), font.weight(), font.style()};
    if (!(face == keptFace)) {
        keptFace = face;
        kept.clear();
    }
    for (const auto &[g, box] : kept)
        if (g == glyph)
            return box;
    const QRectF box = font.pathForGlyph(glyph).controlPointRect();
    if (kept.size() >= kKeptBoxes)
        kept.erase(kept.begin());
    kept.emplace_back(glyph, box);
    return box;
}

struct Glyph {
    QRawFont font;
    quint32 index = 0;
    QPointF position;
    QRect pixels; // device pixels its fill may touch, and one more around
};

} // namespace

void DrawLabelText(QPainter &painter, const QRect &rect, int flags, const QString &text)
{
    if (!Fits(painter, flags, text)) {
        painter.drawText(rect, flags, text);
        return;
    }
    const QRectF r(rect);
    // drawText's layout: one line in an unbounded width, left-aligned (the
    // alignment is its own), the height its ascent and descent.
    QTextLayout layout(text, painter.font(), painter.device());
    QTextOption option = layout.textOption();
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        painter.drawText(rect, flags, text);
        return;
    }
    line.setLineWidth(kUnbounded);
    layout.endLayout();
    if (line.textLength() != text.size()) {
        painter.drawText(rect, flags, text);
        return;
    }
    const qreal height = line.ascent() + line.descent();
    const qreal width = line.naturalTextWidth();
    const qreal advance = line.horizontalAdvance();
    qreal yoff = 0, boundsX = 0, xoff = 0;
    if (flags & Qt::AlignBottom)
        yoff = r.height() - height;
    else if (flags & Qt::AlignVCenter)
        yoff = (r.height() - height) / 2;
    if (flags & Qt::AlignRight) {
        boundsX = r.width() - width;
        xoff = r.width() - advance;
    } else if (flags & Qt::AlignHCenter) {
        boundsX = (r.width() - width) / 2;
        xoff = (r.width() - advance) / 2;
    }
    // Where drawText draws the line from, taken to the engine's 1/64 pixel
    // by the line itself, so that the runs' positions are its very ones.
    line.setPosition(QPointF(r.x() + xoff, r.y() + yoff));

    const QTransform toDevice = painter.deviceTransform();
    std::vector<Glyph> glyphs;
    for (const QGlyphRun &run : line.glyphRuns()) {
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        const QRawFont font = run.rawFont();
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            const QRectF box = OutlineBox(font, indexes[i]);
            const QRect pixels = box.isNull() ? QRect()
                                              : toDevice.mapRect(box.translated(positions[i]))
                                                    .toAlignedRect()
                                                    .adjusted(-1, -1, 1, 1);
            glyphs.push_back({font, indexes[i], positions[i], pixels});
        }
    }

    // Filled one by one, glyphs give drawText's pixels only where no two
    // meet: drawText fills each run of one script and font as one path, and
    // where two glyphs share a pixel its coverage is that of both at once.
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        for (std::size_t j = i + 1; j < glyphs.size(); ++j)
            if (glyphs[i].pixels.intersects(glyphs[j].pixels)) {
                painter.drawText(rect, flags, text);
                return;
            }

    // What the paint may change at all, in device pixels: glyphs outside it
    // need no fill.
    QRect reach;
    if (const QPaintEngine *engine = painter.paintEngine(); engine && !engine->systemClip().isEmpty())
        reach = engine->systemClip().boundingRect();
    if (painter.hasClipping()) {
        const QRect clip = toDevice.mapRect(painter.clipBoundingRect()).toAlignedRect();
        reach = reach.isNull() ? clip : reach & clip;
        if (reach.isNull())
            return;
    }

    const bool clip = !(flags & Qt::TextDontClip) && !r.contains(QRectF(r.x() + boundsX, r.y() + yoff, width, height));
    if (clip) {
        painter.save();
        painter.setClipRect(r, Qt::IntersectClip);
    }
    for (const Glyph &glyph : glyphs) {
        if (!reach.isNull() && !glyph.pixels.isNull() && !reach.intersects(glyph.pixels))
            continue;
        QGlyphRun one;
        one.setRawFont(glyph.font);
        one.setGlyphIndexes({glyph.index});
        one.setPositions({glyph.position});
        painter.drawGlyphRun(QPointF(0, 0), one);
    }
    if (clip)
        painter.restore();
}

void TPlainLabel::paintEvent(QPaintEvent *event)
{
    const bool plain = textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
    const Qt::TextInteractionFlags selectable =
        Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
    if (!plain || text().isEmpty() || text().contains(u'&') || frameWidth() != 0 || margin() != 0 || indent() > 0
        || !isEnabled() || !pixmap().isNull() || (textInteractionFlags() & selectable) != 0
        || (alignment() & Qt::AlignJustify) != 0 || style()->inherits("QStyleSheetStyle")) {
        QLabel::paintEvent(event);
        return;
    }
    // As QLabel draws plain text: its style's drawItemText in the palette's
    // foreground over the contents, aligned for the text's direction.
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    const Qt::LayoutDirection direction = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const int flags = int(QStyle::visualAlignment(direction, alignment()))
                      | (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
    painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
    DrawLabelText(painter, contentsRect(), flags, text());
}

} // namespace ondrel
