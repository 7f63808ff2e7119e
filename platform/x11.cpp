// SPDX-License-Identifier: MIT
#include "platform/x11.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ondrel::platform {

namespace {

// Talks to the X server over the xcb connection Qt already holds, to read root and window
// properties, watch selection owners, fetch pixmap contents and set window manager hints. The
// constructor finds the connection and screen and sends the first atom requests without waiting;
// atom() collects the answers when a name is first needed. Off the xcb platform the connection
// stays null, and the public calls then return an empty or fallback result. Property and selection
// events come in through one native event filter, installed on first need, and go out as signals.
// Hint writers choose between a message to the window manager and a direct property write,
// depending on whether the window is managed.
constexpr uint32_t kAllDesktops = 0xFFFFFFFF;
constexpr uint32_t kSourceApplication = 1; // EWMH source indication of a request

// xcb hands out replies allocated with malloc, so they must go back through free, not delete.
// Reply gives each one an owner, which covers the early returns too.
template <typename T>
struct Freer {
    void operator()(T *p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, Freer<T>>;

// With a null name xcb_parse_display reads DISPLAY: ":0.1" gives 1 and ":0" gives 0. The host
// string is allocated only when parsing succeeds, so it is freed only then; after a failure the
// result is the initial 0.
int displayScreenNumber()
{
    int number = 0;
    char *host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &number))
        std::free(host);
    return number;
}

// The top-level's native window as it is now: Qt's xcb plugin makes a new
// one for a change of the stacking flags, and only the QWindow knows it.
xcb_window_t nativeId(const QWidget *window)
{
    // A child widget is resolved to its top-level first. internalWinId() is used as the test
    // because, unlike winId(), it doesn't create a native window as a side effect.
    const QWidget *top = window ? window->window() : nullptr;
    if (!top || !top->internalWinId())
        return XCB_NONE;
    // QWindow::winId() would create a platform window if there were none, so handle() is checked
    // before it is called.
    if (QWindow *handle = top->windowHandle(); handle && handle->handle())
        return xcb_window_t(handle->winId());
    return xcb_window_t(top->internalWinId());
}

// Qt's fallback where the server can't be asked: its own idea, in device pixels.
QPoint qtOrigin(const QWidget *window)
{
    if (!window)
        return {};
    // mapToGlobal gives logical pixels: (100, 50) at a ratio of 1.5 becomes (150, 75).
    return (QPointF(window->mapToGlobal(QPoint(0, 0))) * window->devicePixelRatioF()).toPoint();
}

} // namespace

// Connection state and the private helpers behind X11. c and screen are set together at the end of
// a successful construction, so a non-null c means screen is usable as well; the helpers rely on
// their callers having checked c.
struct X11::Impl : public QAbstractNativeEventFilter {
    X11 *q = nullptr;
    xcb_connection_t *c = nullptr;
    xcb_screen_t *screen = nullptr;
    int screenNumber = 0;
    // Only atoms the server has answered for are kept here; a failed lookup is tried again at the
    // next call.
    QHash<QByteArray, uint32_t> atoms;
    QHash<QByteArray, xcb_intern_atom_cookie_t> asked; // sent, the answer not yet read

    bool filtering = false;
    bool rootWatched = false;
    uint8_t xfixesEvent = 0; // first event of the XFixes extension, 0: none
    bool xfixesAsked = false;

    // owner is kept current by events only while followed is true. Otherwise it is just the last
    // answer, and currentOwner asks again.
    struct Selection {
        uint32_t atom = XCB_NONE;
        uint32_t owner = XCB_NONE;
        bool followed = false;
    };
    Selection compositor;
    Selection tray;

