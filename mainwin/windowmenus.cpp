// SPDX-License-Identifier: MIT
#include "mainwin/windowmenus.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

#include "platform/trayhosts.h"

#include <map>
#include <memory>
#include <vector>

namespace ondrel {

namespace {

constexpr int kFallbackIconSize = 32; // px; trays scale it down to their slot

struct Appended {
    unsigned id; // 0: a separator
    const char *text;
};

// The items both menus carry after the standard commands, in order.
constexpr Appended kAppended[] = {
    {0, nullptr},
    {CmdCalendars, "Calendars…"}, // the user's calendars, a group of their own
    {CmdEventReminders, "Event Reminders"},
    {0, nullptr},
    {CmdExportCalendar, "Export Calendar…"},
    {CmdImportCalendar, "Import Calendar…"},
    {CmdSync, "Sync…"},
    {CmdSyncNow, "Sync Now"},
    {0, nullptr},
    // The traditional calendar's toggles above the older items, so those
    // keep their places counted from the menu's end.
    {CmdRokuyo, "六曜"},
    {CmdKyureki, "旧暦"},
    {CmdWareki, "和暦"},
    {CmdWeekStartMonday, "週の始まりを月曜日に"},
    {0, nullptr},
    {CmdFontColorStyle, "Font Color/Style"},
    {CmdMessageBeep, "Message Beep"},
    {CmdShowToday, "Show Today"},
    {CmdNationalHoliday, "National Holidays"},
    {0, nullptr},
    {CmdAbout, "About Ondrel"},
};

// The desktop-widget toggles, between the window commands and "Close".
constexpr Appended kDesktopToggles[] = {
    {CmdOnAllDesktops, "On All Desktops"},
    {CmdKeepBelow, "Keep Below Windows"},
    {CmdHideTaskbar, "Hide from Taskbar"},
};

// The icon's name in the installed theme, so that a panel can draw it at its
// own size; the window's picture where the theme lacks it.
const char kThemeIconName[] = "io.github.ondrel.Ondrel";

bool isToggle(unsigned id)
{
    return id == CmdMessageBeep || id == CmdShowToday || id == CmdNationalHoliday
           || id == CmdOnAllDesktops || id == CmdKeepBelow || id == CmdHideTaskbar || id == CmdRokuyo
           || id == CmdKyureki || id == CmdWareki || id == CmdWeekStartMonday || id == CmdEventReminders;
}

// The standard window commands as a Japanese desktop names them, with their
// access keys.
const char kRestoreText[] = "元のサイズに戻す(&R)";
const char kMinimizeText[] = "最小化(&N)";
const char kMaximizeText[] = "最大化(&X)";
const char kCloseText[] = "閉じる(&C)";

// A plain calendar leaf, so the tray slot is never blank when neither the
// window nor the application has an icon.
QIcon fallbackIcon()
{
    QPixmap pm(kFallbackIconSize, kFallbackIconSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const QRect page(2, 3, kFallbackIconSize - 5, kFallbackIconSize - 6);
    p.fillRect(page, Qt::white);
    p.fillRect(QRect(page.left(), page.top(), page.width(), page.height() / 4), QColor(0xC0, 0x20, 0x20));
    p.setPen(Qt::black);
    p.drawRect(page);
    p.setPen(QColor(0x40, 0x40, 0x40));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            p.fillRect(page.left() + 4 + col * 6, page.top() + page.height() / 4 + 4 + row * 6, 3, 3,
                       p.pen().color());
    return QIcon(pm);
}

bool isMenuKey(const QKeyEvent *ke)
{
    const auto mods = ke->modifiers() & ~Qt::KeypadModifier;
    if (ke->key() == Qt::Key_Menu)
        return mods == Qt::NoModifier;
    return ke->key() == Qt::Key_F10 && mods == Qt::ShiftModifier;
}

} // namespace

struct WindowMenus::Impl {
    QPointer<QWidget> window;
    std::unique_ptr<QMenu> mainMenu;
    std::unique_ptr<QMenu> appMenu;
    QSystemTrayIcon *tray = nullptr; // child of the WindowMenus object
    platform::TrayHosts *hosts = nullptr;
    QString title;
    std::map<unsigned, bool> checked;
    std::map<unsigned, bool> markable; // checked at some time: its items keep room for the mark
    std::map<unsigned, std::vector<QAction *>> items; // id -> its item in each menu

