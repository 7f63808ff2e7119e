// SPDX-License-Identifier: MIT
// The window menu's commands, the toggles, minimize tracking and the
// minimized start.

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QtTest>

#include "dialogs/about.h"
#include "dialogs/fontopt.h"
#include "dialogs/schedule.h"
#include "formfixture.h"
#include "mainwin/dayface.h"
#include "mainwin/windowmenus.h"
#include "menuitem.h"
#include "platform/color.h"

using namespace ondrel;
using ondrel::test::FormFixture;
using ondrel::test::MenuItem;
using ondrel::test::StartedProfile;

namespace {

std::string Stored(core::ProfileStore &store, const char *key)
{
    return store.getString(core::key::kOptSection, key, "<none>");
}

// Closes the first modal dialog that opens, from inside its loop.
void RejectModal(bool *seen = nullptr)
{
    // Call this before the command that opens the dialog. A modal dialog holds the caller in its
    // own event loop, and a timer set up beforehand still fires inside that loop.
    auto *timer = new QTimer(qApp);
    timer->setInterval(20);
    // The flag behind seen is written from a later tick, so it must still exist when the dialog
    // opens.
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, seen] {
        if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            // The timer stops before the dialog is rejected, so one call closes one dialog. It is
            // deleted later because this code runs inside the timer's own signal.
            timer->stop();
            timer->deleteLater();
            if (seen)
                *seen = true;
            modal->reject();
        }
    });
    timer->start();
}

// Records, for each time the main window is shown, whether it was minimized then.
class ShowRecorder : public QObject {
public:
    // The filter sits on the whole application because the form is made and shown inside the
    // fixture's create(), before a test has a pointer to it. A recorder must therefore exist
    // before create() is called.
    ShowRecorder() { qApp->installEventFilter(this); }
    ~ShowRecorder() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("CalendarForm"))
            minimizedAtShow << static_cast<QWidget *>(watched)->isMinimized();
        // Returning false lets the event go on to its receiver, so recording changes nothing.
        return false;
    }
    QList<bool> minimizedAtShow;
};

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot with the same name plus
// _data supplies rows. Every test builds its own fixture, so a toggle or a stored key does not
// carry over to the next one.
class TestCommands : public QObject {
    Q_OBJECT
private slots:
    void togglesFlipBothMenusAndWriteAtOnce_data();
    void togglesFlipBothMenusAndWriteAtOnce();
    void storedToggleChecksAndWritesNothing_data();
    void storedToggleChecksAndWritesNothing();
    void otherCommandsPassUntouched();
    void fontOptionsRefreshEvenWhenCancelled();
    void aboutOpensModally();
    void dialogsAreMadeOnFirstUseAndKept();
    void closeStoresMinimized_data();
    void closeStoresMinimized();
    void commitDataWritesAsTheCloseWithoutClosing();
    void minimizedStartLaysOutAtFirstRestoreOnly();
    void shownStartIsNotMinimized();
};

void TestCommands::togglesFlipBothMenusAndWriteAtOnce_data()
{
    // The column type must match the type named in QFETCH exactly, hence the casts of the command
    // ids to uint in the rows.
    QTest::addColumn<uint>("id");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("fromTray"); // the application's menu, else the window's
    QTest::newRow("Message Beep from the window menu") << uint(CmdMessageBeep) << "MessageBeep" << false;
    QTest::newRow("Message Beep from the tray menu") << uint(CmdMessageBeep) << "MessageBeep" << true;
    QTest::newRow("Show Today from the window menu") << uint(CmdShowToday) << "ShowToday" << false;
    QTest::newRow("Show Today from the tray menu") << uint(CmdShowToday) << "ShowToday" << true;
    QTest::newRow("On All Desktops from the window menu") << uint(CmdOnAllDesktops) << "OnAllDesktops" << false;
    QTest::newRow("Keep Below Windows from the tray menu") << uint(CmdKeepBelow) << "KeepBelow" << true;
    QTest::newRow("Hide from Taskbar from the window menu") << uint(CmdHideTaskbar) << "HideTaskbar" << false;
}