    // Turns property and selection events into signals. It returns false on every path, so Qt
    // still handles the event itself.
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        auto *event = static_cast<xcb_generic_event_t *>(message);
        // The top bit marks an event sent by another client with SendEvent. Without masking it, a
        // sent PropertyNotify would arrive as 156 instead of 28 and match nothing.
        const uint8_t kind = event->response_type & ~0x80;
        if (kind == XCB_PROPERTY_NOTIFY) {
            auto *pn = reinterpret_cast<xcb_property_notify_event_t *>(event);
            if (pn->window == screen->root)
                emit q->rootPropertyChanged(pn->atom);
            else
                emit q->windowPropertyChanged(pn->window, pn->atom);
        } else if (xfixesEvent && kind == xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            auto *sn = reinterpret_cast<xcb_xfixes_selection_notify_event_t *>(event);
            if (compositor.followed && sn->selection == compositor.atom) {
                // Signals only a change between owned and unowned. When one compositing manager
                // takes over directly from another, the stored owner changes but no signal goes
                // out.
                const bool was = compositor.owner != XCB_NONE;
                compositor.owner = sn->owner;
                if (was != (sn->owner != XCB_NONE))
                    emit q->compositingChanged(sn->owner != XCB_NONE);
            } else if (tray.followed && sn->selection == tray.atom) {
                // Unlike the compositor case, each owner change is signalled, so a tray manager
                // that replaces another is reported too.
                tray.owner = sn->owner;
                emit q->trayManagerChanged(sn->owner != XCB_NONE);
            }
        }
        return false;
    }

    // Installs the filter at most once, however many watchers ask for it. The destructor uses the
    // same flag to decide whether to remove it.
    void filter()
    {
        if (!filtering) {
            qApp->installNativeEventFilter(this);
            filtering = true;
        }
    }

    // Asks once and remembers the answer, including a negative one. The extension data belongs to
    // xcb's own cache and must not be freed; the version reply is ours.
    bool haveXfixes()
    {
        if (!xfixesAsked) {
            xfixesAsked = true;
            const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_xfixes_id);
            if (ext && ext->present) {
                // The version must be told before any other XFixes request.
                Reply<xcb_xfixes_query_version_reply_t> v(xcb_xfixes_query_version_reply(
                    c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
                    nullptr));
                if (v)
                    xfixesEvent = ext->first_event;
            }
        }
        return xfixesEvent != 0;
    }

    // Waits for the server. A failed request reads the same as a selection nobody owns.
    uint32_t ownerOf(uint32_t selection)
    {
        Reply<xcb_get_selection_owner_reply_t> r(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
        return r ? r->owner : XCB_NONE;
    }

    // Follows selection name through its owner changes from now on.
    void follow(Selection &s, const QByteArray &name)
    {
        if (s.followed)
            return;
        // If the atom can't be had, the selection stays unfollowed and the next call starts over.
        s.atom = q->atom(name.constData());
        if (s.atom == XCB_NONE)
            return;
        if (haveXfixes()) {
            filter();
            // Selecting comes before the owner is read below: a change between the two then
            // arrives as an event instead of being missed. The wait for the owner's reply also
            // flushes this request.
            xcb_xfixes_select_selection_input(c, screen->root, s.atom,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                                  | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                                  | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
            s.followed = true;
        }
        s.owner = ownerOf(s.atom);
    }

    // The owner now: kept when followed, else asked (a server without XFixes).
    uint32_t currentOwner(Selection &s, const QByteArray &name)
    {
        follow(s, name);
        if (!s.followed && s.atom != XCB_NONE)
            s.owner = ownerOf(s.atom);
        return s.owner;
    }

    // Reads at most count 32-bit values of a property. A missing property, another type or another
    // format gives an empty vector, so callers need only check the size. Longer values are cut off
    // at count.
    std::vector<uint32_t> cardinals(xcb_window_t window, uint32_t property, uint32_t type, uint32_t count)
    {
        std::vector<uint32_t> out;
        if (property == XCB_NONE)
            return out;
        Reply<xcb_get_property_reply_t> r(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, count), nullptr));
        if (r && r->format == 32 && r->type == type) {
            // The length is in bytes: 16 bytes are four values. They are copied out because v
            // points into the reply, which is freed on return.
            const int n = xcb_get_property_value_length(r.get()) / 4;
            const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r.get()));
            out.assign(v, v + n);
        }
        return out;
    }

    // Sends a request to the root window with the substructure masks, which is how it reaches the
    // window manager; ev.window names the window it concerns. The event has room for five values,
    // so data must not hold more. Nothing is flushed here: callers do that after their last
    // message.
    void clientMessage(xcb_window_t window, uint32_t type, std::initializer_list<uint32_t> data)
    {
        xcb_client_message_event_t ev;
        // Clears the data words the caller leaves out, so they go out as zero rather than as stack
        // contents.
        std::memset(&ev, 0, sizeof ev);
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = window;
        ev.type = type;
        int i = 0;
        for (uint32_t v : data)
            ev.data.data32[i++] = v;
        xcb_send_event(c, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char *>(&ev));
    }

    // Asked from the server on each call, so a window manager started after the program is
    // noticed.
    bool wmRunning()
    {
        const auto check = cardinals(screen->root, q->atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 1);
        return !check.empty() && check[0] != XCB_NONE;
    }

    // A window the window manager looks after: only it may change the
    // window's states then. Unmapped, or with no manager, the window's own
    // property is the record.
    bool managed(const QWidget *window) { return window->window()->isVisible() && wmRunning(); }

    // Costs two round trips, one for the manager check and one for its list of supported atoms.
    // Only the first 4096 entries are searched.
    bool supportedByWm(uint32_t feature)
    {
        if (!wmRunning())
            return false;
        const auto supported = cardinals(screen->root, q->atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
        return std::find(supported.begin(), supported.end(), feature) != supported.end();
    }
};

