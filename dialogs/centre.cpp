// SPDX-License-Identifier: MIT
#include "dialogs/centre.h"

#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>

#include "dialogs/icons.h"
#include "platform/fonts.h"

namespace ondrel {

namespace {

const char kFormFace[] = "ＭＳ Ｐゴシック";
constexpr int kFormFontHeight = -12;

} // namespace

QPoint CentredPos(const QSize &screen, const QSize &outer)
{
    // C++ division truncates toward zero, as the centring rule wants.
    return {(screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2};
}

namespace {

// Centres a window once more by its real outer size as soon as the window
// manager has framed it: before that only the client size was known, which
// leaves the frame half its own height too low.
class RecentreWhenFramed : public QObject {
public:
    RecentreWhenFramed(QWidget *window, QPoint placed) : QObject(window), m_window(window), m_placed(placed)
    {
        setObjectName(QStringLiteral("RecentreWhenFramed"));
        window->installEventFilter(this);
    }
    void rearm(QPoint placed) { m_placed = placed; }

    bool eventFilter(QObject *, QEvent *event) override
    {
        const auto type = event->type();
        if (type != QEvent::Move && type != QEvent::Show && type != QEvent::WindowActivate)
            return false;
        const QRect frame = m_window->frameGeometry();
        if (!m_window->isVisible() || frame.size() == m_window->size())
            return false;
        m_window->removeEventFilter(this);
        // A window the user has moved meanwhile stays where it was put.
        if (frame.topLeft() == m_placed)
            CentreOnScreen(m_window);
        deleteLater();
        return false;
    }

private:
    QWidget *m_window;
    QPoint m_placed;
};

} // namespace

void CentreOnScreen(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!window || !screen)
        return;
    // move() places the frame's top-left. frameGeometry() equals geometry()
    // until the window manager has framed the window; then the centring is
    // done again with the real frame.
    const QRect frame = window->frameGeometry();
    const QPoint pos = screen->geometry().topLeft() + CentredPos(screen->geometry().size(), frame.size());
    window->move(pos);
    if (frame.size() != window->size())
        return;
    auto *pending = window->findChild<RecentreWhenFramed *>(QStringLiteral("RecentreWhenFramed"),
                                                            Qt::FindDirectChildrenOnly);
    if (pending)
        pending->rearm(pos);
    else
        new RecentreWhenFramed(window, pos);
}

Qt::WindowFlags FixedDialogFlags()
{
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
}

void GrowToText(QWidget *w)
{
    const QSize hint = w->sizeHint();
    w->resize(qMax(w->width(), hint.width()), qMax(w->height(), hint.height()));
    // A much wider face must still not push the text out of the window.
    if (const QWidget *parent = w->parentWidget(); parent && w->geometry().right() >= parent->width())
        w->move(qMax(0, parent->width() - w->width()), w->y());
}

namespace {

// A style sheet gives the controls inside the group the application's font
// instead of the one they would inherit: each is given the font of its
// parent explicitly as it is polished, unless it has a font of its own.
class KeepInheritedFonts : public QObject {
public:
    explicit KeepInheritedFonts(QGroupBox *group) : QObject(group) { group->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildPolished) {
            if (auto *w = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
                keep(w);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void keep(QWidget *w)
    {
        if (!w->testAttribute(Qt::WA_SetFont) && w->parentWidget())
            w->setFont(w->parentWidget()->font());
        for (QWidget *c : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            keep(c);
    }
};

} // namespace

void FrameThroughCaption(QGroupBox *group)
{
    new KeepInheritedFonts(group);
    const int half = QFontMetrics(group->font()).height() / 2;
    group->setStyleSheet(
        QStringLiteral("QGroupBox { border: 1px solid palette(mid); margin-top: %1px; }"
                       "QGroupBox::title { subcontrol-origin: margin; left: 7px; top: 0px;"
                       " padding: 0px 2px; background-color: palette(window); }")
            .arg(half));
}

void SetFixedClient(QWidget *window, const QSize &client)
{
    window->setWindowFlags(FixedDialogFlags());
    window->setFixedSize(client);
}

QString FormFace()
{
    return QString::fromUtf8(kFormFace);
}

QFont FormFont(int height)
{
    return platform::MakeFont(platform::ResolveFamily(FormFace()), height);
}

void SetUpDialog(QDialog *dialog, const QString &title, const QSize &client)
{
    dialog->setWindowTitle(title);
    dialog->setWindowIcon(WindowIcon());
    dialog->setFont(FormFont(kFormFontHeight));
    SetFixedClient(dialog, client);
}

bool SwallowDialogKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return true;
    default:
        return false;
    }
}

} // namespace ondrel
