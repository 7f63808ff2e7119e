// SPDX-License-Identifier: MIT
#pragma once
// The two window menus: the main window's menu (right-click on the face, the
// menu key, Shift+F10) and the menu of the system-tray icon. Both hold the
// standard window commands with the desktop-widget toggles ("On All
// Desktops", "Keep Below Windows", "Hide from Taskbar") before "Close", then
// a separator, "Calendars…" and "Event Reminders", a separator, "Font
// Color/Style", "Message Beep", "Show Today", "National Holidays", a
// separator and "About Ondrel". The standard commands carry the
// texts a Japanese desktop gives them.

#include <QObject>
#include <QString>

#include <memory>

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace ondrel {

enum : unsigned {
    CmdFontColorStyle = 0xEFF0,
    CmdMessageBeep = 0xEFF1,
    CmdShowToday = 0xEFF2,
    CmdOnAllDesktops = 0xEFF3, // the desktop-widget toggles, with the window commands
    CmdKeepBelow = 0xEFF4,
    CmdHideTaskbar = 0xEFF5,
    CmdNationalHoliday = 0xEFF6, // with the two toggles the day message reads
    CmdRokuyo = 0xEFE0, // the traditional calendar's toggles
    CmdKyureki = 0xEFE1,
    CmdWareki = 0xEFE2,
    CmdWeekStartMonday = 0xEFE3,
    CmdExportCalendar = 0xEFD0, // the entries as iCalendar, and their sync
    CmdImportCalendar = 0xEFD1,
    CmdSync = 0xEFD2,
    CmdSyncNow = 0xEFD3,
    CmdAbout = 0xEFF8,
    CmdEventReminders = 0xEE10, // the user's calendars
    CmdCalendars = 0xEE11,
};

class WindowMenus : public QObject {
    Q_OBJECT
public:
    // Builds both menus for mainWindow (its context menu, and the tray
    // icon's). The standard commands act on mainWindow.
    explicit WindowMenus(QWidget *mainWindow);
    ~WindowMenus() override;

    // From now on the tray icon is shown where the desktop has a tray, and
    // again whenever one appears. Called once the window's first frame is
    // out, since asking for the trays costs X and D-Bus round trips the
    // frame does not need; later calls do nothing.
    void startTray();

    // Sets the check mark of command id in both menus. This is the only way a
    // mark changes: choosing "Message Beep" or "Show Today" leaves it as it
    // is. Ids other than the Cmd ids are ignored.
    void CheckMenuItem(unsigned id, bool checked);
    bool isChecked(unsigned id) const;

    // The tray icon's tooltip: the application title.
    void setTitle(const QString &title);

    // Each appended item carries its Cmd id as data(); the standard items
    // are named "restore", "minimize", "maximize" (main menu only), "close".
    QMenu *mainMenu() const;          // the main window's menu
    QMenu *appMenu() const;           // the tray icon's menu; built even without a tray
    QSystemTrayIcon *trayIcon() const; // null while the desktop has no tray

    // Shows the window normally if it is minimized or hidden, raises it and
    // gives it the focus: the tray icon's click, and a second start's hand-over.
    void bringBack();

signals:
    // An appended item was chosen from either menu: one of the Cmd ids,
    // emitted once per choice. The standard commands act on the window
    // (showNormal, showMinimized, showMaximized, close) and never come here.
    void command(unsigned id);
    // The tray icon was made (a tray appeared, or came back): trayIcon() is new.
    void trayIconChanged();

protected:
    // Opens the main window's menu on a context-menu request anywhere in the
    // window, or on the menu key / Shift+F10; follows the window's icon.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void addItem(QMenu *menu, unsigned id, const char *text);
    void makeTrayIcon();
    void updateStandardItems(int menuIndex);
    void updateTrayIcon();
    void restoreWindow();

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace ondrel