X11::X11(QObject *parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->q = this;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    d->screenNumber = displayScreenNumber();
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Starts from the first screen, so a number that matches none still leaves a usable one. With
    // DISPLAY ":0.1" the loop moves on to the second.
    xcb_screen_t *chosen = it.rem ? it.data : nullptr;
    for (int i = 0; it.rem; xcb_screen_next(&it), ++i) {
        if (i == d->screenNumber)
            chosen = it.data;
    }
    if (!chosen)
        return;
    d->c = c;
    d->screen = chosen;
    // The atoms a start needs before its first frame (the wallpaper, the
    // compositor, the frame and the window manager's) and soon after it (the
    // tray), asked for at once: one round trip instead of one each.
    const QByteArray n = QByteArray::number(d->screenNumber);
    for (const QByteArray &name :
         {QByteArray("_XROOTPMAP_ID"), QByteArray("ESETROOT_PMAP_ID"), "_NET_WM_CM_S" + n,
          QByteArray("_NET_FRAME_EXTENTS"), QByteArray("_NET_REQUEST_FRAME_EXTENTS"),
          QByteArray("_NET_SUPPORTING_WM_CHECK"), QByteArray("_NET_SUPPORTED"), "_NET_SYSTEM_TRAY_S" + n})
        d->asked.insert(name, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()));
}

// Answers to atoms nobody asked about would otherwise stay queued in the connection, which belongs
// to Qt and lives on. Without a connection asked is empty, so the null d->c is not used.
X11::~X11()
{
    for (const xcb_intern_atom_cookie_t &cookie : std::as_const(d->asked))
        xcb_discard_reply(d->c, cookie.sequence);
    // The application object may already be gone at this point, hence the test of qApp.
    if (d->filtering && qApp)
        qApp->removeNativeEventFilter(d.get());
}

bool X11::available() const { return d->c != nullptr; }
xcb_connection_t *X11::connection() const { return d->c; }
xcb_screen_t *X11::screen() const { return d->screen; }
int X11::screenNumber() const { return d->screenNumber; }
uint32_t X11::root() const { return d->screen ? d->screen->root : 0; }

// Looks in the cache, then among the requests already sent, and only then sends a new one. Only
// the first path avoids waiting for a reply.
uint32_t X11::atom(const char *name)
{
    if (!d->c)
        return 0;
    const QByteArray key(name);
    const auto it = d->atoms.constFind(key);
    if (it != d->atoms.constEnd())
        return *it;
    const auto asked = d->asked.constFind(key);
    const xcb_intern_atom_cookie_t cookie = asked != d->asked.constEnd()
                                                ? *asked
                                                : xcb_intern_atom(d->c, 0, uint16_t(key.size()), key.constData());
    // A reply can be fetched only once, so the cookie is dropped whatever the answer. It was
    // copied above, since removal invalidates the iterator.
    d->asked.remove(key);
    Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(d->c, cookie, nullptr));
    const uint32_t a = r ? r->atom : uint32_t(XCB_ATOM_NONE);
    if (a != XCB_ATOM_NONE)
        d->atoms.insert(key, a);
    return a;
}

