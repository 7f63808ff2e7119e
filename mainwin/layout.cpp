// SPDX-License-Identifier: MIT
// Placing the controls from the client size and fitting their fonts.

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>

#include "controls/bigbevel.h"
#include "mainwin/calendarform.h"
#include "mainwin/markshape.h"
#include "platform/fonts.h"

namespace ondrel {

namespace {

constexpr char kFormFace[] = "ＭＳ Ｐゴシック"; // buttons and headers keep the form's face

QRect ToQRect(const core::Rect &r) { return QRect(r.left, r.top, r.width, r.height); }

void Place(QWidget *w, const core::Rect &r)
{
    const QRect g = ToQRect(r);
    if (w->geometry() != g)
        w->setGeometry(g);
}

void SetFontIfChanged(QWidget *w, const QFont &font)
{
    if (w->font() != font)
        w->setFont(font);
}

} // namespace

// The form's face, plain. Every style attribute is set, so that none is taken
// from the window's bold, underlined font.
QFont TCalendarForm::PlainFont(int fontHeight)
{
    QFont font = platform::MakeFont(QString::fromUtf8(kFormFace), fontHeight, false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

// The width of sample in the label's face at a trial height, measured with
// the metrics that will draw it. Only datep and dayp0 are measured; the
// other labels take their heights.
int TCalendarForm::textWidth(int fontHeight, std::string_view sample) const
{
    QFont font = (sample == core::kDateSample ? datep : dayp[0])->font();
    platform::SetFontHeight(font, fontHeight);
    const QString text = QString::fromUtf8(sample.data(), qsizetype(sample.size()));
    return QFontMetrics(font).horizontalAdvance(text);
}

void TCalendarForm::Relayout()
{
    m_layout = core::Relayout(width(), height(), [this](int fontHeight, std::string_view sample) {
        return textWidth(fontHeight, sample);
    });
    const core::PageLayout &l = m_layout;
    // Every control moves: one repaint of the window afterwards, rather than
    // one dirty rectangle for each control's old and new place.
    const bool visible = isVisible() && updatesEnabled();
    if (visible)
        setUpdatesEnabled(false);

    Place(datewaku, l.datewaku);
    Place(timewaku, l.timewaku);
    for (int i = 0; i < 5; ++i)
        Place(datebtn[i], l.datebtn[i]);
    for (int i = 0; i < 7; ++i)
        Place(weekp[i], l.weekp[i]);
    for (int n = 0; n < core::kCellCount; ++n) {
        Place(daywaku[n], l.daywaku[n]);
        Place(dmark[n], l.dmark[n]);
        Place(dayp[n], l.dayp[n]);
    }
    Place(datep, l.datep);
    Place(timep, l.timep);

    // The fitted heights: the labels in their own face and style, the
    // buttons and headers in the form's.
    QFont dateFont = datep->font();
    platform::SetFontHeight(dateFont, l.dateFontHeight);
    SetFontIfChanged(datep, dateFont);
    SetFontIfChanged(timep, dateFont);
    QFont dayFont = dayp[0]->font();
    platform::SetFontHeight(dayFont, l.dayFontHeight);
    for (QLabel *label : dayp)
        SetFontIfChanged(label, dayFont);
    const QFont buttonFont = PlainFont(l.buttonFontHeight);
    for (QPushButton *button : datebtn)
        SetFontIfChanged(button, buttonFont);
    const QFont weekFont = PlainFont(l.weekFontHeight);
    for (QLabel *panel : weekp)
        SetFontIfChanged(panel, weekFont);
    if (visible)
        setUpdatesEnabled(true);

    LayoutBusy = 0;
}

void TCalendarForm::ApplyFonts()
{
    const QString face = QString::fromStdString(m_settings.font.fontName);
    const bool bold = m_settings.font.fontBold != 0;
    // Bold alone or no style at all: the form's underline goes too.
    auto restyle = [&](QLabel *label) {
        QFont font = label->font();
        font.setFamilies({face});
        font.setBold(bold);
        font.setItalic(false);
        font.setUnderline(false);
        font.setStrikeOut(false);
        SetFontIfChanged(label, font);
    };
    restyle(dayp[0]);
    restyle(datep);
    restyle(timep);
    for (int n = 1; n < core::kCellCount; ++n)
        restyle(dayp[n]);
}

void TCalendarForm::RefreshAll(int flag)
{
    ApplyColumnColors();
    ApplyFonts();
    LayoutBusy = 1;
    Relayout();
    LayoutBusy = 0;
    if (flag == 0)
        DecorateDays();
}

void TCalendarForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TCalendarForm::FormResize()
{
    // Applying the stored placement, or a layout under way, resizes the
    // window too: that must not start another layout.
    if (LayoutBusy != 0)
        return;
    LayoutBusy = 2;
    Relayout();
}

} // namespace ondrel
