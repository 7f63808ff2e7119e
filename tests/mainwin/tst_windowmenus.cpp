// SPDX-License-Identifier: MIT
// The main window's menu and the tray icon's menu: their items, the one
// command signal, the check marks, the standard window commands, and every
// way the main window's menu opens. The tray itself is exercised for real
// under a private Xvfb with trayer when those programs are installed.

#include "mainwin/windowmenus.h"
#include "menuitem.h"
#include "../privatex.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <utility>

using namespace ondrel;
using ondrel::test::MenuItem;

namespace {

const char kLiveTrayEnv[] = "ONDREL_LIVE_TRAY_CHILD";
const char kLiveWmEnv[] = "ONDREL_LIVE_TRAY_WM"; // a window manager runs beside the tray
// How long the live checks wait for another process (the window manager, the
// tray) to be ready: each wait ends as soon as it is, so only a loaded
// machine ever comes near this.
constexpr int kLiveWaitMs = 60000;

// A stand-in for the calendar face: labels, a button, a frame holding a label.
struct Face {
    QWidget window;
    // The raw pointers own nothing: each control is a child of the window, and inner is a child of
    // frame, so they go with the window.
    QLabel *label;
    QPushButton *button;
    QFrame *frame;
    QLabel *inner;
    // Declared last so that it is destroyed first. A dying window deletes its menus, as lifetime
    // checks, and this pointer would then delete them a second time.
    std::unique_ptr<WindowMenus> menus;

    Face()
    {
        window.setWindowTitle(QStringLiteral("face"));
        auto *layout = new QVBoxLayout(&window);
        label = new QLabel(QStringLiteral("2024年05月"), &window);
        button = new QPushButton(QStringLiteral("現在"), &window);
        frame = new QFrame(&window);
        frame->setFrameShape(QFrame::Box);
        frame->setMinimumHeight(60);
        inner = new QLabel(QStringLiteral("15"), frame);
        inner->move(8, 8);
        layout->addWidget(label);
        layout->addWidget(button);
        layout->addWidget(frame);
        window.setGeometry(100, 100, 300, 220);
        menus = std::make_unique<WindowMenus>(&window);
        menus->startTray();
    }

    // Returns false if the window is not exposed in time. Callers must check that before sending
    // input, since clicks and menu positions need a mapped window.
    bool show(int timeoutMs = 5000)
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window, timeoutMs);
    }
};

// One line per item: "---" for a separator, else the text and, for the
// appended items, the id.
QStringList describe(const QMenu *menu)
{
    QStringList out;
    // Separators are tested first because they may carry no data either. An item with data gets
    // its id in hex, so 0xeff1 reads "Message Beep #eff1"; a standard command has no data and
    // gives its text alone.
    for (const QAction *a : menu->actions()) {
        if (a->isSeparator())
            out << QStringLiteral("---");
        else if (a->data().isValid())
            out << a->text() + QStringLiteral(" #") + QString::number(a->data().toUInt(), 16);
        else
            out << a->text();
    }
    return out;
}

