// SPDX-License-Identifier: MIT
#include "core/layout.h"

#include <algorithm>
#include <cstdlib>

namespace ondrel::core {

namespace {

constexpr int kEdge = 1;         // pixels left empty at the left and top edges
constexpr int kInset = 2;        // pixels between a frame and the control inside it
constexpr int kFitMargin = 2;    // pixels a fitted label's start height leaves free
constexpr int kFixedMargin = 3;  // pixels a button or header font leaves free
constexpr int kDateSampleEms = 8; // the date sample is roughly 8 character heights wide, so start no taller
constexpr int kNoteBandParts = 3; // the note band is a third of a cell's inner height

// A control cannot be smaller than nothing: a negative width or height, which
// the arithmetic gives for client areas of a few pixels, is placed as 0, and
// later steps read the bounds as placed.
Rect Place(int left, int top, int width, int height)
{
    return Rect{left, top, std::max(width, 0), std::max(height, 0)};
}

Rect RightOf(const Rect &p)
{
    return Place(p.right(), p.top, p.width, p.height);
}

Rect Inside(const Rect &frame)
{
    return Place(frame.left + kInset, frame.top + kInset, frame.width - 2 * kInset,
                 frame.height - 2 * kInset);
}

// Centred in the inner area of frame, for a label of the given height.
int CentredTop(const Rect &frame, int labelHeight)
{
    return frame.top + kInset + (frame.height - 2 * kInset - labelHeight) / 2;
}

} // namespace

int FitFontHeight(int start, int labelWidth, std::string_view sample, const TextWidthFn &width,
                  const WidthBoundsFn &bounds)
{
    auto fits = [&](int height) {
        if (bounds) {
            const WidthBounds b = bounds(height, sample);
            if (b.least <= b.most && b.most < labelWidth)
                return true;
            if (b.least <= b.most && b.least >= labelWidth)
                return false;
        }
        return width(height, sample) < labelWidth;
    };
    int t = start;
    int height = -t;
    for (int i = 0; i < kFitTries; ++i) {
        height = -t;
        if (fits(height))
            return height;
        --t;
    }
    return height;
}

PageLayout PlaceControls(int clientWidth, int clientHeight)
{
    PageLayout l;
    // C++ integer division truncates toward zero, as the layout wants.
    LayoutUnits &u = l.units;
    u.RowUnit = (clientHeight - 2) / 8;
    u.HalfWidth = (clientWidth - 2) / 2;
    u.ButtonWidth = (clientWidth - 2) / 5;
    u.ColumnWidth = (clientWidth - 2) / 7;

    l.datewaku = Place(kEdge, kEdge, u.HalfWidth, u.RowUnit);
    l.timewaku = Place(l.datewaku.right(), l.datewaku.top, u.HalfWidth, u.RowUnit);

    l.datebtn[0] = Place(l.datewaku.left, l.datewaku.bottom(), u.ButtonWidth, u.RowUnit / 2);
    for (std::size_t i = 1; i < l.datebtn.size(); ++i)
        l.datebtn[i] = RightOf(l.datebtn[i - 1]);

    l.weekp[0] = Place(l.datewaku.left, l.datebtn[0].bottom(), u.ColumnWidth, u.RowUnit / 2);
    for (std::size_t i = 1; i < l.weekp.size(); ++i)
        l.weekp[i] = RightOf(l.weekp[i - 1]);

    l.daywaku[0] = Place(l.weekp[0].left, l.weekp[0].bottom(), u.ColumnWidth, u.RowUnit);
    for (int i = 1; i < kCellCount; ++i) {
        const Rect &p = l.daywaku[i - 1];
        l.daywaku[i] = i % 7 == 0 ? Place(l.daywaku[0].left, p.bottom(), p.width, p.height)
                                  : RightOf(p);
    }
    for (int i = 0; i < kCellCount; ++i) {
        const Rect &f = l.daywaku[i];
        l.dmark[i] = Inside(f);
        l.dayp[i] = Place(f.left + kInset, f.top + kInset, l.daywaku[0].width - 2 * kInset,
                          l.daywaku[0].height - 2 * kInset);
    }

    // The time frame and the last button end where the headers and the grid
    // end, wider or narrower than their neighbours as the remainders fall.
    const int r = l.weekp[6].right();
    l.timewaku.width = std::max(r - l.timewaku.left, 0);
    l.datebtn[4].width = std::max(r - l.datebtn[4].left, 0);

    l.datep = Inside(l.datewaku);
    l.timep = Inside(l.timewaku);
    return l;
}

PageLayout Relayout(int clientWidth, int clientHeight, const TextWidthFn &width,
                    std::string_view noteSample, std::string_view dateSample, const WidthBoundsFn &bounds)
{
    PageLayout l = PlaceControls(clientWidth, clientHeight);
    const bool notes = !noteSample.empty();
    if (notes) {
        const int band = l.dayp[0].height / kNoteBandParts;
        for (int i = 0; i < kCellCount; ++i) {
            Rect &number = l.dayp[i];
            l.daynote[i] = Place(number.left, number.bottom() - band, number.width, band);
            number.height -= band;
        }
        l.noteFontHeight = FitFontHeight(std::min(l.daynote[0].width, l.daynote[0].height),
                                         l.daynote[0].width, noteSample, width, bounds);
    }

    // Fonts, fitted to the bounds placed so far.
    l.dateFontHeight =
        FitFontHeight(std::min((l.datep.width - kFitMargin) / kDateSampleEms, l.datep.height - kFitMargin),
                      l.datep.width, dateSample, width, bounds);
    l.buttonFontHeight = std::min((l.datebtn[0].width - kFixedMargin) / 2,
                                  l.datebtn[0].height - kFixedMargin);
    l.weekFontHeight = std::min(l.weekp[0].width - kFixedMargin, l.weekp[0].height - kFixedMargin);
    l.dayFontHeight =
        FitFontHeight(std::min(l.dayp[0].width - kFitMargin, l.dayp[0].height - kFitMargin),
                      l.dayp[0].width, kDaySample, width, bounds);

    // Each label as tall as its font, centred in its frame; the date label
    // sits one pixel lower than centred.
    const int dayHeight = std::abs(l.dayFontHeight);
    for (int i = 0; i < kCellCount; ++i) {
        if (notes) {
            // Centred above the band, which keeps its place at the bottom.
            Rect &number = l.dayp[i];
            number.top += (number.height - dayHeight) / 2;
            number.height = dayHeight;
            Rect &note = l.daynote[i];
            const int noteHeight = std::min(std::abs(l.noteFontHeight), note.height);
            note.top = note.bottom() - noteHeight;
            note.height = noteHeight;
            continue;
        }
        l.dayp[i].height = dayHeight;
        l.dayp[i].top = CentredTop(l.daywaku[i], dayHeight);
    }
    l.datep.height = std::abs(l.dateFontHeight);
    l.datep.top = CentredTop(l.datewaku, l.datep.height) + 1;
    l.timep.height = l.datep.height;
    l.timep.top = l.datep.top;
    return l;
}

} // namespace ondrel::core
