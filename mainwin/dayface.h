// SPDX-License-Identifier: MIT
#pragma once
// TDayFace: the 42 day cells of the month page as one widget. Each cell is
// the raised bevel frame daywaku<N>, the mark dmark<N> inside it and the day
// number dayp<N> over both, placed at the rectangles the page layout
// computes; nothing else is drawn, so the wallpaper painted beneath shows
// through every other pixel. Clicks, double-clicks and hints are found by
// hit-testing the numbers' rectangles, as each number was its own label.

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <map>
#include <vector>

#include "core/calendar.h"
#include "core/layout.h"
#include "core/settings.h"
#include "calendars/dayevents.h"
#include "mainwin/markshape.h"
#include "mainwin/textpicture.h"

namespace ondrel {

class TDayFace : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCells = core::kCellCount;

    explicit TDayFace(QWidget *parent = nullptr);

    // Places the cells at layout's daywaku, dmark and dayp rectangles (the
    // parent's coordinates) and makes the face just large enough to hold
    // them all. An unchanged layout changes nothing.
    void setCellLayout(const core::PageLayout &layout);
    // The font of every day number.
    void setDayFont(const QFont &font);

    // What cell n (0..41) shows. Each setter ignores a write of the value
    // held and otherwise repaints only the part of the face it changes.
    void setCaption(int n, const QString &caption); // "1".."31", empty outside the month
    void setColor(int n, core::Color color);         // the number's colour
    void setHint(int n, const QString &hint);         // empty for none
    void setNote(int n, const QString &note, core::Color color); // the small text in the band under the number
    // The font of every note.
    void setNoteFont(const QFont &font);
    void setMark(int n, TBrushStyle style, core::Color color); // a clear mark's colour is no change
    // The day's calendars: a small marker in each one's colour in the cell's
    // top right corner, and a "+" after them when there are more.
    void setEventMarkers(int n, const calendars::DayMarkers &markers);
    // Whether the numbers make room for markers: while the user has
    // calendars, each number is drawn as far left of centre as a column of
    // markers at its right needs (never onto the focus frame). Off, the
    // numbers are centred as the cells always drew them.
    void setMarkerRoom(bool on);
    bool markerRoom() const { return m_markerRoom; }

    // The cell whose number alternates at every tick (-1: none). Where the
    // numbers are drawn as outlines, its number is kept as a picture of each
    // colour it shows, so a tick blits instead of filling the outlines.
    void setBlinkCell(int n);
    // Pictures of the blinking number kept (at most two: both faces of the blink).
    int blinkPictureCount() const { return int(m_blinkPictures.size()); }

    // The page's year and month, for the names assistive technology reads.
    void setPageMonth(int year, int month);
    // The weekday of the first column (0 Sunday, 1 Monday), for the columns'
    // names assistive technology reads.
    void setWeekStart(int weekStart) { m_weekStart = weekStart; }
    int weekStart() const { return m_weekStart; }
    // The selected day's cell (-1: none on this page) and whether it shows
    // the focus frame: while the keyboard is in use.
    void setSelection(int n, bool focusFrame);
    int selectedCell() const { return m_selected; }
    bool focusFrameShown() const { return m_focusFrame; }
    int pageYear() const { return m_year; }
    int pageMonth() const { return m_month; }
    // What a screen reader says for cell n: "5月6日 水曜日", then its hint
    // (the holiday's name, the comment) on one line, then "マーク" when
    // marked. Empty for a cell outside the month. A setter that changes what
    // it says calls tellLater(): the cells whose names changed, the selection
    // and the focus on the selected cell are told to assistive technology
    // once the event loop is back, after the whole change.
    QString accessibleCellName(int n) const;

    // Reading back, for the window, tests and assistive technology. Rects are
    // in the face's coordinates; an index outside 0..41 gives empty values.
    const QFont &dayFont() const { return m_font; }
    QString caption(int n) const;
    int dayOf(int n) const; // the caption's day number, 0 for an empty cell
    core::Color color(int n) const;
    QString hint(int n) const;
    QString note(int n) const;
    QRect noteRect(int n) const; // the band the note is drawn in, empty without notes
    const QFont &noteFont() const { return m_noteFont; }
    TBrushStyle markStyle(int n) const;
    core::Color markColor(int n) const;
    QRect frameRect(int n) const;  // daywaku<N>
    QRect markRect(int n) const;   // dmark<N>
    QRect numberRect(int n) const; // dayp<N>: where its number is drawn and clicked
    calendars::DayMarkers eventMarkers(int n) const;
    // Where cell n's markers are drawn, its colours' in order and the "+"
    // last; empty without markers, or when the cell is too small to hold
    // them clear of its number and frames.
    std::vector<QRect> eventMarkerRects(int n) const;
    // How far the drawn day number of cell n may reach, its own caption's
    // and the widest ("88") alike, so that markers line up down a column.
    QRect numberInk(int n) const;
    // The cell whose number rectangle holds pos (the later cell where two
    // overlap, as the later label lay on top), or -1.
    int cellAt(const QPoint &pos) const;

signals:
    // A left press and release on the same cell; a left double-click. Cells
    // without a day are reported too: the handlers decide.
    void clicked(int cell);
    void doubleClicked(int cell);

protected:
    bool event(QEvent *event) override; // the hints
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    struct Cell {
        QString caption;
        core::Color color = 0;
        QString hint;
        QString note;
        core::Color noteColor = 0;
        TBrushStyle mark = bsClear;
        core::Color markColor = 0;
        calendars::DayMarkers markers;
        QRect frame, markArea, number, noteArea; // face coordinates
    };
    static bool valid(int n) { return n >= 0 && n < kCells; }
    void drawCell(QPainter &painter, const Cell &cell, bool blinkPaint);
    void drawFocusFrame(QPainter &painter, const Cell &cell);
    void drawEventMarkers(QPainter &painter, const Cell &cell);
    QRect centredInk(const Cell &cell) const;
    static QRect markerArea(const Cell &cell);
    int numberShift(const Cell &cell) const;
    QRect inkOf(const Cell &cell) const;
    std::vector<QRect> markerRectsOf(const Cell &cell) const;
    void drawNote(QPainter &painter, const Cell &cell);
    QRect bounds(const Cell &cell) const;
    void tellLater();
    void tell();

    // A picture of a number: what it shows, in what, at what size.
    struct NumberPicture {
        QString caption;
        core::Color color = 0;
        QFont font;
        QSize size;
        qreal ratio = 0;
        QPoint deviceOrigin; // in the window
        TextPicture picture;
    };
    const TextPicture *blinkPicture(const Cell &cell, const QPoint &origin, qreal ratio, bool make);

    std::array<Cell, kCells> m_cells;
    int m_blinkCell = -1;
    std::vector<NumberPicture> m_blinkPictures;
    QFont m_font;
    // Each number text's advance and tight bounds in m_font: the markers'
    // places ask for them at every paint, and shaping them is not cheap.
    struct TextInk {
        qreal advance = 0;
        QRectF tight;
    };
    mutable std::map<QString, TextInk> m_inks;
    QFont m_noteFont;
    int m_weekStart = 0;
    MarkHatch m_hatch;
    int m_pressed = -1; // the cell a left press went to, until its release
    int m_selected = -1;
    bool m_focusFrame = false;
    bool m_markerRoom = false;
    int m_year = 0, m_month = 0;
    // What assistive technology was last told.
    std::array<QString, kCells> m_toldNames;
    int m_toldSelected = -1;
    bool m_toldKnown = false; // m_toldNames are what was told
    bool m_focusToTell = false;
    bool m_tellQueued = false;
};

} // namespace ondrel