// Standard commands carry no id and their text is in Japanese, so tests find them by object name.
// A null result means the menu lacks the command, as with "maximize" in the tray icon's menu.
QAction *named(const QMenu *menu, const QString &name)
{
    for (QAction *a : menu->actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

// Chooses an item with the mouse, as a user does, from the open menu.
void choose(QMenu *menu, QAction *action)
{
    // A failed check here returns from this helper only. The test is marked as failed, but the
    // caller carries on with its next statement.
    QVERIFY(action);
    // The menu may already be open, from a popup call in the test or from a real click on the tray
    // icon; then it is used where it stands.
    if (!menu->isVisible())
        menu->popup(QPoint(150, 150));
    // Item geometry is read only once the menu is on screen and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    const QPoint at = menu->actionGeometry(action).center();
    // The pointer moves onto the item before the press, so the menu has tracked it there as it
    // would in real use.
    QTest::mouseMove(menu, at);
    QTest::mouseClick(menu, Qt::LeftButton, {}, at);
    // Returning with the menu closed lets the next choose open it afresh and keeps it from
    // catching later input.
    QTRY_VERIFY(!menu->isVisible());
}

QMenu *pick(const Face &f, const QString &which)
{
    // Any name other than "main" gives the tray icon's menu; the data rows use "app" for it.
    return which == QLatin1String("main") ? f.menus->mainMenu() : f.menus->appMenu();
}

} // namespace

// Qt Test runs the slots in the order declared here. A slot with a _data partner runs once for
// each row that partner adds, and each run builds its own Face, so no marks or window states carry
// over.
class TestWindowMenus : public QObject {
    Q_OBJECT
private slots:
    void init();
    void itemsInOrder_data();
    void itemsInOrder();
    void choosingAnItemEmitsItsIdOnce_data();
    void choosingAnItemEmitsItsIdOnce();
    void checkMenuItemMarksBothMenus_data();
    void checkMenuItemMarksBothMenus();
    void ownerToggleAgreesInBothMenus_data();
    void ownerToggleAgreesInBothMenus();
    void standardCommandsActOnTheWindow_data();
    void standardCommandsActOnTheWindow();
    void standardItemsFollowTheWindowState_data();
    void standardItemsFollowTheWindowState();
    void rightClickOpensMainMenu_data();
    void rightClickOpensMainMenu();
    void keyboardOpensMainMenu_data();
    void keyboardOpensMainMenu();
    void keyboardRequestAndMenuKeyOpenOnce();
    void otherWindowsKeepTheirOwnClicks();
    void noTrayLeavesMenusWorking();
    void lifetime();
    void liveTray();
};

// Runs before every test function and every data row. It loops because popups can stack: closing
// the top one makes the one below it active.
void TestWindowMenus::init()
{
    // A menu left open by a failed row would swallow the next row's input.
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

void TestWindowMenus::itemsInOrder_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("expected");
    const QStringList appended = {"---", "Calendars… #ee11", "Event Reminders #ee10", "---", "Export Calendar… #efd0", "Import Calendar… #efd1", "Sync… #efd2",
                                  "Sync Now #efd3", "---", "六曜 #efe0", "旧暦 #efe1", "和暦 #efe2",
                                  "週の始まりを月曜日に #efe3", "---", "Font Color/Style #eff0", "Message Beep #eff1",
                                  "Show Today #eff2", "National Holidays #eff6", "---",
                                  "About Ondrel #eff8"};
    const QStringList desktop = {"---", "On All Desktops #eff3", "Keep Below Windows #eff4",
                                 "Hide from Taskbar #eff5", "---", "閉じる(&C)"};
    // The standard commands as a Japanese desktop names them.
    QTest::newRow("main window's menu")
        << "main" << (QStringList{"元のサイズに戻す(&R)", "最小化(&N)", "最大化(&X)"} + desktop + appended);
    QTest::newRow("tray icon's menu")
        << "app" << (QStringList{"元のサイズに戻す(&R)", "最小化(&N)"} + desktop + appended);
}

void TestWindowMenus::itemsInOrder()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, expected);
    Face f;
    QMenu *m = pick(f, menu);
    QCOMPARE(describe(m), expected);
    // New menus start with each of these items enabled and unmarked, before the window has ever
    // been shown. The mark is read both from the action and from isChecked, which must agree.
    for (unsigned id : {unsigned(CmdFontColorStyle), unsigned(CmdMessageBeep), unsigned(CmdShowToday),
                        unsigned(CmdNationalHoliday), unsigned(CmdOnAllDesktops), unsigned(CmdKeepBelow),
                        unsigned(CmdHideTaskbar), unsigned(CmdAbout)}) {
        QVERIFY(MenuItem(m, id)->isEnabled());
        QVERIFY(!MenuItem(m, id)->isChecked());
        QVERIFY(!f.menus->isChecked(id));
    }
}

void TestWindowMenus::choosingAnItemEmitsItsIdOnce_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<uint>("id");
    QTest::addColumn<bool>("marked"); // the marks of both toggles before the choice
    for (const char *menu : {"main", "app"}) {
        for (unsigned id : {unsigned(CmdFontColorStyle), unsigned(CmdMessageBeep), unsigned(CmdShowToday),
                            unsigned(CmdNationalHoliday), unsigned(CmdOnAllDesktops), unsigned(CmdKeepBelow),
                            unsigned(CmdHideTaskbar), unsigned(CmdAbout)}) {
            // Two menus, eight ids and two mark states give 32 rows, with names such as "main
            // #eff1 marked".
            for (bool marked : {false, true}) {
                const QByteArray name = QByteArray(menu) + " #" + QByteArray::number(id, 16)
                    + (marked ? " marked" : " unmarked");
                QTest::newRow(name.constData()) << QString::fromLatin1(menu) << uint(id) << marked;
            }
        }
    }
}

