// SPDX-License-Identifier: MIT
#include "mainwin/dayface.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "controls/bigbevel.h"
#include "core/calendar.h"
#include "calendars/eventmarkers.h"
#include "mainwin/dayfaceaccessible.h"
#include "mainwin/paintratio.h"
#include "platform/color.h"
#include "platform/hinttiming.h"

#include <algorithm>
#include <utility>

namespace ondrel {

namespace {

constexpr int kBevelWidth = 2; // every day frame: raised, two rings
// Markers keep a pixel clear of the focus frame, which lies one pixel inside
// the bevel and is one pixel wide.
constexpr int kMarkerInset = kBevelWidth + 3;
constexpr int kInkMargin = 1; // pixels kept free around the number's glyphs
const QColor kMoreColor(0x40, 0x40, 0x40);
constexpr int kRingedSide = 6; // smaller markers are plain squares: a ring would leave no colour
constexpr int kNumberFlags = Qt::AlignCenter | Qt::TextForceLeftToRight;

QRect ToQRect(const core::Rect &r) { return QRect(r.left, r.top, r.width, r.height); }
core::Rect ToRect(const QRect &r) { return core::Rect{r.x(), r.y(), r.width(), r.height()}; }

// A ring that parts a marker from whatever lies beneath: light around a dark
// colour, dark around a light one, so it shows on any wallpaper or hatch.
QColor RingFor(const QColor &c)
{
    return c.lightness() < 128 ? QColor(255, 255, 255, 220) : QColor(0, 0, 0, 160);
}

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
    m_inks.clear();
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

void TDayFace::setEventMarkers(int n, const calendars::DayMarkers &markers)
{
    if (!valid(n) || m_cells[n].markers == markers)
        return;
    m_cells[n].markers = markers;
    update(m_cells[n].frame);
}

calendars::DayMarkers TDayFace::eventMarkers(int n) const { return valid(n) ? m_cells[n].markers : calendars::DayMarkers{}; }
std::vector<QRect> TDayFace::eventMarkerRects(int n) const
{
    return valid(n) ? markerRectsOf(m_cells[n]) : std::vector<QRect>{};
}
QRect TDayFace::numberInk(int n) const { return valid(n) ? inkOf(m_cells[n]) : QRect(); }

// Where the text of cell lands when centred in the number's rectangle by
// its advance and line height, as Qt centres it: its glyphs' tight bounds,
// its own caption's and the widest ("88") alike.
QRect TDayFace::centredInk(const Cell &cell) const
{
    if (cell.number.isEmpty())
        return QRect();
    const QFontMetricsF fm(m_font);
    QRectF reach;
    for (const QString &text : {cell.caption, QStringLiteral("88")}) {
        if (text.isEmpty())
            continue;
        auto ink = m_inks.find(text);
        if (ink == m_inks.end())
            ink = m_inks.emplace(text, TextInk{fm.horizontalAdvance(text), fm.tightBoundingRect(text)}).first;
        const qreal x = cell.number.left() + (cell.number.width() - ink->second.advance) / 2;
        const qreal baseline = cell.number.top() + (cell.number.height() - fm.height()) / 2 + fm.ascent();
        reach |= ink->second.tight.translated(x, baseline);
    }
    // Glyphs are cut at the rectangle's edges.
    return reach.toAlignedRect() & cell.number;
}

// Inside the focus frame, and above the band of the small notes when the
// cells have one.
QRect TDayFace::markerArea(const Cell &cell)
{
    QRect area = cell.frame.adjusted(kMarkerInset, kMarkerInset, -kMarkerInset - 1, -kMarkerInset - 1);
    if (!cell.noteArea.isEmpty())
        area.setBottom(std::min(area.bottom(), cell.noteArea.top() - 2));
    return area;
}

// With room made for markers, the number moves left of centre by what a
// column of markers at its right lacks, but never onto the focus frame.
int TDayFace::numberShift(const Cell &cell) const
{
    if (!m_markerRoom || cell.number.isEmpty())
        return 0;
    const QRect ink = centredInk(cell);
    if (ink.isEmpty())
        return 0;
    const QRect inner = markerArea(cell);
    const int side = calendars::EventMarkerSide(ToRect(inner));
    const int room = (inner.x() + inner.width()) - (ink.x() + ink.width() + kInkMargin);
    const int mayMove = ink.x() - kInkMargin - (cell.frame.x() + kMarkerInset - 1);
    return std::clamp(side - room, 0, std::max(0, mayMove));
}

QRect TDayFace::inkOf(const Cell &cell) const
{
    const QRect ink = centredInk(cell);
    if (ink.isEmpty())
        return ink;
    return ink.translated(-numberShift(cell), 0).adjusted(-kInkMargin, -kInkMargin, kInkMargin, kInkMargin);
}

std::vector<QRect> TDayFace::markerRectsOf(const Cell &cell) const
{
    const int count = int(cell.markers.colours.size()) + (cell.markers.more ? 1 : 0);
    if (count == 0 || cell.caption.isEmpty())
        return {};
    std::vector<QRect> out;
    for (const core::Rect &r : calendars::PlaceEventMarkers(ToRect(markerArea(cell)), ToRect(inkOf(cell)), count))
        out.push_back(ToQRect(r));
    return out;
}

void TDayFace::setMarkerRoom(bool on)
{
    if (on == m_markerRoom)
        return;
    m_markerRoom = on;
    update();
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
const TextPicture *TDayFace::blinkPicture(const Cell &cell, const QPoint &origin, qreal ratio, bool make)
{
    constexpr std::size_t kKept = 2;
    // Where the number is drawn, its shift for markers included: rendered
    // anywhere else, the outline's edge pixels would fall a level apart.
    const QPoint deviceOrigin = mapTo(window(), origin) * int(ratio);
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
    const QPoint origin = cell.number.topLeft() - QPoint(numberShift(cell), 0);
    if (m_blinkCell >= 0 && &cell == &m_cells[std::size_t(m_blinkCell)]) {
        const qreal ratio = PaintDeviceRatio(painter);
        if (TextDrawnAsOutlines(m_font, ratio)) {
            if (const TextPicture *picture = blinkPicture(cell, origin, ratio, blinkPaint)) {
                DrawTextPicture(painter, origin, *picture, QRect(origin, cell.number.size()));
                drawEventMarkers(painter, cell);
                return;
            }
        }
    }
    painter.translate(origin);
    painter.setClipRect(inside);
    painter.setPen(platform::ToQColor(cell.color));
    painter.drawText(inside, kNumberFlags, cell.caption);
    painter.setClipping(false);
    painter.translate(-origin);
    drawEventMarkers(painter, cell);
}

// Dots in the calendars' colours, a "+" for the rest; each inside its slot.
void TDayFace::drawEventMarkers(QPainter &painter, const Cell &cell)
{
    const std::vector<QRect> places = markerRectsOf(cell);
    if (places.empty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (std::size_t i = 0; i < places.size(); ++i) {
        const QRectF r = QRectF(places[i]).adjusted(0.5, 0.5, -0.5, -0.5);
        if (i < cell.markers.colours.size()) {
            const QColor colour = QColor::fromRgb(QRgb(cell.markers.colours[i]));
            if (places[i].width() < kRingedSide) {
                painter.fillRect(places[i], colour);
                continue;
            }
            painter.setPen(QPen(RingFor(colour), 1));
            painter.setBrush(colour);
            painter.drawEllipse(r);
            continue;
        }
        if (places[i].width() < kRingedSide) {
            const QRect r = places[i];
            const int mid = r.width() / 2;
            painter.fillRect(QRect(r.left(), r.top() + mid, r.width(), 1), kMoreColor);
            painter.fillRect(QRect(r.left() + mid, r.top(), 1, r.height()), kMoreColor);
            continue;
        }
        const qreal w = std::max<qreal>(1, places[i].width() / 4.0);
        const QPointF c = r.center();
        const qreal h = r.width() / 2;
        for (const auto &[pen, width] : {std::pair{RingFor(kMoreColor), w + 2}, std::pair{kMoreColor, w}}) {
            painter.setPen(QPen(pen, width, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(QPointF(c.x() - h, c.y()), QPointF(c.x() + h, c.y()));
            painter.drawLine(QPointF(c.x(), c.y() - h), QPointF(c.x(), c.y() + h));
        }
    }
    painter.restore();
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
