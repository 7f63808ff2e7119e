// SPDX-License-Identifier: MIT
#pragma once
// TColorCBox: a drop-down list of the 16 basic colours, each item drawn as a
// swatch followed by the colour's Japanese or English name.

#include <QComboBox>
#include <array>
#include <stdexcept>

class QStyleOptionComboBox;

#include "core/settings.h"

namespace ondrel {

struct TColEntry {
    const char *NameJP; // UTF-8
    const char *NameUS;
    core::Color ColorValue; // 0x00BBGGRR
};

extern const std::array<TColEntry, 16> ColorTable;

enum TBmpType { bmRectangle = 0, bmCircle = 1, bmRoundRect = 2, bmTriangle = 3, bmPackman = 4 };

// Raised by SelectedColor when nothing is selected.
class EGetColorError : public std::runtime_error {
public:
    EGetColorError();
};

class TColorCBox : public QComboBox {
    Q_OBJECT
public:
    explicit TColorCBox(QWidget *parent = nullptr);

    bool ShowJP() const;
    bool ShowUS() const;
    TBmpType BmpType() const;
    uint8_t BmpWidth() const;
    uint8_t TopSpace() const;
    uint8_t LeftSpace() const;
    int ItemHeight() const;

    // Setters ignore the writes the rules say; an effective write refills the
    // list (dropping the selection) and repaints.
    void setShowJP(bool v);
    void setShowUS(bool v);
    void setBmpType(TBmpType v);
    void setBmpWidth(uint8_t v);
    void setTopSpace(uint8_t v);
    void setLeftSpace(uint8_t v);
    // The item height of the list and the field; values below 1 are ignored.
    // Keeps the items and the selection.
    void setItemHeight(int v);

    // The post-load step of a box placed on a form: fills the list.
    void Loaded();
    void FillItems();
    // Selects the first item of that colour, else none.
    void SelectColor(core::Color color);
    // The selected item's colour; throws EGetColorError when none is selected.
    core::Color SelectedColor() const;

    // Draws item index into rect of painter, as the list and the closed field show it.
    void DrawItem(QPainter &painter, int index, const QRect &rect, bool selected) const;

    // Room for the swatch, the longest name and the frame, items ItemHeight high.
    QSize sizeHint() const override;
    // The narrowest box whose closed field shows every name whole. A box
    // placed or resized narrower grows to it, and back to the width it was
    // given when its names need less again.
    QSize minimumSizeHint() const override;

    // Opens the list: DropDownCount rows, scrolling to the rest.
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refill();
    // Where the closed field draws its item, for the box drawn in opt.rect.
    QRect fieldRect(const QStyleOptionComboBox &opt) const;
    int longestName() const; // pixels, in the box's font
    void fitWidth();

    bool m_showJP = false;
    bool m_showUS = true;
    TBmpType m_bmpType = bmPackman;
    uint8_t m_bmpWidth = 30;
    uint8_t m_topSpace = 1;
    uint8_t m_leftSpace = 2;
    int m_itemHeight = 30;
    int m_placedWidth = 0;  // the width the owner gave the box
    int m_fittedWidth = -1; // the width fitWidth gave it last
};

} // namespace ondrel