void TestWindowMenus::choosingAnItemEmitsItsIdOnce()
{
    QFETCH(QString, menu);
    QFETCH(uint, id);
    QFETCH(bool, marked);
    Face f;
    QVERIFY(f.show());
    f.menus->CheckMenuItem(CmdMessageBeep, marked);
    f.menus->CheckMenuItem(CmdShowToday, marked);
    // Created after the marks are set, so it counts only what the choice itself emits.
    QSignalSpy spy(f.menus.get(), &WindowMenus::command);

    choose(pick(f, menu), MenuItem(pick(f, menu), id));

    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toUInt(), id);
    // Nobody called CheckMenuItem, so no mark moved in either menu.
    for (unsigned toggle : {unsigned(CmdMessageBeep), unsigned(CmdShowToday)}) {
        QCOMPARE(f.menus->isChecked(toggle), marked);
        QCOMPARE(MenuItem(f.menus->mainMenu(), toggle)->isChecked(), marked);
        QCOMPARE(MenuItem(f.menus->appMenu(), toggle)->isChecked(), marked);
    }
    // A command from these items leaves the window open, unlike the standard close command.
    QVERIFY(f.window.isVisible());
}

void TestWindowMenus::checkMenuItemMarksBothMenus_data()
{
    QTest::addColumn<uint>("id");
    QTest::addColumn<uint>("other");
    QTest::newRow("Message Beep") << uint(CmdMessageBeep) << uint(CmdShowToday);
    QTest::newRow("Show Today") << uint(CmdShowToday) << uint(CmdMessageBeep);
    QTest::newRow("National Holidays") << uint(CmdNationalHoliday) << uint(CmdShowToday);
    QTest::newRow("On All Desktops") << uint(CmdOnAllDesktops) << uint(CmdKeepBelow);
    QTest::newRow("Hide from Taskbar") << uint(CmdHideTaskbar) << uint(CmdOnAllDesktops);
    QTest::newRow("六曜") << uint(CmdRokuyo) << uint(CmdKyureki);
    QTest::newRow("旧暦") << uint(CmdKyureki) << uint(CmdWareki);
    QTest::newRow("和暦") << uint(CmdWareki) << uint(CmdRokuyo);
    QTest::newRow("週の始まりを月曜日に") << uint(CmdWeekStartMonday) << uint(CmdWareki);
}

void TestWindowMenus::checkMenuItemMarksBothMenus()
{
    QFETCH(uint, id);
    QFETCH(uint, other);
    Face f;
    for (bool on : {true, true, false, true, false, false}) {
        f.menus->CheckMenuItem(id, on);
        QCOMPARE(f.menus->isChecked(id), on);
        QCOMPARE(MenuItem(f.menus->mainMenu(), id)->isChecked(), on);
        QCOMPARE(MenuItem(f.menus->appMenu(), id)->isChecked(), on);
        QVERIFY(!f.menus->isChecked(other));
        QVERIFY(!MenuItem(f.menus->mainMenu(), other)->isChecked());
        QVERIFY(!MenuItem(f.menus->appMenu(), other)->isChecked());
    }
    // An id that is not one of the items changes nothing.
    f.menus->CheckMenuItem(0xF020, true);
    QVERIFY(!f.menus->isChecked(0xF020));
    QCOMPARE(describe(f.menus->mainMenu()).size(), 29);
}

void TestWindowMenus::ownerToggleAgreesInBothMenus_data()
{
    QTest::addColumn<uint>("id");
    QTest::newRow("Message Beep") << uint(CmdMessageBeep);
    QTest::newRow("Show Today") << uint(CmdShowToday);
    QTest::newRow("Keep Below Windows") << uint(CmdKeepBelow);
}

