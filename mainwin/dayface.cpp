// SPDX-License-Identifier: MIT
#include "mainwin/dayface.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "controls/bigbevel.h"
#include "core/calendar.h"
#include "mainwin/dayfaceaccessible.h"
#include "mainwin/paintratio.h"
#include "platform/color.h"
#include "platform/hinttiming.h"

namespace ondrel {

namespace {

constexpr int kBevelWidth = 2; // every day frame: raised, two rings
constexpr int kNumberFlags = Qt::AlignCenter | Qt::TextForceLeftToRight;

QRect ToQRect(const core::Rect &r) { return QRect(r.left, r.top, r.width, r.height); }

} // namespace

TDayFace::TDayFace(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dayface"));
    // Only the frames, hatches and numbers are ours: the window's wallpaper
    // is painted beneath before the face draws.
    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
    m_font = font();
    // Reached by Tab, as the buttons are; a click selects a day without it.
    setFocusPolicy(Qt::TabFocus);
    InstallDayFaceAccessibility();
}

void TDayFace::setPageMonth(int year, int month)
{
    if (year == m_year && month == m_month)
        return;
    m_year = year;
    m_month = month;
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    tellLater();
}

void TDayFace::setSelection(int n, bool focusFrame)
{
    if (!valid(n))
        n = -1;
    if (n == m_selected && focusFrame == m_focusFrame)
        return;
    const bool moved = n != m_selected;
    if (m_focusFrame && valid(m_selected))
        update(m_cells[m_selected].frame);
    m_selected = n;
    m_focusFrame = focusFrame;
    if (m_focusFrame && valid(m_selected))
        update(m_cells[m_selected].frame);
    if (moved)
        tellLater();
}

// What changed in one go (a page's captions, hints and marks, the selection)
// is told once it is all made, names first: a screen reader that caches the
// cells' names then reads the new page when the focus event makes it speak.
void TDayFace::tellLater()
{
    if (m_tellQueued)
        return;
    m_tellQueued = true;
    QMetaObject::invokeMethod(this, &TDayFace::tell, Qt::QueuedConnection);
}

void TDayFace::tell()
{
    m_tellQueued = false;
    if (!QAccessible::isActive()) {
        m_toldKnown = false; // a client that comes later reads the names afresh; tell them all then
        return;
    }
    const auto send = [this](QAccessible::Event type, int n) {
        QAccessibleEvent event(this, type);
        event.setChild(n);
        QAccessible::updateAccessibility(&event);
    };
    for (int n = 0; n < kCells; ++n) {
        QString name = accessibleCellName(n);
        if (!m_toldKnown || name != m_toldNames[n]) {
            m_toldNames[n] = std::move(name);
            send(QAccessible::NameChanged, n);
        }
    }
    const bool moved = m_toldSelected != m_selected;
    if (moved && valid(m_toldSelected))
        send(QAccessible::SelectionRemove, m_toldSelected);
    if (moved && valid(m_selected))
        send(QAccessible::Selection, m_selected);
    // The cell, not the table: Qt's own focus event for the face, which
    // names the table, came before this.
    if (valid(m_selected) && hasFocus() && (moved || m_focusToTell))
        send(QAccessible::Focus, m_selected);
    m_toldSelected = m_selected;
    m_toldKnown = true;
    m_focusToTell = false;
}

QString TDayFace::accessibleCellName(int n) const
{
    const int day = dayOf(n);
    if (day == 0 || m_month < 1 || m_month > 12)
        return QString();
    const char *weekday = core::kWeekdayNames[core::DayOfWeek(m_year, m_month, day) - 1];
    QString name = QString::fromUtf8("%1月%2日 %3曜日").arg(m_month).arg(day).arg(QString::fromUtf8(weekday));
    const QString hint = m_cells[n].hint.simplified(); // the name's line and the comment on one line
    if (!hint.isEmpty())
        name += QLatin1Char(' ') + hint;
    if (m_cells[n].mark != bsClear)
        name += QString::fromUtf8(" マーク");
    return name;
}

void TDayFace::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    m_focusToTell = true;
    tellLater();
}

void TDayFace::focusOutEvent(QFocusEvent *event) { QWidget::focusOutEvent(event); }

void TDayFace::setCellLayout(const core::PageLayout &layout)
{
    QRect all;
    for (int n = 0; n < kCells; ++n)
        all |= ToQRect(layout.daywaku[n]) | ToQRect(layout.dmark[n]) | ToQRect(layout.dayp[n])
               | ToQRect(layout.daynote[n]);
    const QPoint origin = all.topLeft();
    bool changed = geometry() != all;
    for (int n = 0; n < kCells; ++n) {
        Cell &c = m_cells[n];
        const QRect frame = ToQRect(layout.daywaku[n]).translated(-origin);
        const QRect mark = ToQRect(layout.dmark[n]).translated(-origin);
        const QRect number = ToQRect(layout.dayp[n]).translated(-origin);
        const QRect noteArea = layout.daynote[n].width > 0 && layout.daynote[n].height > 0
                                   ? ToQRect(layout.daynote[n]).translated(-origin)
                                   : QRect();
        if (c.frame != frame || c.markArea != mark || c.number != number || c.noteArea != noteArea) {
            c.frame = frame;
            c.markArea = mark;
            c.number = number;
            c.noteArea = noteArea;
            changed = true;
        }
    }
    if (!changed)
        return;
    setGeometry(all);
    update();
}