    QAction *restore[2] = {};
    QAction *minimize[2] = {};
    QAction *maximize = nullptr; // only the main window's menu has it
};

WindowMenus::WindowMenus(QWidget *mainWindow)
    : QObject(mainWindow), d(std::make_unique<Impl>())
{
    d->window = mainWindow;
    for (const Appended &a : kAppended)
        if (a.id != 0)
            d->checked[a.id] = false;
    for (const Appended &a : kDesktopToggles)
        d->checked[a.id] = false;

    // The menus themselves are made when first needed (a context menu, the
    // tray icon): the first frame has no use for them.
    d->title = QApplication::applicationDisplayName();

    // Application-wide, so the children of the face (created later as well)
    // and their children all lead to the one menu.
    qApp->installEventFilter(this);
}

// Both menus, built once.
void WindowMenus::build()
{
    if (d->mainMenu)
        return;
    d->mainMenu = std::make_unique<QMenu>();
    d->appMenu = std::make_unique<QMenu>();
    d->mainMenu->setObjectName(QStringLiteral("mainMenu"));
    d->appMenu->setObjectName(QStringLiteral("appMenu"));

    QMenu *menus[2] = {d->mainMenu.get(), d->appMenu.get()};
    for (int m = 0; m < 2; ++m) {
        QMenu *menu = menus[m];
        d->restore[m] = menu->addAction(QString::fromUtf8(kRestoreText));
        d->restore[m]->setObjectName(QStringLiteral("restore"));
        d->minimize[m] = menu->addAction(QString::fromUtf8(kMinimizeText));
        d->minimize[m]->setObjectName(QStringLiteral("minimize"));
        if (menu == d->mainMenu.get()) {
            d->maximize = menu->addAction(QString::fromUtf8(kMaximizeText));
            d->maximize->setObjectName(QStringLiteral("maximize"));
        }
        menu->addSeparator();
        for (const Appended &a : kDesktopToggles)
            addItem(menu, a.id, a.text);
        menu->addSeparator();
        QAction *close = menu->addAction(QString::fromUtf8(kCloseText));
        close->setObjectName(QStringLiteral("close"));

        connect(d->restore[m], &QAction::triggered, this, [this] { restoreWindow(); });
        connect(d->minimize[m], &QAction::triggered, this, [this] {
            if (d->window)
                d->window->showMinimized();
        });
        connect(close, &QAction::triggered, this, [this] {
            if (d->window)
                d->window->close();
        });
        connect(menu, &QMenu::aboutToShow, this, [this, m] { updateStandardItems(m); });

        for (const Appended &a : kAppended) {
            if (a.id == 0)
                menu->addSeparator();
            else
                addItem(menu, a.id, a.text);
        }
    }
    if (d->maximize)
        connect(d->maximize, &QAction::triggered, this, [this] {
            if (d->window)
                d->window->showMaximized();
        });

}

WindowMenus::~WindowMenus() = default;

// The icon is made when a tray is there, and made again whenever one
// appears later: a panel that starts after the calendar, or restarts.
void WindowMenus::startTray()
{
    if (d->hosts)
        return;
    d->hosts = new platform::TrayHosts(this);
    connect(d->hosts, &platform::TrayHosts::appeared, this, [this] { makeTrayIcon(); });
    if (d->hosts->present())
        makeTrayIcon();
}

void WindowMenus::CheckMenuItem(unsigned id, bool checked)
{
    const auto known = d->checked.find(id);
    if (known == d->checked.end())
        return;
    known->second = checked;
    d->markable[id] = d->markable[id] || checked;
    for (QAction *act : d->items[id]) {
        // Any appended item may carry a mark; the toggles always show room for one.
        act->setCheckable(act->isCheckable() || checked);
        act->setChecked(checked);
    }
}

bool WindowMenus::isChecked(unsigned id) const
{
    const auto it = d->checked.find(id);
    return it != d->checked.end() && it->second;
}

void WindowMenus::setTitle(const QString &title)
{
    d->title = title;
    if (d->tray)
        d->tray->setToolTip(title);
}

void WindowMenus::addItem(QMenu *menu, unsigned id, const char *text)
{
    QAction *act = menu->addAction(QString::fromUtf8(text));
    act->setData(id);
    if (isToggle(id) || d->markable[id])
        act->setCheckable(true);
    act->setChecked(d->checked[id]);
    d->items[id].push_back(act);
    connect(act, &QAction::triggered, this, [this, act, id] {
        // Choosing an item flips nothing by itself: the mark follows the
        // owner's state through CheckMenuItem only.
        if (act->isCheckable())
            act->setChecked(d->checked[id]);
        emit command(id);
    });
}

// A new icon each time: one made for a tray that has gone would stay
// unseen, and Qt picks the kind (XEmbed or StatusNotifierItem) only when an
// icon is made.
void WindowMenus::makeTrayIcon()
{
    delete d->tray;
    d->tray = new QSystemTrayIcon(this);
    d->tray->setObjectName(QStringLiteral("trayIcon"));
    d->tray->setContextMenu(appMenu());
    d->tray->setToolTip(d->title);
    updateTrayIcon();
    connect(d->tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
            bringBack();
    });
    d->tray->show();
    emit trayIconChanged();
}

QMenu *WindowMenus::mainMenu() const
{
    const_cast<WindowMenus *>(this)->build();
    return d->mainMenu.get();
}

QMenu *WindowMenus::appMenu() const
{
    const_cast<WindowMenus *>(this)->build();
    return d->appMenu.get();
}
QSystemTrayIcon *WindowMenus::trayIcon() const { return d->tray; }

bool WindowMenus::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ContextMenu && type != QEvent::KeyPress && type != QEvent::WindowIconChange
        && type != QEvent::ApplicationWindowIconChange)
        return false;
    QWidget *w = qobject_cast<QWidget *>(watched);
    // The face is the window and everything inside it, but no other window
    // (a dialog or a menu of its own).
    if (!w || !d->window || w->window() != d->window)
        return false;

    switch (type) {
    case QEvent::ContextMenu: {
        auto *ce = static_cast<QContextMenuEvent *>(event);
        mainMenu()->popup(ce->globalPos());
        ce->accept();
        return true;
    }
    case QEvent::KeyPress: {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (!isMenuKey(ke))
            return false;
        // At the focused control, where Qt puts a keyboard request too.
        mainMenu()->popup(w->mapToGlobal(w->rect().center()));
        ke->accept();
        return true;
    }
    default:
        if (w == d->window)
            updateTrayIcon();
        return false;
    }
}