// The owner flips its state on the command and sets the mark back through
// CheckMenuItem; a menu that also flipped the mark itself would cancel it.
void TestWindowMenus::ownerToggleAgreesInBothMenus()
{
    QFETCH(uint, id);
    Face f;
    QVERIFY(f.show());
    bool state = false;
    // The menus object is also the context of the connection, so the lambda is disconnected when
    // the menus go. Other ids are ignored, so only the item under test can change state.
    connect(f.menus.get(), &WindowMenus::command, f.menus.get(), [&](unsigned got) {
        if (got == id) {
            state = !state;
            f.menus->CheckMenuItem(id, state);
        }
    });
    // The order both switches menus and repeats the same one, so each menu must pick up a mark
    // last changed through the other. The state goes on, off, on, off, on.
    const char *order[] = {"app", "main", "main", "app", "app"};
    for (const char *menu : order) {
        const bool before = state;
        choose(pick(f, QString::fromLatin1(menu)), MenuItem(pick(f, QString::fromLatin1(menu)), id));
        // Also catches a command sent twice, since two flips would bring the state back to its old
        // value.
        QCOMPARE(state, !before);
        QCOMPARE(MenuItem(f.menus->mainMenu(), id)->isChecked(), state);
        QCOMPARE(MenuItem(f.menus->appMenu(), id)->isChecked(), state);
    }
}

void TestWindowMenus::standardCommandsActOnTheWindow_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<int>("before"); // Qt::WindowStates of the window
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("visible");
    const int normal = Qt::WindowNoState, min = Qt::WindowMinimized, max = Qt::WindowMaximized;
    // A minimized window still counts as visible in Qt; only close hides it. That is why the
    // minimize rows expect true in the last column.
    QTest::newRow("main: minimize") << "main" << normal << "minimize" << min << true;
    QTest::newRow("main: maximize") << "main" << normal << "maximize" << max << true;
    QTest::newRow("main: restore from maximized") << "main" << max << "restore" << normal << true;
    // Minimizing adds its bit and keeps the maximized one.
    QTest::newRow("main: minimize from maximized") << "main" << max << "minimize" << (min | max) << true;
    QTest::newRow("main: close") << "main" << normal << "close" << normal << false;
    QTest::newRow("tray: minimize") << "app" << normal << "minimize" << min << true;
    QTest::newRow("tray: restore from minimized") << "app" << min << "restore" << normal << true;
    QTest::newRow("tray: restore from maximized") << "app" << max << "restore" << normal << true;
    // Restore clears both bits at once and does not stop at maximized.
    QTest::newRow("tray: restore from minimized-maximized") << "app" << (min | max) << "restore" << normal << true;
    // Closing hides the window but leaves its state alone, so it stays marked as minimized.
    QTest::newRow("tray: close while minimized") << "app" << min << "close" << min << false;
}

void TestWindowMenus::standardCommandsActOnTheWindow()
{
    QFETCH(QString, menu);
    QFETCH(int, before);
    QFETCH(QString, command);
    QFETCH(int, after);
    QFETCH(bool, visible);
    Face f;
    QVERIFY(f.show());
    f.window.setWindowState(Qt::WindowStates(before));
    // The active bit comes and goes with focus, so it is masked out: an active maximized window
    // reads 8 + 2 = 10 and compares as 2. The retry allows for a window system that reports the
    // state late.
    QTRY_COMPARE(int(f.window.windowState() & ~Qt::WindowActive), before);
    QSignalSpy spy(f.menus.get(), &WindowMenus::command);
    QMenu *m = pick(f, menu);
    m->popup(QPoint(150, 150)); // updates which commands are enabled
    QAction *a = named(m, command);
    QVERIFY(a);
    // Checked before the click because a disabled item would not act, and the failure would then
    // show up only as a timeout.
    QVERIFY(a->isEnabled());

    choose(m, a);

    QTRY_COMPARE(int(f.window.windowState() & ~Qt::WindowActive), after);
    QCOMPARE(f.window.isVisible(), visible);
    // The menus carry out standard commands on the window themselves; the owner hears nothing
    // through the command signal.
    QCOMPARE(spy.count(), 0);
}

void TestWindowMenus::standardItemsFollowTheWindowState_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("enabled"); // restore, minimize, maximize as 0/1; '-' where absent
    // "011" reads: restore disabled, minimize and maximize enabled.
    QTest::newRow("main, normal") << "main" << int(Qt::WindowNoState) << "011";
    QTest::newRow("main, maximized") << "main" << int(Qt::WindowMaximized) << "110";
    QTest::newRow("main, minimized") << "main" << int(Qt::WindowMinimized) << "101";
    // Minimized outweighs maximized: maximize is offered even though its bit is set, and minimize
    // is not.
    QTest::newRow("main, minimized-maximized") << "main" << int(Qt::WindowMinimized | Qt::WindowMaximized) << "101";
    // The dash stands for maximize, which this menu does not have.
    QTest::newRow("tray, normal") << "app" << int(Qt::WindowNoState) << "01-";
    QTest::newRow("tray, maximized") << "app" << int(Qt::WindowMaximized) << "11-";
    QTest::newRow("tray, minimized") << "app" << int(Qt::WindowMinimized) << "10-";
}