void TDayFace::setDayFont(const QFont &font)
{
    if (font == m_font)
        return;
    m_font = font;
    update();
}

void TDayFace::setCaption(int n, const QString &caption)
{
    if (!valid(n) || m_cells[n].caption == caption)
        return;
    m_cells[n].caption = caption;
    update(m_cells[n].number);
    tellLater();
}

void TDayFace::setColor(int n, core::Color color)
{
    if (!valid(n) || m_cells[n].color == color)
        return;
    m_cells[n].color = color;
    if (!m_cells[n].caption.isEmpty())
        update(m_cells[n].number);
}

void TDayFace::setHint(int n, const QString &hint)
{
    if (!valid(n) || m_cells[n].hint == hint)
        return;
    m_cells[n].hint = hint;
    tellLater();
}

void TDayFace::setNote(int n, const QString &note, core::Color color)
{
    if (!valid(n) || (m_cells[n].note == note && m_cells[n].noteColor == color))
        return;
    m_cells[n].note = note;
    m_cells[n].noteColor = color;
    update(m_cells[n].noteArea);
}

void TDayFace::setNoteFont(const QFont &font)
{
    if (font == m_noteFont)
        return;
    m_noteFont = font;
    update();
}

void TDayFace::setMark(int n, TBrushStyle style, core::Color color)
{
    if (!valid(n))
        return;
    Cell &c = m_cells[n];
    if (style == c.mark && (style == bsClear || color == c.markColor))
        return;
    const bool renamed = (style == bsClear) != (c.mark == bsClear);
    c.mark = style;
    c.markColor = color;
    update(c.markArea);
    if (renamed)
        tellLater();
}

void TDayFace::setBlinkCell(int n)
{
    if (!valid(n))
        n = -1;
    if (n == m_blinkCell)
        return;
    m_blinkCell = n;
    m_blinkPictures.clear();
}

// The picture of the blinking cell's number as it is now, made when make
// says so; one of each face of the blink is kept, and any change to what the
// number shows (caption, colour, font, size, place, scale) needs a new one.
const TextPicture *TDayFace::blinkPicture(const Cell &cell, qreal ratio, bool make)
{
    constexpr std::size_t kKept = 2;
    const QPoint deviceOrigin = mapTo(window(), cell.number.topLeft()) * int(ratio);
    for (const NumberPicture &p : m_blinkPictures)
        if (p.caption == cell.caption && p.color == cell.color && p.size == cell.number.size()
            && p.ratio == ratio && p.deviceOrigin == deviceOrigin && p.font == m_font)
            return &p.picture;
    if (!make)
        return nullptr;
    if (m_blinkPictures.size() >= kKept)
        m_blinkPictures.erase(m_blinkPictures.begin());
    m_blinkPictures.push_back({cell.caption, cell.color, m_font, cell.number.size(), ratio, deviceOrigin,
                               MakeTextPicture(cell.number.size(), ratio, deviceOrigin, m_font,
                                               platform::ToQColor(cell.color), kNumberFlags, cell.caption)});
    return &m_blinkPictures.back().picture;
}

QString TDayFace::caption(int n) const { return valid(n) ? m_cells[n].caption : QString(); }
int TDayFace::dayOf(int n) const { return valid(n) ? m_cells[n].caption.toInt() : 0; }
core::Color TDayFace::color(int n) const { return valid(n) ? m_cells[n].color : 0; }
QString TDayFace::hint(int n) const { return valid(n) ? m_cells[n].hint : QString(); }
QString TDayFace::note(int n) const { return valid(n) ? m_cells[n].note : QString(); }
QRect TDayFace::noteRect(int n) const { return valid(n) ? m_cells[n].noteArea : QRect(); }
TBrushStyle TDayFace::markStyle(int n) const { return valid(n) ? m_cells[n].mark : bsClear; }
core::Color TDayFace::markColor(int n) const { return valid(n) ? m_cells[n].markColor : 0; }
QRect TDayFace::frameRect(int n) const { return valid(n) ? m_cells[n].frame : QRect(); }
QRect TDayFace::markRect(int n) const { return valid(n) ? m_cells[n].markArea : QRect(); }
QRect TDayFace::numberRect(int n) const { return valid(n) ? m_cells[n].number : QRect(); }

int TDayFace::cellAt(const QPoint &pos) const
{
    for (int n = kCells - 1; n >= 0; --n)
        if (m_cells[n].number.contains(pos))
            return n;
    return -1;
}