void WindowMenus::updateStandardItems(int menuIndex)
{
    if (!d->window)
        return;
    const Qt::WindowStates s = d->window->windowState();
    const bool minimized = (s & Qt::WindowMinimized) || !d->window->isVisible();
    const bool maximized = s & Qt::WindowMaximized;
    d->restore[menuIndex]->setEnabled(minimized || maximized);
    d->minimize[menuIndex]->setEnabled(!minimized);
    if (menuIndex == 0)
        d->maximize->setEnabled(minimized || !maximized);
}

void WindowMenus::updateTrayIcon()
{
    if (!d->tray || !d->window)
        return;
    // A widget's windowIcon() already falls back to the application's.
    QIcon picture = d->window->windowIcon();
    if (picture.isNull())
        picture = fallbackIcon();
    d->tray->setIcon(QIcon::fromTheme(QString::fromLatin1(kThemeIconName), picture));
}

void WindowMenus::restoreWindow()
{
    if (!d->window)
        return;
    if ((d->window->windowState() & Qt::WindowMinimized) || !d->window->isVisible())
        bringBack();
    else
        d->window->showNormal();
}

void WindowMenus::bringBack()
{
    if (!d->window)
        return;
    // showNormal rather than clearing only the minimized flag: un-minimizing
    // to maximized through Qt's xcb backend may come back at either size.
    if ((d->window->windowState() & Qt::WindowMinimized) || !d->window->isVisible())
        d->window->showNormal();
    d->window->raise();
    d->window->activateWindow();
}

} // namespace ondrel