void TestCommands::togglesFlipBothMenusAndWriteAtOnce()
{
    QFETCH(uint, id);
    QFETCH(QString, key);
    QFETCH(bool, fromTray);
    FormFixture f;
    TCalendarForm &form = f.create();
    WindowMenus *menus = form.menus();
    QMenu *chosen = fromTray ? menus->appMenu() : menus->mainMenu();
    QMenu *other = fromTray ? menus->mainMenu() : menus->appMenu();
    const std::string k = key.toStdString();
    // The option starts unset, which counts as off, so three flips give 1, 0, 1. The odd number
    // leaves the toggle on for the stacking check at the end.
    for (const char *expected : {"1", "0", "1"}) {
        MenuItem(chosen, id)->trigger();
        const bool on = std::string(expected) == "1";
        // The store is read straight after the trigger with no event loop between them, so a write
        // put off until later would fail here.
        QCOMPARE(Stored(f.store, k.c_str()), std::string(expected));
        QCOMPARE(menus->isChecked(id), on);
        QCOMPARE(MenuItem(chosen, id)->isChecked(), on);
        // The menu that was not used must show the same check mark, since both stand for one
        // option.
        QCOMPARE(MenuItem(other, id)->isChecked(), on);
    }
    // The other toggles were not touched.
    for (const char *otherKey : {"MessageBeep", "ShowToday", "OnAllDesktops", "KeepBelow", "HideTaskbar"})
        if (k != otherKey)
            QCOMPARE(Stored(f.store, otherKey), std::string("<none>"));
    // The stacking toggle reaches the window's flags, on and off.
    if (id == CmdKeepBelow) {
        // The third flip left the option on, so the flag is set here; the fourth flip, below,
        // clears it.
        QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnBottomHint));
        MenuItem(chosen, id)->trigger();
        QVERIFY(!form.windowFlags().testFlag(Qt::WindowStaysOnBottomHint));
    }
}

void TestCommands::storedToggleChecksAndWritesNothing_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("on");
    QTest::newRow("1") << QByteArray("1") << true;
    // A value other than 0 is read as on and held as 1: with "5" or "-1" stored, the form's field
    // is 1.
    QTest::newRow("5 counts as on") << QByteArray("5") << true;
    QTest::newRow("-1 counts as on") << QByteArray("-1") << true;
    QTest::newRow("0") << QByteArray("0") << false;
}

void TestCommands::storedToggleChecksAndWritesNothing()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, on);
    // Builds one line for each toggle, such as "MessageBeep=5", so a single row tests all five at
    // once.
    std::string options;
    for (const char *key : {"MessageBeep", "ShowToday", "OnAllDesktops", "KeepBelow", "HideTaskbar"})
        options += std::string(key) + "=" + stored.toStdString() + "\r\n";
    FormFixture f({2024, 5, 15, 10, 0, 0}, StartedProfile({}, options));
    TCalendarForm &form = f.create();
    // Reading "5" as 1 must not write the tidied value back; the file keeps what it held until a
    // toggle is flipped.
    QCOMPARE(f.store.writes(), 0);
    QCOMPARE(form.MessageBeepOn, on ? 1 : 0);
    QCOMPARE(form.ShowTodayOn, on ? 1 : 0);
    QCOMPARE(form.OnAllDesktopsOn, on ? 1 : 0);
    QCOMPARE(form.KeepBelowOn, on ? 1 : 0);
    QCOMPARE(form.HideTaskbarOn, on ? 1 : 0);
    // The stored option must reach the window's flags during start-up, without a menu command.
    QCOMPARE(form.windowFlags().testFlag(Qt::WindowStaysOnBottomHint), on);
    for (unsigned id : {unsigned(CmdMessageBeep), unsigned(CmdShowToday), unsigned(CmdOnAllDesktops),
                        unsigned(CmdKeepBelow), unsigned(CmdHideTaskbar)}) {
        QCOMPARE(MenuItem(form.menus()->mainMenu(), id)->isChecked(), on);
        QCOMPARE(MenuItem(form.menus()->appMenu(), id)->isChecked(), on);
    }
    // The first flip of a value other than 0 writes "0".
    form.AppMessageHook(CmdMessageBeep);
    // With "5" stored the option is on, so the flip writes "0"; with "0" stored it writes "1".
    QCOMPARE(Stored(f.store, "MessageBeep"), std::string(on ? "0" : "1"));
}

void TestCommands::otherCommandsPassUntouched()
{
    FormFixture f;
    TCalendarForm &form = f.create();
    // The whole profile text is kept, so a write under any key would show in the comparison, not
    // just one to a toggle.
    const std::string before = f.store.text();
    for (unsigned id : {0xF020u, 0xF060u, 0xF120u, 0xEFF7u, 0xEFF0u | 0x10000u, 0u})
        form.AppMessageHook(id);
    QCOMPARE(f.store.text(), before);
    QCOMPARE(form.MessageBeepOn, 0);
    QCOMPARE(form.ShowTodayOn, 0);
    QVERIFY(!form.isMinimized());
}

