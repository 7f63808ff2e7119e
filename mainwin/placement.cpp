// SPDX-License-Identifier: MIT
#include "mainwin/placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/x11.h"

namespace ondrel {

namespace {

constexpr int kSettleMs = 1000;        // a drag or a resize has ended when nothing moved for this long
constexpr int kFrameEstimateMs = 150;  // the window manager's answer on a loaded machine
constexpr int kTitleGrip = 40;         // logical px of a title bar's width enough to drag it by

int floorDiv(qreal v, qreal dpr) { return int(std::floor(v / dpr + 1e-9)); }
int ceilDiv(qreal v, qreal dpr) { return int(std::ceil(v / dpr - 1e-9)); }

qreal ratioAt(const QWidget *window, const QPoint &logical)
{
    if (const QScreen *s = QGuiApplication::screenAt(logical))
        return s->devicePixelRatio();
    return window->devicePixelRatioF();
}

// The work area of every screen: what panels and docks leave of it, as the
// window manager tells (_NET_WORKAREA, which Qt reads).
std::vector<QRect> workAreas()
{
    std::vector<QRect> areas;
    for (const QScreen *s : QGuiApplication::screens())
        areas.push_back(s->availableGeometry());
    return areas;
}

// The least move of [from, from + length) that puts at least need of it
// in [lo, hi).
int64_t overlapShift(int64_t from, int64_t length, int64_t need, int64_t lo, int64_t hi)
{
    if (std::min(from + length, hi) - std::max(from, lo) >= need)
        return 0;
    return from + length - need < lo ? lo + need - (from + length) : hi - need - from;
}

} // namespace

QRect ShowTitleBar(const QRect &outer, int titleHeight, const std::vector<QRect> &workAreas)
{
    if (titleHeight <= 0)
        return outer;
    bool found = false;
    int64_t bestX = 0, bestY = 0;
    for (const QRect &a : workAreas) {
        if (a.isEmpty())
            continue;
        const int64_t top = a.y();
        const int64_t bottom = int64_t(a.y()) + a.height();
        const int64_t height = std::min<int64_t>(titleHeight, a.height());
        // Half of its height is enough to take hold of; less is moved all in.
        const int64_t shown = std::min(int64_t(outer.y()) + height, bottom) - std::max<int64_t>(outer.y(), top);
        int64_t dy = 0;
        if (2 * shown < height)
            dy = outer.y() < top ? top - outer.y() : bottom - height - outer.y();
        const int64_t need = std::min<int64_t>({kTitleGrip, outer.width(), a.width()});
        const int64_t dx = overlapShift(outer.x(), outer.width(), need, a.x(), int64_t(a.x()) + a.width());
        if (!found || std::abs(dx) + std::abs(dy) < std::abs(bestX) + std::abs(bestY)) {
            found = true;
            bestX = dx;
            bestY = dy;
        }
    }
    return found ? outer.translated(int(bestX), int(bestY)) : outer;
}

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
    // At a scale above 1 Qt writes an unset base size into the size hints
    // as -1 times the scale, beside a resize increment of the scale;
    // fluxbox reads the base as unsigned and makes the window 65534 pixels
    // a side. A base of 0 is what the ICCCM means by none.
    w->winId();
    if (QWindow *handle = w->windowHandle())
        handle->setBaseSize(QSize(0, 0));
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
    m_wanted = ShowTitleBar(outer, ceilDiv(frame.top(), dpr), workAreas());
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
    if (told && m_window) {
        const qreal dpr = ratioAt(m_window, m_wanted.center());
        m_wanted = ShowTitleBar(m_wanted, ceilDiv(told->top(), dpr), workAreas());
        place(*told, dpr);
    }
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
    // Qt's xcb plugin maps a window it is asked to move while iconic, and
    // fluxbox tells the frame of a window started minimized only then: the
    // move waits for the first restore.
    if (m_window && m_window->isMinimized()) {
        m_frameAtRestore = true;
        return;
    }
    m_checkFrame = false;
    m_frameAtRestore = false;
    platform::X11 *x = platform::X11::instance();
    if (!m_window || !x)
        return;
    const auto real = x->frameExtents(m_window);
    if (!real || m_window->geometry() != m_applied)
        return;
    const qreal dpr = ratioAt(m_window, m_wanted.center());
    const QRect wanted = ShowTitleBar(m_wanted, ceilDiv(real->top(), dpr), workAreas());
    if (*real == m_assumed && wanted == m_wanted)
        return;
    m_wanted = wanted;
    place(*real, dpr);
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
            if (m_frameAtRestore && !m_window->isMinimized())
                frameKnown();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ondrel