// Position of the widget's top left corner on the root window, in device pixels. The server places
// the top-level and Qt supplies the offset inside it: a top-level at (200, 100) with a child at
// (10, 20) and a ratio of 2 gives (220, 140).
QPoint X11::rootOrigin(const QWidget *window)
{
    const xcb_window_t id = nativeId(window);
    if (d->c && id != XCB_NONE) {
        Reply<xcb_translate_coordinates_reply_t> r(xcb_translate_coordinates_reply(
            d->c, xcb_translate_coordinates(d->c, id, d->screen->root, 0, 0), nullptr));
        if (r) {
            const QWidget *top = window->window();
            const qreal dpr = top->devicePixelRatioF();
            return QPoint(r->dst_x, r->dst_y) + (QPointF(window->mapTo(top, QPoint(0, 0))) * dpr).toPoint();
        }
    }
    return qtOrigin(window);
}

std::optional<QRect> X11::clientRect(const QWidget *window)
{
    const xcb_window_t id = nativeId(window);
    if (!d->c || id == XCB_NONE)
        return std::nullopt;
    // Both asked at once: one round trip.
    const auto where = xcb_translate_coordinates(d->c, id, d->screen->root, 0, 0);
    // Only width and height are used from this reply. Its x and y are relative to the parent
    // window, which may be a window manager's frame, so the position comes from the translation
    // instead.
    const auto size = xcb_get_geometry(d->c, id);
    Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(d->c, where, nullptr));
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(d->c, size, nullptr));
    if (!at || !g)
        return std::nullopt;
    return QRect(at->dst_x, at->dst_y, g->width, g->height);
}

// The first call waits for the server. Once the selection is followed, later calls return the
// owner kept by the event filter; without XFixes each call asks again.
bool X11::compositing() const
{
    if (!d->c)
        return false;
    return d->currentOwner(d->compositor, "_NET_WM_CM_S" + QByteArray::number(d->screenNumber)) != XCB_NONE;
}

bool X11::trayManager() const
{
    if (!d->c)
        return false;
    return d->currentOwner(d->tray, "_NET_SYSTEM_TRAY_S" + QByteArray::number(d->screenNumber)) != XCB_NONE;
}

void X11::watchRootProperties()
{
    if (!d->c || d->rootWatched)
        return;
    d->rootWatched = true;
    // Qt selects on the root for itself: add to its mask, never replace it.
    Reply<xcb_get_window_attributes_reply_t> attrs(xcb_get_window_attributes_reply(
        d->c, xcb_get_window_attributes(d->c, d->screen->root), nullptr));
    // The event mask is kept per client and replaced as a whole, and Qt shares this connection.
    // Leaving out your_event_mask would stop the root events Qt selected.
    const uint32_t mask = (attrs ? attrs->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(d->c, d->screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(d->c);
    d->filter();
}

// The property must have type PIXMAP. The id returned is not checked to name a living pixmap;
// pixmapGeometry finds that out.
uint32_t X11::rootPixmapProperty(uint32_t property)
{
    if (!d->c || property == XCB_ATOM_NONE)
        return XCB_NONE;
    const auto v = d->cardinals(d->screen->root, property, XCB_ATOM_PIXMAP, 1);
    return v.empty() ? uint32_t(XCB_NONE) : v[0];
}

std::optional<X11::PixmapGeometry> X11::pixmapGeometry(uint32_t pixmap)
{
    if (!d->c || pixmap == XCB_NONE)
        return std::nullopt;
    // The id may name a pixmap freed long ago: the error comes back here.
    xcb_generic_error_t *error = nullptr;
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(d->c, xcb_get_geometry(d->c, pixmap), &error));
    std::free(error);
    if (!g)
        return std::nullopt;
    return PixmapGeometry{QSize(g->width, g->height), g->depth};
}

// Describes how pixels of a depth are stored: bits per pixel from the server's format list, colour
// masks from a visual. The two differ in source because depth counts meaningful bits only; a depth
// of 24 is commonly stored in 32 bits.
std::optional<X11::PixelFormat> X11::pixelFormat(int depth)
{
    if (!d->c)
        return std::nullopt;
    PixelFormat out;
    const xcb_setup_t *setup = xcb_get_setup(d->c);
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == depth)
            out.bitsPerPixel = it.data->bits_per_pixel;
    }
    if (!out.bitsPerPixel)
        return std::nullopt;
    const xcb_visualtype_t *chosen = nullptr;
    for (auto dp = xcb_screen_allowed_depths_iterator(d->screen); dp.rem && !chosen; xcb_depth_next(&dp)) {
        if (dp.data->depth != depth)
            continue;
        for (auto v = xcb_depth_visuals_iterator(dp.data); v.rem; xcb_visualtype_next(&v)) {
            const bool colour = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR
                             || v.data->_class == XCB_VISUAL_CLASS_DIRECT_COLOR;
            if (!colour)
                continue;
            // The first colour visual is taken, but the root's own visual replaces it when it has
            // this depth.
            if (!chosen || v.data->visual_id == d->screen->root_visual)
                chosen = v.data;
        }
    }
    if (chosen) {
        out.red = chosen->red_mask;
        out.green = chosen->green_mask;
        out.blue = chosen->blue_mask;
        return out;
    }
    // The masks follow from the bits per channel: depth 16 has five red, six green and five blue
    // bits, giving 0xf800, 0x7e0 and 0x1f. At depth 32 the top eight bits belong to no colour.
    switch (depth) { // no visual of that depth: the usual layouts
    case 15: out.red = 0x7c00; out.green = 0x3e0; out.blue = 0x1f; return out;
    case 16: out.red = 0xf800; out.green = 0x7e0; out.blue = 0x1f; return out;
    case 24:
    case 32: out.red = 0xff0000; out.green = 0xff00; out.blue = 0xff; return out;
    case 30: out.red = 0x3ff00000; out.green = 0xffc00; out.blue = 0x3ff; return out;
    default: return std::nullopt;
    }
}

