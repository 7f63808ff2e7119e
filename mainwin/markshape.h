// SPDX-License-Identifier: MIT
#pragma once
// TShape: the mark of a day cell. Clear (draws nothing, so the wallpaper
// shows) or a diagonal cross hatch in one colour; never an outline, never a
// filled face.

#include <QWidget>

#include "core/settings.h"

namespace ondrel {

enum TBrushStyle { bsClear = 0, bsDiagCross = 1 };

class TShape : public QWidget {
    Q_OBJECT
public:
    explicit TShape(QWidget *parent = nullptr);

    TBrushStyle brushStyle() const { return m_style; }
    core::Color brushColor() const { return m_color; }

    // Ignores a write of the brush already held; repaints otherwise.
    void setBrush(TBrushStyle style, core::Color color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TBrushStyle m_style = bsClear;
    core::Color m_color = 0;
};

} // namespace ondrel
