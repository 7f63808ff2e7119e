// SPDX-License-Identifier: MIT
#pragma once
// The see-through background of the main window: the desktop wallpaper under
// the window, aligned to the screen.

#include <QObject>
#include <QPoint>
#include <QRegion>

#include <functional>
#include <memory>

class QPainter;
class QWidget;

namespace ondrel {

namespace platform { class Wallpaper; }

class SeeThroughBackground : public QObject {
    Q_OBJECT
public:
    // Watches window: a move, a change of screen or a change of wallpaper
    // repaints all of it. Call before the window is first shown: where only
    // true translucency is available the window is made an ARGB window kept
    // below others, otherwise it is marked as painting all its pixels.
    explicit SeeThroughBackground(QWidget *window);

    // Where the top left of a window's client area lies on the root window,
    // in device pixels.
    using RootOrigin = std::function<QPoint(const QWidget *)>;

    // The same on a given wallpaper service and origin (tests inject both).
    SeeThroughBackground(QWidget *window, platform::Wallpaper *wallpaper, RootOrigin origin);
    ~SeeThroughBackground() override;

    // Paints the wallpaper under region (window coordinates) with painter,
    // which draws on the window.
    void paint(QPainter &painter, const QRegion &region);

    // True when the window lets the desktop show through instead of a picture.
    bool translucent() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchScreen();

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace ondrel
