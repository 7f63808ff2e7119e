// SPDX-License-Identifier: MIT
#include "mainwin/placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "platform/x11.h"

namespace ondrel {

namespace {

constexpr int kSettleMs = 1000;        // a drag or a resize has ended when nothing moved for this long
constexpr int kFrameEstimateMs = 150;  // the window manager's answer on a loaded machine

int floorDiv(qreal v, qreal dpr) { return int(std::floor(v / dpr + 1e-9)); }
int ceilDiv(qreal v, qreal dpr) { return int(std::ceil(v / dpr - 1e-9)); }

qreal ratioAt(const QWidget *window, const QPoint &logical)
{
    if (const QScreen *s = QGuiApplication::screenAt(logical))
        return s->devicePixelRatio();
    return window->devicePixelRatioF();
}

} // namespace

QSize ClientSizeForOuter(const QSize &outer, const QMargins &frame, qreal dpr)
{
    const int w = floorDiv(outer.width() * dpr - frame.left() - frame.right(), dpr);
    const int h = floorDiv(outer.height() * dpr - frame.top() - frame.bottom(), dpr);
    return QSize(std::max(w, 1), std::max(h, 1));
}

QRect OuterForClient(const QPoint &origin, const QSize &client, const QMargins &frame, qreal dpr)
{
    const int x = floorDiv(origin.x() - frame.left(), dpr);
    const int y = floorDiv(origin.y() - frame.top(), dpr);
    const int w = client.width() + ceilDiv(frame.left() + frame.right(), dpr);
    const int h = client.height() + ceilDiv(frame.top() + frame.bottom(), dpr);
    return QRect(x, y, w, h);
}

WindowPlacement::WindowPlacement(QWidget *window) : QObject(window), m_window(window)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &WindowPlacement::settled);
    m_frameWait.setSingleShot(true);
    m_frameWait.setInterval(kFrameEstimateMs);
    connect(&m_frameWait, &QTimer::timeout, this, [this] {
        m_asking = false;
        m_checkFrame = true;
        m_placed = true;
        emit placed();
    });
    window->installEventFilter(this);
}

void WindowPlacement::apply(const QRect &outer)
{
    QWidget *w = m_window;
    if (!w)
        return;
    m_wanted = outer;
    const qreal dpr = ratioAt(w, outer.center());
    platform::X11 *x = platform::X11::instance();
    QMargins frame;
    if (x && x->available()) {
        const quint32 extents = x->atom("_NET_FRAME_EXTENTS");
        connect(x, &platform::X11::windowPropertyChanged, this, [this, extents](quint32 id, quint32 atom) {
            const QWindow *handle = m_window ? m_window->windowHandle() : nullptr;
            if (atom != extents || !handle || id != quint32(handle->winId()))
                return;
            if (m_asking)
                frameTold();
            else if (m_checkFrame)
                frameKnown();
        });
        if (x->requestFrameExtents(w)) {
            if (const auto told = x->frameExtents(w)) {
                frame = *told; // known already
            } else {
                // The answer is a round trip through the window manager, a
                // millisecond or two when it is idle: the event loop goes on
                // meanwhile, and the window is shown once it is in.
                m_asking = true;
                m_frameWait.start();
                place(QMargins(), dpr);
                return;
            }
        } else {
            m_checkFrame = true;
        }
    } else {
        w->winId();
        if (const QWindow *handle = w->windowHandle()) {
            const QMargins m = handle->frameMargins();
            frame = QMargins(qRound(m.left() * dpr), qRound(m.top() * dpr), qRound(m.right() * dpr),
                             qRound(m.bottom() * dpr));
        }
    }
    place(frame, dpr);
    m_placed = true;
    emit placed();
}

// The window manager's answer to the request. A notify that deleted the
// property tells nothing: the frame is then assumed to be none until told.
void WindowPlacement::frameTold()
{
    m_asking = false;
    m_frameWait.stop();
    platform::X11 *x = platform::X11::instance();
    const auto told = x && m_window ? x->frameExtents(m_window) : std::nullopt;
    m_checkFrame = !told;
    if (told && m_window)
        place(*told, ratioAt(m_window, m_wanted.center()));
    m_placed = true;
    emit placed();
}

// The client area where the frame's corner lands at the wanted one: on a
// whole logical pixel at or right of and below where the frame ends, so that
// OuterForClient rounds back down to the wanted corner.
void WindowPlacement::place(const QMargins &frame, qreal dpr)
{
    QWidget *w = m_window;
    m_assumed = frame;
    const QPoint at = m_wanted.topLeft() + QPoint(ceilDiv(frame.left(), dpr), ceilDiv(frame.top(), dpr));
    m_applied = QRect(at, ClientSizeForOuter(m_wanted.size(), frame, dpr));
    w->setGeometry(m_applied);
    // The native window was made with the geometry the widget had then; a
    // hidden widget passes a new one on only when shown normally, and a
    // window shown minimized would come back at the old one.
    if (QWindow *handle = w->windowHandle())
        handle->setGeometry(m_applied);
}

// The window manager drew another frame than it was thought to (it could
// not tell before the window was mapped): the client area is put where the
// stored outer bounds want it, unless the user has moved or resized it.
void WindowPlacement::frameKnown()
{
    m_checkFrame = false;
    platform::X11 *x = platform::X11::instance();
    if (!m_window || !x)
        return;
    const auto real = x->frameExtents(m_window);
    if (!real || *real == m_assumed || m_window->geometry() != m_applied)
        return;
    place(*real, ratioAt(m_window, m_wanted.center()));
}

QRect WindowPlacement::outer() const
{
    QWidget *w = m_window;
    if (!w)
        return {};
    platform::X11 *x = platform::X11::instance();
    if (x && x->available()) {
        if (const auto client = x->clientRect(w)) {
            const QMargins frame = x->frameExtents(w).value_or(QMargins());
            return OuterForClient(client->topLeft(), w->size(), frame, w->devicePixelRatioF());
        }
    }
    return w->frameGeometry();
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            if (m_window->isVisible())
                m_settle.start();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ondrel
