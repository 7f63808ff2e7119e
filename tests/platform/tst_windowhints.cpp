// SPDX-License-Identifier: MIT
// Keep-above/below and the taskbar title. The X11 properties are checked
// when the test runs on xcb under a window manager
// (QT_QPA_PLATFORM=xcb DISPLAY=:N); offscreen checks the window flags only.

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <cstdlib>

#include "platform/config.h"
#include "platform/windowhints.h"

#if ONDREL_HAVE_XCB
#include <xcb/xcb.h>
#endif

using namespace ondrel;

namespace {

#if ONDREL_HAVE_XCB
// Checks that the keep-above, keep-below and taskbar title calls change a widget as asked, both
// before it is shown and while it is visible. The helpers read properties back from the X server
// over Qt's own connection, which is null on other platforms; atom() and xProperty() use it
// unchecked, so their callers test the platform first. Window flags are compared everywhere,
// stacking states only where a window manager is running, and title properties on xcb.
xcb_connection_t *x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Asks the server and waits for the answer; a name not yet known is created, since only_if_exists
// is 0. A failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(const char *name)
{
    xcb_connection_t *c = x11Connection();
    auto *reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // xcb replies are allocated with malloc and belong to the caller; free also accepts the null
    // of a failed request.
    free(reply);
    return a;
}

// Returns the raw value bytes of any type. A missing property and a failed request both give an
// empty array. The limit of 4096 counts 32-bit units, so up to 16 KiB is read.
QByteArray xProperty(xcb_window_t window, const char *name)
{
    xcb_connection_t *c = x11Connection();
    auto *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
        nullptr);
    QByteArray bytes;
    if (reply) {
        // The bytes are copied, because the value lies inside the reply that is freed next.
        bytes = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
        free(reply);
    }
    return bytes;
}

bool netWmStateHas(QWidget &w, const char *state)
{
    const QByteArray atoms = xProperty(static_cast<xcb_window_t>(w.winId()), "_NET_WM_STATE");
    const xcb_atom_t wanted = atom(state);
    // The property is a list of 32-bit atoms: 12 bytes are read at 0, 4 and 8, and an empty value
    // skips the loop.
    for (int i = 0; i + 4 <= atoms.size(); i += 4) {
        xcb_atom_t a;
        // Copying avoids reading a 32-bit value through a char pointer that may not be aligned for
        // it.
        memcpy(&a, atoms.constData() + i, 4);
        if (a == wanted)
            return true;
    }
    return false;
}

// A window manager following EWMH stores a window id, 4 bytes, in this root property; a shorter
// value counts as none running.
bool windowManagerRunning()
{
    xcb_connection_t *c = x11Connection();
    if (!c)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    return xProperty(root, "_NET_SUPPORTING_WM_CHECK").size() >= 4;
}
#endif

bool onX11WithWindowManager()
{
#if ONDREL_HAVE_XCB
    return QGuiApplication::platformName() == QLatin1String("xcb") && windowManagerRunning();
#else
    return false;
#endif
}

} // namespace

class TestWindowHints : public QObject {
    Q_OBJECT
private slots:
    void stacking_data();
    void stacking();
    void aboveAndBelowExclude();
    void taskbarTitle_data();
    void taskbarTitle();
};

// Covers both hints, each set before and after the window exists on screen.
void TestWindowHints::stacking_data()
{
    QTest::addColumn<bool>("shownFirst");
    QTest::addColumn<bool>("above"); // else below
    QTest::newRow("above before showing") << false << true;
    QTest::newRow("above while shown") << true << true;
    QTest::newRow("below before showing") << false << false;
    QTest::newRow("below while shown") << true << false;
}

void TestWindowHints::stacking()
{
    QFETCH(bool, shownFirst);
    QFETCH(bool, above);
    const Qt::WindowType flag = above ? Qt::WindowStaysOnTopHint : Qt::WindowStaysOnBottomHint;
    const char *state = above ? "_NET_WM_STATE_ABOVE" : "_NET_WM_STATE_BELOW";
    // Picks the call by row, so that setting and clearing run through the same steps below.
    auto set = [above](QWidget *w, bool on) {
        above ? platform::SetKeepAbove(w, on) : platform::SetKeepBelow(w, on);
    };

    QWidget w;
    w.setWindowTitle("Ondrel");
    w.resize(200, 100);
    if (shownFirst) {
        w.show();
        // Waiting makes sure the hint is applied to a window already on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    set(&w, true);
    QVERIFY(w.windowFlags().testFlag(flag));
    if (!shownFirst) {
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    // Setting the hint must not hide a shown window.
    QVERIFY(w.isVisible());
    // The QWindow keeps flags of its own, so the widget's alone would not prove the change
    // arrived.
    QVERIFY(w.windowHandle()->flags().testFlag(flag));
#if ONDREL_HAVE_XCB
    // The window manager updates the state in its own time, so the check is retried until it holds
    // or times out.
    if (onX11WithWindowManager())
        QTRY_VERIFY(netWmStateHas(w, state));
#else
    Q_UNUSED(state);
#endif

    set(&w, false);
    QVERIFY(!w.windowFlags().testFlag(flag));
    // QWidget::setWindowFlags hides a widget, so clearing the hint must leave it shown too.
    QVERIFY(w.isVisible());
#if ONDREL_HAVE_XCB
    if (onX11WithWindowManager())
        QTRY_VERIFY(!netWmStateHas(w, state));
#endif
}

// Each call has to clear the opposite flag; going below, above, below tests both directions. The
// widget is never shown, so this needs no X server.
void TestWindowHints::aboveAndBelowExclude()
{
    QWidget w;
    platform::SetKeepBelow(&w, true);
    platform::SetKeepAbove(&w, true);
    QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!w.windowFlags().testFlag(Qt::WindowStaysOnBottomHint));
    platform::SetKeepBelow(&w, true);
    QVERIFY(!w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnBottomHint));
}

void TestWindowHints::taskbarTitle_data()
{
    QTest::addColumn<bool>("shownFirst");
    QTest::newRow("set before the window exists") << false;
    QTest::newRow("changed while shown") << true;
}

void TestWindowHints::taskbarTitle()
{
    QFETCH(bool, shownFirst);
    // The non-ASCII characters make the comparison fail if the title isn't stored as UTF-8.
    const QString title = QStringLiteral("[12月20日]Ondrel");
    QWidget w;
    w.setWindowTitle("Ondrel");
    w.resize(200, 100);
    if (shownFirst) {
        // Starting from another title makes the later call a real change.
        platform::SetTaskbarTitle(&w, "Ondrel");
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    platform::SetTaskbarTitle(&w, title);
    if (!shownFirst) {
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    QCOMPARE(platform::TaskbarTitle(&w), title);
    QCOMPARE(w.windowTitle(), QStringLiteral("Ondrel")); // the caption stays
#if ONDREL_HAVE_XCB
    // No window manager is required here, unlike for the stacking states.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const auto id = static_cast<xcb_window_t>(w.winId());
        QTRY_COMPARE(QString::fromUtf8(xProperty(id, "_NET_WM_ICON_NAME")), title);
        if (shownFirst)
            QCOMPARE(QString::fromUtf8(xProperty(id, "WM_ICON_NAME")), title);
        // The window's own name must not take over the taskbar title.
        QCOMPARE(QString::fromUtf8(xProperty(id, "_NET_WM_NAME")), QStringLiteral("Ondrel"));
    }
#endif
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestWindowHints)
#include "tst_windowhints.moc"