void TestWindowMenus::standardItemsFollowTheWindowState()
{
    QFETCH(QString, menu);
    QFETCH(int, state);
    QFETCH(QString, enabled);
    Face f;
    QVERIFY(f.show());
    f.window.setWindowState(Qt::WindowStates(state));
    QMenu *m = pick(f, menu);
    // The menu is opened only after the state is set, because opening is what brings the enabled
    // items up to date.
    m->popup(QPoint(150, 150));
    QString got;
    for (const char *name : {"restore", "minimize", "maximize"}) {
        const QAction *a = named(m, QString::fromLatin1(name));
        got += !a ? QChar('-') : a->isEnabled() ? QChar('1') : QChar('0');
    }
    QCOMPARE(got, enabled);
    // Close must be available in every state, so it has no digit in the string.
    QVERIFY(named(m, QStringLiteral("close"))->isEnabled());
    m->close();
}

void TestWindowMenus::rightClickOpensMainMenu_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("the window itself") << "window";
    QTest::newRow("a label") << "label";
    QTest::newRow("a button") << "button";
    QTest::newRow("a frame") << "frame";
    QTest::newRow("a label inside a frame") << "inner";
    QTest::newRow("a label made after the menus") << "late";
}

void TestWindowMenus::rightClickOpensMainMenu()
{
    QFETCH(QString, target);
    Face f;
    // The casts give the branches one common type. "late" falls through to the window here and is
    // replaced below.
    QWidget *w = target == "label" ? static_cast<QWidget *>(f.label)
        : target == "button"       ? static_cast<QWidget *>(f.button)
        : target == "frame"        ? static_cast<QWidget *>(f.frame)
        : target == "inner"        ? static_cast<QWidget *>(f.inner)
                                   : &f.window;
    if (target == "late") {
        // The day cells are made after the menus; they open it all the same.
        auto *cell = new QLabel(QStringLiteral("16"), f.frame);
        // Placed at x 60 to stay clear of inner, which starts at x 8 in the same frame. It is made
        // before the window is shown, so it appears along with its parent.
        cell->setGeometry(60, 8, 30, 20);
        w = cell;
    }
    QVERIFY(f.show());
    QSignalSpy shown(f.menus->mainMenu(), &QMenu::aboutToShow);
    // (3, 3) lies in the layout's margin, where no child covers the window.
    const QPoint local = target == "window" ? QPoint(3, 3) : w->rect().center();
    const QPoint inWindow = w->mapTo(&f.window, local);
    // Makes sure the click will land on the intended widget. childAt gives null over bare window
    // area, so null is read as the window itself.
    QCOMPARE(f.window.childAt(inWindow) ? f.window.childAt(inWindow) : &f.window, w);

    // Through the window, as the window system delivers a click.
    QTest::mouseClick(f.window.windowHandle(), Qt::RightButton, {}, inWindow);

    QTRY_VERIFY(f.menus->mainMenu()->isVisible());
    // One click must open the menu once, even though a label passes an unhandled event on to its
    // parents.
    QCOMPARE(shown.count(), 1);
    // The menu's top left corner sits exactly at the click.
    QCOMPARE(f.menus->mainMenu()->pos(), w->mapToGlobal(local));
    QVERIFY(!f.menus->appMenu()->isVisible());
    f.menus->mainMenu()->close();
}

void TestWindowMenus::keyboardOpensMainMenu_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("opens");
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << true;
    QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier) << true;
    // The last three rows show that Shift and F10 are needed together, with neither another
    // modifier nor another key in their place.
    QTest::newRow("F10 alone") << int(Qt::Key_F10) << int(Qt::NoModifier) << false;
    QTest::newRow("Ctrl+F10") << int(Qt::Key_F10) << int(Qt::ControlModifier) << false;
    QTest::newRow("Shift+F9") << int(Qt::Key_F9) << int(Qt::ShiftModifier) << false;
}

