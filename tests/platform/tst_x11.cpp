// SPDX-License-Identifier: MIT
// The X11 room against a real X server (a private Xvfb, in a child process
// on Qt's xcb platform): atoms asked once; the compositing manager and the
// tray followed by their selections' events, not asked per question; a
// missing root pixmap, or one that is gone, remembered until a root
// property changes; window-manager states and the icon name kept across
// Qt's making of a new native window. Requests are counted by the
// connection's sequence numbers.

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>
#include <QtTest>

#include "platform/config.h"
#include "seethrough/wallpaper.h"
#include "platform/windowhints.h"
#include "platform/x11.h"
#include "../privatex.h"

#if ONDREL_HAVE_XCB
#include <xcb/xcb.h>
#endif

using namespace ondrel::platform;

namespace {

const char kChildEnv[] = "ONDREL_X11_CHILD";

} // namespace

class TestX11 : public QObject {
    Q_OBJECT
private slots:
    void nullWithoutX();
    void onARealServer();
};

// Offscreen: no X server, and every answer says so.
void TestX11::nullWithoutX()
{
    X11 *x = X11::instance();
    QVERIFY(x);
    QCOMPARE(X11::instance(), x); // one per application
    QVERIFY(!x->available());
    QCOMPARE(x->atom("WM_NAME"), 0u);
    QVERIFY(!x->compositing());
    QVERIFY(!x->trayManager());
    QWidget w;
    w.move(30, 40);
    QVERIFY(!x->frameExtents(&w));
    QVERIFY(!x->requestFrameExtents(&w));
}

void TestX11::onARealServer()
{
#if !ONDREL_HAVE_XCB
    QSKIP("built without xcb");
#else
    if (!ondrel::test::PrivateX::installed())
        QSKIP("needs Xvfb");
    ondrel::test::PrivateX server(QStringLiteral("640x480x24"));
    QVERIFY(!server.display().isEmpty());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), server.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(kChildEnv), QStringLiteral("1"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Qt's xcb platform keeps libdbus memory to the end of the process.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    QByteArray output;
    if (!ondrel::test::RunSelfOn(env, output))
        QFAIL(qPrintable(QStringLiteral("checks on the X server failed:\n") + QString::fromLocal8Bit(output)));
#endif
}

#if ONDREL_HAVE_XCB

// In the child, on the private server.
class TestX11Live : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void atomsAreAskedOnce();
    void compositingFollowsItsSelection();
    void trayFollowsItsSelection();
    void missingRootPixmapIsRemembered();
    void statesAndIconNameSurviveANewNativeWindow();
    void cleanupTestCase();

private:
    // Requests the program's connection made since the last call.
    unsigned requestsSince()
    {
        xcb_connection_t *c = m_x->connection();
        const auto cookie = xcb_get_input_focus(c);
        xcb_discard_reply(c, cookie.sequence);
        const unsigned n = cookie.sequence - m_lastSequence - 1;
        m_lastSequence = cookie.sequence;
        return n;
    }
    // Another client: a desktop's manager or a wallpaper setter.
    xcb_window_t otherWindow()
    {
        const xcb_window_t w = xcb_generate_id(m_other);
        xcb_create_window(m_other, XCB_COPY_FROM_PARENT, w, m_root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        return w;
    }
    xcb_atom_t otherAtom(const char *name)
    {
        auto *r = xcb_intern_atom_reply(m_other, xcb_intern_atom(m_other, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    }
    void own(const char *selection, xcb_window_t owner)
    {
        xcb_set_selection_owner(m_other, owner, otherAtom(selection), XCB_CURRENT_TIME);
        xcb_aux_sync();
    }
    void xcb_aux_sync() { free(xcb_get_input_focus_reply(m_other, xcb_get_input_focus(m_other), nullptr)); }
    QByteArray property(xcb_window_t w, const char *name)
    {
        xcb_connection_t *c = m_x->connection();
        auto *r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, m_x->atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                                         nullptr);
        QByteArray bytes;
        if (r) {
            bytes = QByteArray(static_cast<const char *>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
            free(r);
        }
        return bytes;
    }

    X11 *m_x = nullptr;
    xcb_connection_t *m_other = nullptr;
    xcb_window_t m_root = 0;
    unsigned m_lastSequence = 0;
};

void TestX11Live::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_x = X11::instance();
    QVERIFY(m_x && m_x->available());
    m_root = m_x->root();
    m_other = xcb_connect(nullptr, nullptr);
    QVERIFY(m_other && !xcb_connection_has_error(m_other));
    requestsSince();
}

void TestX11Live::cleanupTestCase()
{
    if (m_other)
        xcb_disconnect(m_other);
}

void TestX11Live::atomsAreAskedOnce()
{
    const uint32_t a = m_x->atom("_ONDREL_TEST_ATOM");
    QVERIFY(a != 0);
    requestsSince();
    QCOMPARE(m_x->atom("_ONDREL_TEST_ATOM"), a);
    QCOMPARE(requestsSince(), 0u);
}

void TestX11Live::compositingFollowsItsSelection()
{
    QVERIFY(!m_x->compositing());
    QSignalSpy changed(m_x, &X11::compositingChanged);
    requestsSince();
    for (int i = 0; i < 5; ++i)
        QVERIFY(!m_x->compositing());
    QCOMPARE(requestsSince(), 0u); // known, not asked

    const xcb_window_t manager = otherWindow();
    own("_NET_WM_CM_S0", manager);
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), true);
    requestsSince();
    QVERIFY(m_x->compositing());
    QCOMPARE(requestsSince(), 0u);

    xcb_destroy_window(m_other, manager); // the manager ends
    xcb_aux_sync();
    QTRY_COMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).toBool(), false);
    QVERIFY(!m_x->compositing());
}

