// SPDX-License-Identifier: MIT
#pragma once
// Placement of every control from the client size, and font fitting.
// Font heights follow the Windows convention: -n asks for a character height
// of n pixels, +n for a cell height of n pixels.

#include <array>
#include <functional>
#include <string_view>

#include "core/calendar.h"

namespace ondrel::core {

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    bool operator==(const Rect &) const = default;
};

struct LayoutUnits {
    int RowUnit = 0, HalfWidth = 0, ButtonWidth = 0, ColumnWidth = 0;
};

struct PageLayout {
    LayoutUnits units;
    Rect datewaku, timewaku, datep, timep;
    std::array<Rect, 5> datebtn;
    std::array<Rect, 7> weekp;
    std::array<Rect, kCellCount> daywaku, dmark, dayp;
    std::array<Rect, kCellCount> daynote; // the band under each number; empty without notes
    int dateFontHeight = 0;   // datep and timep, negative unless fitting ran past 0
    int buttonFontHeight = 0; // positive but for buttons of a few pixels
    int weekFontHeight = 0;   // positive but for headers of a few pixels
    int dayFontHeight = 0;    // all dayp
    int noteFontHeight = 0;   // all daynote; 0 without notes
};

inline constexpr char kDateSample[] = "8888年88月88日";
inline constexpr char kDaySample[] = "88";
inline constexpr char kEraDateSample[] = "令和88年88月88日"; // the widest date an era year gives
constexpr int kFitTries = 51;

// Width in pixels of sample drawn in the face in use at the given font height.
using TextWidthFn = std::function<int(int fontHeight, std::string_view sample)>;

// What is known of sample's width at a font height without measuring it:
// it lies in [least, most]. least > most: nothing is known.
struct WidthBounds {
    int least = 1, most = 0;
};
using WidthBoundsFn = std::function<WidthBounds(int fontHeight, std::string_view sample)>;

// The fitting loop: from t = start, up to 51 tries of height -t, stopping at
// the first whose sample width is less than labelWidth, else t - 1. Returns
// the height of the last try (no lower bound on t). A try whose bounds
// (when given) already answer it is not measured: the result is the same.
int FitFontHeight(int start, int labelWidth, std::string_view sample, const TextWidthFn &width,
                  const WidthBoundsFn &bounds = {});

// The bounds of every control before the fonts are fitted: datep, timep and
// dayp<N> fill their frames' inner areas, font heights are 0. No size comes
// out negative: a size the arithmetic makes negative (client areas of a few
// pixels) is 0, and later placements build on that.
PageLayout PlaceControls(int clientWidth, int clientHeight);

// Every control's bounds and the fitted font heights for a client area:
// PlaceControls, then the fitting, then datep, timep and dayp<N> made as tall
// as their fonts and centred in their frames (datep and timep one pixel low).
//
// noteSample: the widest note the cells show, or empty for none. With one,
// the lower third of each cell's inner area is its daynote band, with a font
// fitted to the sample, and the number is fitted and centred in the rest, so
// the two never overlap. dateSample: what datep's font is fitted to.
// bounds: what is known of widths without measuring, as FitFontHeight takes it.
PageLayout Relayout(int clientWidth, int clientHeight, const TextWidthFn &width,
                    std::string_view noteSample = {}, std::string_view dateSample = kDateSample,
                    const WidthBoundsFn &bounds = {});

} // namespace ondrel::core