void TestWindowMenus::keyboardOpensMainMenu()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, opens);
    Face f;
    QVERIFY(f.show());
    f.button->setFocus();
    QSignalSpy shown(f.menus->mainMenu(), &QMenu::aboutToShow);

    QTest::keyClick(f.window.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    if (opens) {
        QTRY_VERIFY(f.menus->mainMenu()->isVisible());
        QCOMPARE(shown.count(), 1);
        // At the focused control, where the keyboard is.
        QCOMPARE(f.menus->mainMenu()->pos(), f.button->mapToGlobal(f.button->rect().center()));
        f.menus->mainMenu()->close();
    } else {
        QCoreApplication::processEvents(); // a menu the key opened later would be up now
        QCOMPARE(shown.count(), 0);
        QVERIFY(!f.menus->mainMenu()->isVisible());
    }
}

// On X11 the menu key arrives twice: as a keyboard context-menu request and
// then as the key press itself.
void TestWindowMenus::keyboardRequestAndMenuKeyOpenOnce()
{
    Face f;
    QVERIFY(f.show());
    f.label->setFocus();
    QSignalSpy shown(f.menus->mainMenu(), &QMenu::aboutToShow);
    const QPoint at = f.label->rect().center();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, f.label->mapToGlobal(at));
    QApplication::sendEvent(f.label, &request);
    // An accepted request stops here and is not offered to the parent widgets as well.
    QVERIFY(request.isAccepted());
    QTRY_VERIFY(f.menus->mainMenu()->isVisible());
    const QPoint pos = f.menus->mainMenu()->pos();

    // The menu is already open when this key arrives. It must neither close it, move it nor open
    // it again, hence the saved position and the count of one.
    QTest::keyClick(f.window.windowHandle(), Qt::Key_Menu);

    QVERIFY(f.menus->mainMenu()->isVisible());
    QCOMPARE(f.menus->mainMenu()->pos(), pos);
    QCOMPARE(shown.count(), 1);
    f.menus->mainMenu()->close();
}

void TestWindowMenus::otherWindowsKeepTheirOwnClicks()
{
    Face f;
    QVERIFY(f.show());
    QSignalSpy shown(f.menus->mainMenu(), &QMenu::aboutToShow);

    // A dialog of the main window is a window of its own.
    QDialog dialog(&f.window);
    auto *dlgLabel = new QLabel(QStringLiteral("記録"), &dialog);
    dlgLabel->setGeometry(10, 10, 80, 20);
    dialog.setGeometry(450, 100, 120, 60);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.windowHandle(), Qt::RightButton, {}, QPoint(20, 15));
    dlgLabel->setFocus();
    QTest::keyClick(dialog.windowHandle(), Qt::Key_F10, Qt::ShiftModifier);

    QWidget stranger;
    stranger.setGeometry(450, 300, 100, 60);
    stranger.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stranger));
    QTest::mouseClick(stranger.windowHandle(), Qt::RightButton, {}, QPoint(20, 20));

    QCoreApplication::processEvents(); // a menu a click opened later would be up now
    QCOMPARE(shown.count(), 0);
    QVERIFY(!f.menus->mainMenu()->isVisible());
    // A left click on the face opens nothing either.
    QTest::mouseClick(f.window.windowHandle(), Qt::LeftButton, {}, f.label->geometry().center());
    QCoreApplication::processEvents();
    QCOMPARE(shown.count(), 0);
}

void TestWindowMenus::noTrayLeavesMenusWorking()
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        QSKIP("this desktop has a tray");
    Face f;
    QVERIFY(f.show());
    // Without a tray there is no icon object, so code that uses trayIcon() must allow for null.
    // setTitle and CheckMenuItem must still work.
    QVERIFY(!f.menus->trayIcon());
    f.menus->setTitle(QStringLiteral("[05月15日]Ondrel"));
    f.menus->CheckMenuItem(CmdShowToday, true);
    QVERIFY(MenuItem(f.menus->appMenu(), CmdShowToday)->isChecked());
    QSignalSpy spy(f.menus.get(), &WindowMenus::command);
    choose(f.menus->appMenu(), MenuItem(f.menus->appMenu(), CmdAbout));
    QCOMPARE(spy.count(), 1);
    QTest::mouseClick(f.window.windowHandle(), Qt::RightButton, {}, f.label->geometry().center());
    QTRY_VERIFY(f.menus->mainMenu()->isVisible());
    f.menus->mainMenu()->close();
}