// Cancel changes no option, but the page is refreshed with what the options
// hold: here a colour set behind the dialog's back.
void TestCommands::fontOptionsRefreshEvenWhenCancelled()
{
    FormFixture f;
    TCalendarForm &form = f.create();
    TFontOptionForm options;
    // The form is given the test's own options dialog, the one its menu command will then open.
    form.setDialogs(nullptr, &options, nullptr);
    form.fontOptions().fontColor1 = 0x123456;
    // Makes sure the label does not have the new colour yet; otherwise the comparison after the
    // dialog would prove nothing.
    QVERIFY(form.labelColor(8) != 0x123456u);
    bool seen = false;
    RejectModal(&seen);
    MenuItem(form.menus()->mainMenu(), CmdFontColorStyle)->trigger();
    QVERIFY(seen);
    // Both the colour the form reports and the palette of the real label are checked, so a refresh
    // that stopped halfway would fail.
    QCOMPARE(form.labelColor(8), core::Color(0x123456));
    QCOMPARE(f.label(QStringLiteral("datep"))->palette().color(QPalette::WindowText),
             platform::ToQColor(0x123456));
    QCOMPARE(f.store.writes(), 0); // options reach the file at close only
}

void TestCommands::aboutOpensModally()
{
    FormFixture f;
    TCalendarForm &form = f.create();
    TAboutForm about;
    form.setDialogs(&about, nullptr, nullptr);
    bool seen = false;
    RejectModal(&seen);
    MenuItem(form.menus()->appMenu(), CmdAbout)->trigger();
    // The flag is set only when a modal dialog was active, so this fails if the command opened
    // nothing or opened a window that is not modal.
    QVERIFY(seen);
    QVERIFY(!about.isVisible());
}

// The start-up makes no dialog; each is made when first opened, and the
// second opening finds the same one.
void TestCommands::dialogsAreMadeOnFirstUseAndKept()
{
    // The argument is a null pointer that only carries the type to look for. Hidden top-level
    // widgets are listed too, so a dialog is still found after it has been closed.
    auto dialogs = [](auto *type) {
        using T = std::remove_pointer_t<decltype(type)>;
        QList<T *> found;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<T *>(w))
                found << d;
        return found;
    };
    FormFixture f;
    TCalendarForm &form = f.create();
    QVERIFY(dialogs(static_cast<TAboutForm *>(nullptr)).isEmpty());
    QVERIFY(dialogs(static_cast<TFontOptionForm *>(nullptr)).isEmpty());
    QVERIFY(dialogs(static_cast<Tscdlopt *>(nullptr)).isEmpty());

    QList<QObject *> first;
    // The first round records the three dialogs and the second must find the same pointers. A
    // RejectModal call comes before each opening because each one closes a single dialog.
    for (int round = 0; round < 2; ++round) {
        RejectModal();
        MenuItem(form.menus()->appMenu(), CmdAbout)->trigger();
        RejectModal();
        MenuItem(form.menus()->appMenu(), CmdFontColorStyle)->trigger();
        RejectModal();
        // The third dialog is opened by a double click on a day, not by a menu command.
        f.doubleClickDay(f.cellOf(3));
        // value(0) gives null for an empty list, so a dialog that was not made fails the check
        // below instead of stopping the program.
        const QList<QObject *> made = {dialogs(static_cast<TAboutForm *>(nullptr)).value(0),
                                       dialogs(static_cast<TFontOptionForm *>(nullptr)).value(0),
                                       dialogs(static_cast<Tscdlopt *>(nullptr)).value(0)};
        QVERIFY(!made.contains(nullptr));
        if (round == 0)
            first = made;
        else
            QCOMPARE(made, first);
    }
    // Comparing first entries would miss an extra dialog further down the list, so the counts are
    // checked as well.
    QCOMPARE(dialogs(static_cast<TAboutForm *>(nullptr)).size(), 1);
    QCOMPARE(dialogs(static_cast<TFontOptionForm *>(nullptr)).size(), 1);
    QCOMPARE(dialogs(static_cast<Tscdlopt *>(nullptr)).size(), 1);
    // They go with the window.
    QPointer<TAboutForm> about = dialogs(static_cast<TAboutForm *>(nullptr)).value(0);
    // A QPointer turns null when its object is destroyed, which shows that the dialog went with
    // the form.
    f.form.reset();
    QVERIFY(about.isNull());
}

void TestCommands::closeStoresMinimized_data()
{
    QTest::addColumn<bool>("minimized");
    QTest::addColumn<std::string>("stored");
    QTest::newRow("closed while minimized") << true << std::string("1");
    // Closing a shown window writes an explicit "0"; the key is not simply left out.
    QTest::newRow("closed while shown") << false << std::string("0");
}

