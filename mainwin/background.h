#pragma once
// The see-through background of the main window: the desktop wallpaper under
// the window, aligned to the screen.

#include <QObject>
#include <QRegion>

class QPainter;
class QWidget;

namespace ondrel {

class SeeThroughBackground : public QObject {
    Q_OBJECT
public:
    // Watches window: a move or a change of wallpaper repaints all of it.
    explicit SeeThroughBackground(QWidget *window);
    ~SeeThroughBackground() override;

    // Paints the wallpaper under region (window coordinates) with painter,
    // which draws on the window.
    void paint(QPainter &painter, const QRegion &region);

private:
    struct Impl;
    Impl *d;
};

} // namespace ondrel