void TestWindowMenus::lifetime()
{
    {
        // Menus dropped before their window: the window's clicks are its own again.
        Face f;
        QVERIFY(f.show());
        // QPointer turns null when its object is destroyed, so it shows that the menu went
        // together with its WindowMenus.
        QPointer<QMenu> menu = f.menus->mainMenu();
        f.menus.reset();
        QVERIFY(menu.isNull());
        QTest::mouseClick(f.window.windowHandle(), Qt::RightButton, {}, f.label->geometry().center());
        QTest::keyClick(f.window.windowHandle(), Qt::Key_Menu);
        // Looks for any popup at all, because the main window's menu no longer exists to be asked.
        QVERIFY(!QApplication::activePopupWidget());
    }
    {
        // A window that goes first takes its menus along.
        auto *window = new QWidget;
        // A plain new, with no owning pointer: the window passed in is the owner and deletes the
        // object.
        QPointer<WindowMenus> menus = new WindowMenus(window);
        QPointer<QMenu> menu = menus->mainMenu();
        delete window;
        QVERIFY(menus.isNull());
        QVERIFY(menu.isNull());
    }
}

// Runs the live tray checks in a child process on a private X server, so a
// real XEmbed tray takes the icon.
void TestWindowMenus::liveTray()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xvfb.isEmpty() || trayer.isEmpty() || xdotool.isEmpty())
        QSKIP("needs Xvfb, trayer and xdotool");

    ondrel::test::PrivateX server(QStringLiteral("800x600x24"));
    const QString display = server.display();
    QVERIFY(!display.isEmpty());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")); // the XEmbed tray, not a session's
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess tray;
    tray.setProcessEnvironment(env);
    tray.start(trayer, {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                        QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                        QStringLiteral("--width"), QStringLiteral("120"), QStringLiteral("--height"),
                        QStringLiteral("28")});
    QVERIFY(tray.waitForStarted());
    // With a window manager, minimizing really unmaps the window.
    QProcess wm;
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (!openbox.isEmpty()) {
        wm.setProcessEnvironment(env);
        wm.start(openbox, {});
        QVERIFY(wm.waitForStarted());
        // A window mapped while the manager still starts may be taken over
        // halfway: wait until it has claimed the screen.
        const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
        if (!xprop.isEmpty()) {
            auto managed = [&] {
                QProcess p;
                p.setProcessEnvironment(env);
                p.start(xprop, {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
                return p.waitForFinished(5000) && p.readAllStandardOutput().contains("window id");
            };
            QTRY_VERIFY_WITH_TIMEOUT(managed(), kLiveWaitMs);
        }
        env.insert(QString::fromLatin1(kLiveWmEnv), QStringLiteral("1"));
    }

    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(kLiveTrayEnv), QStringLiteral("1"));
    QByteArray output;
    const bool passed = ondrel::test::RunSelfOn(env, output);
    const bool trayRan = tray.state() == QProcess::Running; // the tray went on to the end

    for (QProcess *p : {&wm, &tray}) {
        if (p->state() != QProcess::NotRunning) {
            p->terminate();
            p->waitForFinished(3000);
        }
    }

    if (!passed) {
        const QString trayLog = QString::fromLocal8Bit(tray.readAllStandardError() + tray.readAllStandardOutput());
        QFAIL(qPrintable(QStringLiteral("live tray checks failed:\n") + QString::fromLocal8Bit(output)
                         + (trayRan ? QString() : QStringLiteral("\ntrayer ended early: ") + trayLog)));
    }
}

// In the child: a real tray under xcb. One face for all checks, so the tray
// never rearranges its slots under the pointer.
class TestLiveTray : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase once before the other slots and cleanupTestCase once after them,
    // so both checks work on the same face and the same icon.
    void initTestCase();
    void iconShowsAndFollowsTitleAndIcon();
    void menuAndActivationWork();
    void cleanupTestCase();

private:
    // Sends input from outside the process, as a user's mouse would. The wait blocks this
    // program's event loop, so the effect of a click appears only when the caller's next QTRY
    // check lets events through.
    static void xdotool(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral("xdotool"), args);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
    }
    // Clicks the middle of the icon once the tray has settled its place.
    static void clickIcon(QSystemTrayIcon *icon, int button)
    {
        // Holds the geometry from the previous poll. exchange stores the new value and returns the
        // old one, so the test passes only when two polls in a row agree. The first poll compares
        // against an empty rectangle and therefore always fails.
        QRect last;
        QTRY_VERIFY_WITH_TIMEOUT(!icon->geometry().isEmpty() && std::exchange(last, icon->geometry()) == last,
                                 10000);
        const QPoint at = last.center();
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                 QStringLiteral("click"), QString::number(button)});
    }

    // Held by pointer so that it can be made after the tray is up and dropped before the
    // application ends.
    std::unique_ptr<Face> m_face;
};