void TestX11Live::trayFollowsItsSelection()
{
    QVERIFY(!m_x->trayManager());
    QSignalSpy changed(m_x, &X11::trayManagerChanged);
    own("_NET_SYSTEM_TRAY_S0", otherWindow());
    QTRY_COMPARE(changed.count(), 1);
    QVERIFY(m_x->trayManager());
    // A panel restarting hands the selection to a new window: a new tray.
    own("_NET_SYSTEM_TRAY_S0", otherWindow());
    QTRY_COMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).toBool(), true);
}

void TestX11Live::missingRootPixmapIsRemembered()
{
    int notified = 0;
    auto provider = makeRootPixmapProvider([] { return QColor(Qt::gray); });
    provider->watch([&] { ++notified; });
    Backdrop out;
    const QRect area(40, 40, 40, 30); // across the corner of the 64 x 64 pixmap below
    QVERIFY(!provider->fetch(area, out));
    requestsSince();
    for (int i = 0; i < 5; ++i)
        QVERIFY(!provider->fetch(area, out));
    QCOMPARE(requestsSince(), 0u); // the clock's repaints ask nothing

    // A setter makes a pixmap and names it.
    const xcb_pixmap_t pixmap = xcb_generate_id(m_other);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_other)).data;
    xcb_create_pixmap(m_other, screen->root_depth, pixmap, m_root, 64, 64);
    const xcb_gcontext_t gc = xcb_generate_id(m_other);
    const uint32_t red = 0xff0000;
    xcb_create_gc(m_other, gc, pixmap, XCB_GC_FOREGROUND, &red);
    const xcb_rectangle_t all = {0, 0, 64, 64};
    xcb_poly_fill_rectangle(m_other, pixmap, gc, 1, &all);
    const xcb_atom_t rootpmap = otherAtom("_XROOTPMAP_ID");
    xcb_change_property(m_other, XCB_PROP_MODE_REPLACE, m_root, rootpmap, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    xcb_aux_sync();
    QTRY_VERIFY(notified > 0);
    QVERIFY(provider->fetch(area, out));
    QCOMPARE(out.kind, Backdrop::Kind::Picture);
    QCOMPARE(out.picture.pixel(0, 0), qRgb(255, 0, 0));
    QCOMPARE(out.picture.pixel(39, 29), QColor(Qt::gray).rgb()); // beyond the 64 x 64 pixmap

    // The id of a pixmap that is gone counts as none, and is remembered so.
    xcb_free_pixmap(m_other, pixmap);
    const int before = notified;
    xcb_change_property(m_other, XCB_PROP_MODE_REPLACE, m_root, rootpmap, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    xcb_aux_sync();
    QTRY_VERIFY(notified > before);
    QVERIFY(!provider->fetch(area, out));
    requestsSince();
    QVERIFY(!provider->fetch(area, out));
    QCOMPARE(requestsSince(), 0u);
}

// Qt's xcb plugin makes the native window anew at the show that follows a
// change of the stacking flags; states written before, and the icon name,
// must be on the window that is shown.
void TestX11Live::statesAndIconNameSurviveANewNativeWindow()
{
    QWidget w;
    w.setWindowTitle(QStringLiteral("Ondrel"));
    w.resize(200, 100);
    w.winId();
    const QString title = QStringLiteral("[12月20日]Ondrel");
    SetTaskbarTitle(&w, title);
    SetSkipTaskbar(&w, true);
    SetOnAllDesktops(&w, true);
    SetKeepBelow(&w, true); // the flag change that makes a new window at the show
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const auto id = xcb_window_t(w.windowHandle()->winId());
    QCOMPARE(QString::fromUtf8(property(id, "WM_ICON_NAME")), title);
    QCOMPARE(QString::fromUtf8(property(id, "_NET_WM_ICON_NAME")), title);
    const QByteArray states = property(id, "_NET_WM_STATE");
    QList<uint32_t> atoms;
    for (int i = 0; i + 4 <= states.size(); i += 4)
        atoms << *reinterpret_cast<const uint32_t *>(states.constData() + i);
    for (const char *state : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_BELOW",
                              "_NET_WM_STATE_STICKY"})
        QVERIFY2(atoms.contains(m_x->atom(state)), state);
    const QByteArray desktop = property(id, "_NET_WM_DESKTOP");
    QCOMPARE(desktop.size(), 4);
    QCOMPARE(*reinterpret_cast<const uint32_t *>(desktop.constData()), 0xFFFFFFFFu);
}

#endif

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
#if ONDREL_HAVE_XCB
    if (qEnvironmentVariableIsSet(kChildEnv)) {
        TestX11Live live;
        return QTest::qExec(&live, argc, argv);
    }
#endif
    TestX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11.moc"