void TestCommands::closeStoresMinimized()
{
    QFETCH(bool, minimized);
    QFETCH(std::string, stored);
    FormFixture f;
    TCalendarForm &form = f.create();
    if (minimized) {
        form.showMinimized();
        // Minimizing takes effect through window events, so the test waits until the form has
        // noted it before closing.
        QTRY_COMPARE(form.IsMinimized, 1);
    }
    form.close();
    // This key lies in the position section, so Stored, which reads the options section, cannot be
    // used.
    QCOMPARE(f.store.getString(core::key::kPosSection, core::key::kMinimized, "<none>"), stored);
}

// The session manager's request before a logout.
void TestCommands::commitDataWritesAsTheCloseWithoutClosing()
{
    FormFixture f;
    TCalendarForm &form = f.create();
    form.show();
    // The wait lets the window system place and frame the window before its outer geometry is
    // compared with the stored one.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.fontOptions().fontColor1 = 0x123456;
    form.CommitData();
    QVERIFY(form.isVisible());
    QCOMPARE(f.store.getString(core::key::kPosSection, core::key::kMinimized, "<none>"), std::string("0"));
    // Colours are stored in decimal: 0x123456 is written as 1193046.
    QCOMPARE(f.store.getString(core::key::kOptSection, core::key::kFontColor1, "<none>"),
             std::to_string(0x123456));
    // The stored size and place are those of the outer frame, not of the client area.
    const QRect outer = form.frameGeometry();
    QCOMPARE(f.store.getString(core::key::kPosSection, core::key::kWinPosW, "<none>"),
             std::to_string(outer.width()));
    QCOMPARE(f.store.getString(core::key::kPosSection, core::key::kWinPosX, "<none>"),
             std::to_string(outer.x()));
}

// A window closed minimized starts minimized and is laid out once more at
// its first restore; later restores lay nothing out.
void TestCommands::minimizedStartLaysOutAtFirstRestoreOnly()
{
    FormFixture f({2024, 5, 15, 10, 0, 0}, StartedProfile("Minimized=1\r\nWinPosX=40\r\nWinPosY=30\r\n"));
    // Must be made before the form, or the first show would be missed.
    ShowRecorder shows;
    TCalendarForm &form = f.create();
    // The list must hold exactly one entry, so a second show during start-up fails as well.
    QCOMPARE(shows.minimizedAtShow, QList<bool>{true}); // never shown as a normal window first
    QVERIFY(form.isMinimized());
    QCOMPARE(form.IsMinimized, 1);
    QCOMPARE(form.RelayoutOnRestore, 1);
    QCOMPARE(form.frameGeometry(), QRect(40, 30, 320, 240)); // waiting at its stored place
    QCOMPARE(f.store.writes(), 0);

    // Cells moved out of place show whether a layout ran since.
    TDayFace *face = form.dayFace();
    // The laid-out place of this cell is kept before it is displaced, so a fresh layout can be
    // recognized by its return to the same rectangle.
    const QRect laidOut = face->frameRect(41);
    const core::PageLayout displaced = core::PlaceControls(30, 30);
    face->setCellLayout(displaced);
    QVERIFY(face->frameRect(41) != laidOut);
    form.showNormal();
    QTRY_COMPARE(form.IsMinimized, 0);
    QCOMPARE(face->frameRect(41), laidOut);
    // The first restore uses up the request, so the restore below has none left to act on.
    QCOMPARE(form.RelayoutOnRestore, 0);

    form.showMinimized();
    QTRY_COMPARE(form.IsMinimized, 1);
    face->setCellLayout(displaced);
    const QRect moved = face->frameRect(41);
    form.showNormal();
    QTRY_COMPARE(form.IsMinimized, 0);
    // Any layout still waiting in the event queue gets its chance to run, so finding the cell
    // unmoved means that none was asked for.
    QCoreApplication::processEvents();
    QCOMPARE(face->frameRect(41), moved);
    // Resizing still lays out.
    form.resize(600, 450);
    // The rectangle is in window coordinates, so the face's own position is added to the cell's.
    // It ends at 511 + 85 = 596 across and 393 + 56 = 449 down, inside the 600 x 450 window.
    QTRY_COMPARE(face->frameRect(41).translated(face->pos()), QRect(511, 393, 85, 56));
}

void TestCommands::shownStartIsNotMinimized()
{
    FormFixture f({2024, 5, 15, 10, 0, 0}, StartedProfile("Minimized=0\r\n"));
    TCalendarForm &form = f.create();
    QVERIFY(!form.isMinimized());
    // The test does not call show(), so the window must have been shown by the start itself.
    QVERIFY(form.isVisible());
    QCOMPARE(form.IsMinimized, 0);
    QCOMPARE(form.RelayoutOnRestore, 0);
}

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
