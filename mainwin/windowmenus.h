#pragma once
// The two window menus: the main window's menu (right-click on the face, the
// menu key, Shift+F10) and the menu of the system-tray icon. Both hold the
// standard window commands, then a separator, "Font Color/Style", "Message
// Beep", "Show Today", a separator and "About Ondrel".

#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace ondrel {

enum : unsigned {
    CmdFontColorStyle = 0xEFF0,
    CmdMessageBeep = 0xEFF1,
    CmdShowToday = 0xEFF2,
    CmdAbout = 0xEFF8,
};

class WindowMenus : public QObject {
    Q_OBJECT
public:
    // Builds both menus for mainWindow (its context menu, and the tray icon
    // where the desktop has a tray). The standard commands act on mainWindow.
    explicit WindowMenus(QWidget *mainWindow);
    ~WindowMenus() override;

    // Sets the check mark of command id in both menus.
    void CheckMenuItem(unsigned id, bool checked);
    bool isChecked(unsigned id) const;

    // The tray icon's tooltip: the application title.
    void setTitle(const QString &title);

    QMenu *mainMenu() const;          // the main window's menu
    QMenu *appMenu() const;           // the tray icon's menu
    QSystemTrayIcon *trayIcon() const; // null where the desktop has no tray

signals:
    // An appended item was chosen from either menu: one of the Cmd ids.
    void command(unsigned id);

private:
    struct Impl;
    Impl *d;
};

} // namespace ondrel