void TestLiveTray::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // The tray started before this process, but on a loaded machine that
    // runs many displays at once it may still be claiming its selection.
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), kLiveWaitMs);
    m_face = std::make_unique<Face>();
    QVERIFY(m_face->show(kLiveWaitMs));
}

void TestLiveTray::cleanupTestCase()
{
    m_face.reset();
}

void TestLiveTray::iconShowsAndFollowsTitleAndIcon()
{
    Face &f = *m_face;
    QSystemTrayIcon *icon = f.menus->trayIcon();
    QVERIFY(icon);
    QVERIFY(icon->isVisible());
    QCOMPARE(icon->contextMenu(), f.menus->appMenu());
    // Embedded: the tray gave the icon a place on the screen.
    QTRY_VERIFY_WITH_TIMEOUT(!icon->geometry().isEmpty(), kLiveWaitMs);
    // Neither the window nor the application has an icon, yet the slot is not blank.
    QVERIFY(QApplication::windowIcon().isNull());
    QVERIFY(!icon->icon().isNull());
    QVERIFY(!icon->icon().pixmap(16, 16).toImage().isNull());

    for (const QString &title : {QStringLiteral("Ondrel"), QStringLiteral("[05月15日]Ondrel"),
                                 QStringLiteral("[12月31日]Ondrel")}) {
        f.menus->setTitle(title);
        QCOMPARE(icon->toolTip(), title);
    }

    QPixmap blue(16, 16);
    blue.fill(Qt::blue);
    f.window.setWindowIcon(QIcon(blue));
    const auto shown = [icon] {
        return icon->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_RGB32).pixel(8, 8);
    };
    QTRY_COMPARE(shown(), qRgb(0, 0, 255));
}

void TestLiveTray::menuAndActivationWork()
{
    Face &f = *m_face;
    QSystemTrayIcon *icon = f.menus->trayIcon();
    QVERIFY(icon);
    QSignalSpy spy(f.menus.get(), &WindowMenus::command);

    // X button 3 is the right button, which opens the menu; button 1, used further down, is the
    // left one and activates the icon.
    clickIcon(icon, 3);
    QTRY_VERIFY(f.menus->appMenu()->isVisible());
    choose(f.menus->appMenu(), MenuItem(f.menus->appMenu(), CmdMessageBeep));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toUInt(), uint(CmdMessageBeep));
    // Nobody answered the command with CheckMenuItem, so the toggle stays unmarked here too.
    QVERIFY(!MenuItem(f.menus->appMenu(), CmdMessageBeep)->isChecked());

    // Like a taskbar button: a click on the icon brings the minimized window back.
    const bool wm = qEnvironmentVariableIsSet(kLiveWmEnv);
    f.window.showMinimized();
    QTRY_VERIFY(f.window.windowState() & Qt::WindowMinimized);
    // Waiting for the unmapping makes sure the click below restores a window that is really gone
    // from the screen.
    if (wm)
        QTRY_VERIFY(!f.window.windowHandle()->isExposed());
    clickIcon(icon, 1);
    QTRY_VERIFY(!(f.window.windowState() & Qt::WindowMinimized));
    QVERIFY(f.window.isVisible());
    if (wm)
        QTRY_VERIFY(f.window.windowHandle()->isExposed());
    // Still the one command from the menu: activating the icon restores the window without sending
    // any.
    QCOMPARE(spy.count(), 1);
}

int main(int argc, char **argv)
{
    // Made before the choice of tests because both sets need it. It takes the platform from the
    // environment, which is how the child comes to run on xcb.
    QApplication app(argc, argv);
    // This branch returns without running TestWindowMenus, so the child never reaches liveTray and
    // cannot start another child.
    if (qEnvironmentVariableIsSet(kLiveTrayEnv)) {
        TestLiveTray live;
        return QTest::qExec(&live, argc, argv);
    }
    TestWindowMenus tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_windowmenus.moc"