QRect TDayFace::bounds(const Cell &cell) const { return cell.frame | cell.markArea | cell.number | cell.noteArea; }

void TDayFace::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setFont(m_font);
    const QRect dirty = event->rect();
    // A paint of the blinking number alone is a tick's: worth a picture. A
    // repaint of more (a resize, a new page) draws it, or uses one it has.
    const bool blinkPaint = m_blinkCell >= 0 && m_cells[std::size_t(m_blinkCell)].number.contains(dirty);
    for (const Cell &cell : m_cells)
        if (bounds(cell).intersects(dirty))
            drawCell(painter, cell, blinkPaint);
    if (m_focusFrame && valid(m_selected) && m_cells[m_selected].frame.intersects(dirty))
        drawFocusFrame(painter, m_cells[m_selected]);
}

// A dotted line of black and white just inside the bevel: seen on any
// wallpaper and any number colour.
void TDayFace::drawFocusFrame(QPainter &painter, const Cell &cell)
{
    const QRect r = cell.frame.adjusted(kBevelWidth + 1, kBevelWidth + 1, -kBevelWidth - 2,
                                        -kBevelWidth - 2);
    if (r.width() < 2 || r.height() < 2)
        return;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    painter.drawRect(r);
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    painter.drawRect(r);
}

// Mark, frame, number: each over the one before, as the cell's three controls lay.
void TDayFace::drawCell(QPainter &painter, const Cell &cell, bool blinkPaint)
{
    m_hatch.paint(painter, cell.markArea, cell.mark, cell.markColor);
    DrawBevel(painter, cell.frame, bsRaised, kBevelWidth,
              platform::ToQColor(platform::kBtnHighlight, palette()),
              platform::ToQColor(platform::kBtnShadow, palette()));
    if (cell.caption.isEmpty())
        return;
    if (!cell.note.isEmpty())
        drawNote(painter, cell);
    if (cell.number.isEmpty())
        return;
    // Centred in its rectangle and cut at its edges, as a label draws. The
    // rectangle's corner is the origin, as a label's was: the centred text
    // then falls on the same fractions of a device pixel at any scale.
    const QRect inside(QPoint(0, 0), cell.number.size());
    if (m_blinkCell >= 0 && &cell == &m_cells[std::size_t(m_blinkCell)]) {
        const qreal ratio = PaintDeviceRatio(painter);
        if (TextDrawnAsOutlines(m_font, ratio)) {
            if (const TextPicture *picture = blinkPicture(cell, ratio, blinkPaint)) {
                DrawTextPicture(painter, cell.number.topLeft(), *picture, cell.number);
                return;
            }
        }
    }
    painter.translate(cell.number.topLeft());
    painter.setClipRect(inside);
    painter.setPen(platform::ToQColor(cell.color));
    painter.drawText(inside, kNumberFlags, cell.caption);
    painter.setClipping(false);
    painter.translate(-cell.number.topLeft());
}

// In its band under the number, in the colour the decoration gave it: the
// blink of today's number leaves it alone.
void TDayFace::drawNote(QPainter &painter, const Cell &cell)
{
    if (cell.noteArea.isEmpty())
        return;
    const QRect inside(QPoint(0, 0), cell.noteArea.size());
    painter.save();
    painter.setFont(m_noteFont);
    painter.translate(cell.noteArea.topLeft());
    painter.setClipRect(inside);
    painter.setPen(platform::ToQColor(cell.noteColor));
    painter.drawText(inside, kNumberFlags, cell.note);
    painter.restore();
}

void TDayFace::mousePressEvent(QMouseEvent *event)
{
    const int cell = event->button() == Qt::LeftButton ? cellAt(event->position().toPoint()) : -1;
    if (cell < 0) {
        QWidget::mousePressEvent(event); // to the window, as a press beside a label went
        return;
    }
    m_pressed = cell;
    event->accept();
}

// A click is a press and a release on the same cell; the release of a
// double-click's second press is none.
void TDayFace::mouseReleaseEvent(QMouseEvent *event)
{
    const int pressed = m_pressed;
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = -1;
    if (pressed >= 0 && cellAt(event->position().toPoint()) == pressed)
        emit clicked(pressed);
}

void TDayFace::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int cell = event->button() == Qt::LeftButton ? cellAt(event->position().toPoint()) : -1;
    if (cell < 0) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    m_pressed = -1;
    event->accept();
    emit doubleClicked(cell);
}

bool TDayFace::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const int cell = cellAt(help->pos());
    if (cell < 0 || m_cells[cell].hint.isEmpty()) {
        platform::ShowHint(help->globalPos(), QString(), this, QRect());
        event->ignore();
        return true;
    }
    // Up until the pointer leaves the number, so the next cell shows its own.
    platform::ShowHint(help->globalPos(), m_cells[cell].hint, this, m_cells[cell].number);
    return true;
}

} // namespace ondrel