// Fetches part of a pixmap as raw server bytes. The part must lie inside the pixmap, or the server
// answers with an error and the result is empty; its coordinates and size must also fit the
// protocol's 16-bit fields.
std::optional<X11::ZPixmapBytes> X11::zPixmapBytes(uint32_t pixmap, const QRect &part)
{
    if (!d->c || pixmap == XCB_NONE)
        return std::nullopt;
    xcb_generic_error_t *error = nullptr;
    auto cookie = xcb_get_image(d->c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, int16_t(part.x()), int16_t(part.y()),
                                uint16_t(part.width()), uint16_t(part.height()), ~0u);
    xcb_get_image_reply_t *reply = xcb_get_image_reply(d->c, cookie, &error);
    std::free(error);
    if (!reply)
        return std::nullopt;
    ZPixmapBytes out;
    // Points into the reply and is not a copy. It stays valid as long as some copy of held exists,
    // so data must not outlive the struct's share.
    out.data = xcb_get_image_data(reply);
    out.length = xcb_get_image_data_length(reply);
    out.lsbFirst = xcb_get_setup(d->c)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    out.held = std::shared_ptr<void>(reply, std::free);
    return out;
}

// Adds or removes _NET_WM_STATE entries. A managed window gets messages the window manager may act
// on or ignore; otherwise the property is edited directly, for a window manager to read when the
// window is mapped.
void X11::setWindowStates(QWidget *window, const QList<QByteArray> &states, bool on)
{
    const xcb_window_t id = nativeId(window);
    if (!d->c || id == XCB_NONE || states.isEmpty())
        return;
    const uint32_t netState = atom("_NET_WM_STATE");
    std::vector<uint32_t> wanted;
    for (const QByteArray &s : states)
        if (const uint32_t a = atom(s.constData()))
            wanted.push_back(a);
    if (d->managed(window)) {
        // Mapped or iconic: a request to the window manager, one state a
        // request, which every window manager reads.
        for (uint32_t a : wanted)
            d->clientMessage(id, netState, {on ? 1u : 0u, a, 0, kSourceApplication});
    } else {
        // Read, edited and written back whole, so states set by Qt or others survive. Adding A and
        // B to a list holding A gives A, B without a duplicate, and removing an absent state
        // changes nothing.
        std::vector<uint32_t> now = d->cardinals(id, netState, XCB_ATOM_ATOM, 1024);
        for (uint32_t a : wanted) {
            const auto at = std::find(now.begin(), now.end(), a);
            if (on && at == now.end())
                now.push_back(a);
            else if (!on && at != now.end())
                now.erase(at);
        }
        xcb_change_property(d->c, XCB_PROP_MODE_REPLACE, id, netState, XCB_ATOM_ATOM, 32,
                            uint32_t(now.size()), now.data());
    }
    xcb_flush(d->c);
}

