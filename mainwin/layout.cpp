// SPDX-License-Identifier: MIT
// Placing the controls from the client size and fitting their fonts.

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "controls/bigbevel.h"
#include "core/koyomi.h"
#include "mainwin/calendarform.h"
#include "mainwin/clocklabel.h"
#include "mainwin/dayface.h"
#include "platform/fonts.h"

namespace ondrel {

namespace {

constexpr char kFormFace[] = "ＭＳ Ｐゴシック"; // buttons and headers keep the form's face
constexpr std::size_t kKeptFontSizes = 32; // per kind; older sizes are made again when seen
constexpr auto kOversizeRetry = std::chrono::seconds(1); // between two askings back of an oversized window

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

// The font kept in fonts for a Font.Height, made by make the first time.
// When full, the size farthest from the one wanted goes, since a resize
// passes through neighbouring sizes.
template <typename Make>
QFont FontBySize(std::map<int, QFont> &fonts, int height, Make make)
{
    auto found = fonts.find(height);
    if (found != fonts.end())
        return found->second;
    if (fonts.size() >= kKeptFontSizes) {
        auto farthest = std::max_element(fonts.begin(), fonts.end(), [height](const auto &a, const auto &b) {
            return std::abs(a.first - height) < std::abs(b.first - height);
        });
        fonts.erase(farthest);
    }
    const QFont font = make();
    fonts.emplace(height, font);
    return font;
}

} // namespace

// The form's face (the family it is drawn with), plain. Every style
// attribute is set, so that none is taken from the window's bold, underlined
// font.
QFont TCalendarForm::PlainFont(int fontHeight)
{
    static const QString family = platform::ResolveFamily(QString::fromUtf8(kFormFace));
    QFont font = platform::MakeFont(family, fontHeight, false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

// The labels' face and style (as ApplyFonts last took them) at a Font.Height.
QFont TCalendarForm::labelFont(int fontHeight)
{
    return FontBySize(m_labelFonts, fontHeight, [&] {
        QFont font = PlainFont(0);
        font.setFamilies({platform::ResolveFamily(m_labelFace)});
        font.setBold(m_labelBold);
        platform::SetFontHeight(font, fontHeight);
        return font;
    });
}

// The form's face for the buttons and headers at a Font.Height.
QFont TCalendarForm::formFont(int fontHeight)
{
    return FontBySize(m_formFonts, fontHeight, [&] { return PlainFont(fontHeight); });
}

// The width of sample in the labels' face at a trial height, measured with
// the metrics that will draw it, once per height. Only datep and dayp0 are
// measured; the other labels take their heights.
int TCalendarForm::textWidth(int fontHeight, std::string_view sample)
{
    auto key = std::make_pair(fontHeight, std::string(sample));
    auto found = m_sampleWidths.find(key);
    if (found != m_sampleWidths.end())
        return found->second;
    const QString text = QString::fromUtf8(sample.data(), qsizetype(sample.size()));
    const int width = QFontMetrics(labelFont(fontHeight)).horizontalAdvance(text);
    m_sampleWidths.emplace(std::move(key), width);
    return width;
}

// What is known of sample's width at a trial height before measuring: the
// width measured before, or the linear estimate from one loaded size.
core::WidthBounds TCalendarForm::widthBounds(int fontHeight, std::string_view sample)
{
    std::string key(sample);
    const auto measured = m_sampleWidths.find(std::make_pair(fontHeight, key));
    if (measured != m_sampleWidths.end())
        return {measured->second, measured->second};
    if (fontHeight >= 0) // a cell height: no character height to scale
        return {};
    auto found = m_linearWidths.find(key);
    if (found == m_linearWidths.end()) {
        const QString text = QString::fromUtf8(sample.data(), qsizetype(sample.size()));
        found = m_linearWidths.emplace(std::move(key), platform::LinearTextWidth(labelFont(fontHeight), text)).first;
    }
    const auto [least, most] = found->second.bounds(-fontHeight);
    return {least, most};
}

// The widest text the toggles put in a cell's band: a 六曜, a term's name
// (彼岸入り the longest), or both.
std::string TCalendarForm::noteSample() const
{
    if (RokuyoOn != 0 && KyurekiOn != 0)
        return std::string(core::kRokuyoNames[0]) + " " + core::kHiganIriName;
    if (RokuyoOn != 0)
        return core::kRokuyoNames[0];
    if (KyurekiOn != 0)
        return core::kHiganIriName;
    return {};
}

void TCalendarForm::Relayout()
{
    const std::string notes = noteSample();
    m_layout = core::Relayout(
        width(), height(), [this](int fontHeight, std::string_view sample) { return textWidth(fontHeight, sample); },
        notes, WarekiOn != 0 ? core::kEraDateSample : core::kDateSample,
        [this](int fontHeight, std::string_view sample) { return widthBounds(fontHeight, sample); });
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
    m_face->setCellLayout(l);
    Place(datep, l.datep);
    Place(timep, l.timep);

    // The fitted heights: the labels in their own face and style, the
    // buttons and headers in the form's.
    const QFont dateFont = labelFont(l.dateFontHeight);
    SetFontIfChanged(datep, dateFont);
    SetFontIfChanged(timep, dateFont);
    m_face->setDayFont(labelFont(l.dayFontHeight));
    m_face->setNoteFont(labelFont(l.noteFontHeight));
    const QFont buttonFont = formFont(l.buttonFontHeight);
    for (QPushButton *button : datebtn)
        SetFontIfChanged(button, buttonFont);
    const QFont weekFont = formFont(l.weekFontHeight);
    for (QLabel *panel : weekp)
        SetFontIfChanged(panel, weekFont);
    if (visible)
        setUpdatesEnabled(true);

    LayoutBusy = 0;
}

// The labels take the face and boldness of the options; bold alone or no
// style at all, so the form's underline goes too. The fonts and widths kept
// for the old face go with it.
void TCalendarForm::ApplyFonts()
{
    const QString face = QString::fromStdString(m_settings.font.fontName);
    const bool bold = m_settings.font.fontBold != 0;
    if (face != m_labelFace || bold != m_labelBold) {
        m_labelFace = face;
        m_labelBold = bold;
        m_labelFonts.clear();
        m_sampleWidths.clear();
        m_linearWidths.clear();
    }
    const QFont font = labelFont(m_layout.dateFontHeight);
    SetFontIfChanged(datep, font);
    SetFontIfChanged(timep, font);
    m_face->setDayFont(labelFont(m_layout.dayFontHeight));
    m_face->setNoteFont(labelFont(m_layout.noteFontHeight));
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
    // A window manager's odd answer (fluxbox once made windows 65534 pixels
    // a side): laid out and painted at that size the window would take
    // gigabytes. It is asked back to the size it had (the largest a stored
    // placement may have, if that was larger too), at most once a second,
    // so a manager that insists cannot make a loop of it; meanwhile the
    // layout stays as it was.
    std::vector<QRect> screens;
    for (const QScreen *s : QGuiApplication::screens())
        screens.push_back(s->geometry());
    const QSize most = MostWindowSize(screens);
    if (width() > most.width() || height() > most.height()) {
        const auto now = std::chrono::steady_clock::now();
        if (now - m_oversizeAskedBack >= kOversizeRetry) {
            m_oversizeAskedBack = now;
            const QSize before = event->oldSize();
            const bool sane = before.isValid() && before.width() <= most.width()
                              && before.height() <= most.height();
            resize(sane ? before : size().boundedTo(most));
        }
        return;
    }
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
