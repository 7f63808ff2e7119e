// SPDX-License-Identifier: MIT
#pragma once
// The main window's placement as the profile keeps it: the outer window,
// its frame included (left and top are the frame's top-left corner, width
// and height its outer size), so a file keeps its meaning whatever frame a
// window manager draws. Without a window manager the frame is the client
// area itself.

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <vector>

class QWidget;

namespace ondrel {

// The client area's logical size for an outer size of outer logical pixels
// around a frame of frame device pixels, at device ratio dpr: the frame's
// share rounded up, so that OuterForClient gives outer back. At least 1 x 1.
QSize ClientSizeForOuter(const QSize &outer, const QMargins &frame, qreal dpr);

// The outer bounds in logical pixels of a client area of client logical
// pixels whose top left lies at origin (device pixels on the root), with a
// frame of frame device pixels: the frame's corner rounded down, its share
// of the size rounded up, the inverse of ClientSizeForOuter.
QRect OuterForClient(const QPoint &origin, const QSize &client, const QMargins &frame, qreal dpr);

// Where a window of outer bounds (logical pixels) shows its title bar, the
// top titleHeight pixels of its frame: where it is when at least half of the
// title bar's height and 40 pixels of its width (all of it, when narrower)
// lie in one of workAreas; else moved just enough that all of its height
// and those 40 pixels do, toward the work area that needs the least move:
// down or up, and left or right when too little of its width meets it. The size never changes. titleHeight
// 0 (no frame to drag) or no work areas: outer as it is.
QRect ShowTitleBar(const QRect &outer, int titleHeight, const std::vector<QRect> &workAreas);

class WindowPlacement : public QObject {
    Q_OBJECT
public:
    // Follows window, a top-level window.
    explicit WindowPlacement(QWidget *window);

    // Before the window is first shown: its frame goes to outer's top left
    // and the window takes outer's size, frame included, with the frame the
    // window manager says it will draw, and moved where the screens' work
    // areas show its title bar (ShowTitleBar). The answer comes through the
    // event loop: placed() tells when the window may be shown. When it could
    // not say in time, both are made good once the real frame is known.
    void apply(const QRect &outer);
    // apply has put the window at its place (at once without a window
    // manager that tells frames).
    bool isPlaced() const { return m_placed; }

    // The window's outer bounds now, in logical pixels.
    QRect outer() const;

    // The window was moved, resized, minimized or restored and settled() is
    // still to come.
    bool settling() const { return m_settle.isActive(); }

signals:
    // About a second after the window was last moved, resized, minimized or
    // restored: the moment to keep its placement.
    void settled();
    // The window has its place and may be shown; once, after apply.
    void placed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place(const QMargins &frame, qreal dpr);
    void frameTold();
    void frameKnown();

    QPointer<QWidget> m_window;
    QRect m_wanted;
    QRect m_applied;        // the client area as placed
    QMargins m_assumed;     // device pixels
    bool m_checkFrame = false; // the frame was assumed, not told
    bool m_frameAtRestore = false; // told while minimized: applied at the restore
    bool m_asking = false;     // the window manager was asked and has not answered
    bool m_placed = false;
    QTimer m_frameWait;        // how long an answer is waited for
    QTimer m_settle;
};

} // namespace ondrel
