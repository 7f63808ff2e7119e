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

class WindowPlacement : public QObject {
    Q_OBJECT
public:
    // Follows window, a top-level window.
    explicit WindowPlacement(QWidget *window);

    // Before the window is first shown: its frame goes to outer's top left
    // and the window takes outer's size, frame included, with the frame the
    // window manager says it will draw. Its answer comes through the event
    // loop: placed() tells when the window may be shown. When it could not
    // say in time, the client area is made good once the real frame is known.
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
    bool m_asking = false;     // the window manager was asked and has not answered
    bool m_placed = false;
    QTimer m_frameWait;        // how long an answer is waited for
    QTimer m_settle;
};

} // namespace ondrel