// Sends a request only for a managed window, and only if the root's _WIN_PROTOCOLS lists
// _WIN_LAYER. Under other window managers it does nothing.
void X11::setWinLayer(QWidget *window, uint32_t layer)
{
    const xcb_window_t id = nativeId(window);
    const uint32_t winLayer = atom("_WIN_LAYER");
    if (!d->c || id == XCB_NONE || winLayer == XCB_NONE || !d->managed(window))
        return;
    const auto protocols = d->cardinals(d->screen->root, atom("_WIN_PROTOCOLS"), XCB_ATOM_ATOM, 1024);
    if (std::find(protocols.begin(), protocols.end(), winLayer) == protocols.end())
        return;
    d->clientMessage(id, winLayer, {layer, XCB_CURRENT_TIME});
    xcb_flush(d->c);
}

void X11::setOnAllDesktops(QWidget *window, bool on)
{
    const xcb_window_t id = nativeId(window);
    if (!d->c || id == XCB_NONE)
        return;
    const uint32_t desktop = atom("_NET_WM_DESKTOP");
    if (d->managed(window)) {
        uint32_t target = kAllDesktops;
        if (!on) {
            const auto current = d->cardinals(d->screen->root, atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 1);
            // Turning the hint off needs a definite desktop to go to: the current one, or desktop
            // 0 if the root doesn't say.
            target = current.empty() ? 0 : current[0];
        }
        d->clientMessage(id, desktop, {target, kSourceApplication});
    } else if (on) {
        xcb_change_property(d->c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
    } else {
        xcb_delete_property(d->c, id, desktop); // the window manager places it
    }
    xcb_flush(d->c);
}

// Returns nothing until the window has a _NET_FRAME_EXTENTS property of exactly four values;
// requestFrameExtents can ask for one before the window is mapped.
std::optional<QMargins> X11::frameExtents(const QWidget *window)
{
    const xcb_window_t id = nativeId(window);
    if (!d->c || id == XCB_NONE)
        return std::nullopt;
    const auto v = d->cardinals(id, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4);
    if (v.size() != 4)
        return std::nullopt;
    // QMargins takes left, top, right, bottom, so the middle two are swapped: stored 1, 2, 30, 4
    // becomes left 1, top 30, right 2, bottom 4.
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3])); // stored left, right, top, bottom
}

// True means only that the request was sent. The answer is announced by windowPropertyChanged and
// then read with frameExtents.
bool X11::requestFrameExtents(QWidget *window)
{
    if (!d->c || !window)
        return false;
    const uint32_t request = atom("_NET_REQUEST_FRAME_EXTENTS");
    if (request == XCB_NONE || !d->supportedByWm(request))
        return false;
    // Forces a native window into being, since the request must name one. It comes after the
    // support check, so no window is created for a request that won't be sent.
    window->winId();
    const xcb_window_t id = nativeId(window);
    if (id == XCB_NONE)
        return false;
    d->filter(); // the answer comes as a PropertyNotify on the window, which Qt selects
    d->clientMessage(id, request, {});
    xcb_flush(d->c);
    return true;
}

// Does nothing until the top-level has been created, and never creates it. An empty title writes
// empty properties rather than deleting them.
void X11::writeIconName(QWidget *window, const QString &title)
{
    if (!d->c || !window || !window->window()->testAttribute(Qt::WA_WState_Created))
        return;
    const xcb_window_t id = nativeId(window);
    const uint32_t utf8 = atom("UTF8_STRING");
    if (id == XCB_NONE || utf8 == XCB_NONE)
        return;
    const QByteArray bytes = title.toUtf8();
    for (const char *name : {"_NET_WM_ICON_NAME", "WM_ICON_NAME"}) {
        // Both names are written as UTF8_STRING. In format 8 the length counts bytes, not
        // characters: "é" is 2.
        if (const uint32_t property = atom(name))
            xcb_change_property(d->c, XCB_PROP_MODE_REPLACE, id, property, utf8, 8, uint32_t(bytes.size()),
                                bytes.constData());
    }
    xcb_flush(d->c);
}

} // namespace ondrel::platform
