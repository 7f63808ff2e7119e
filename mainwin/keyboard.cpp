// SPDX-License-Identifier: MIT
// Keyboard use of the main window: moving the selected day, paging, today
// and the editor, and the focus frame that shows where the keyboard is.

#include "mainwin/keyboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <algorithm>

#include "dialogs/schedule.h"
#include "mainwin/calendarform.h"
#include "mainwin/dayface.h"

namespace ondrel {

namespace {

constexpr int kWeek = 7;
// The paging buttons' numbers, as PageBy knows them.
constexpr int kPrevYear = 0, kPrevMonth = 1, kNextMonth = 3, kNextYear = 4;

class CalendarKeys : public QObject {
public:
    explicit CalendarKeys(TCalendarForm *form) : QObject(form), m_form(form)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress
            && type != QEvent::MouseButtonDblClick)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || !m_form || w->window() != m_form)
            return false;
        if (type != QEvent::KeyPress) {
            m_form->setKeyboardInUse(false);
            return false;
        }
        // The window's own keys, not those of a menu or dialog over it.
        if (QApplication::activePopupWidget() || QApplication::activeModalWidget()
            || !m_form->isActiveWindow())
            return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = ke->modifiers() & ~Qt::KeypadModifier;
        if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {
            m_form->setKeyboardInUse(true); // moving along the controls by keyboard
            return false;
        }
        return m_form->CalendarKey(ke->key(), mods);
    }

private:
    QPointer<TCalendarForm> m_form;
};

} // namespace

void InstallCalendarKeys(TCalendarForm *form)
{
    new CalendarKeys(form);
}

bool TCalendarForm::CalendarKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers == Qt::ControlModifier;
    if (modifiers != Qt::NoModifier && !ctrl)
        return false;
    const auto pageAndKeepFocus = [this](int button) {
        core::PageBy(Date, button);
        pageRefresh();
    };
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (ctrl)
            return false;
        setKeyboardInUse(true);
        MoveSelection(key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : key == Qt::Key_Up ? -kWeek : kWeek);
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        setKeyboardInUse(true);
        pageAndKeepFocus(key == Qt::Key_PageUp ? (ctrl ? kPrevYear : kPrevMonth)
                                               : (ctrl ? kNextYear : kNextMonth));
        break;
    case Qt::Key_Home: {
        if (ctrl)
            return false;
        setKeyboardInUse(true);
        // GoToNow puts the focus on the day face, as 現在 does; a keyboard
        // user on a button keeps it there.
        QPointer<QWidget> focused = QApplication::focusWidget();
        GoToNow();
        if (focused && focused->window() == this)
            focused->setFocus(Qt::OtherFocusReason);
        break;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ctrl)
            return false;
        setKeyboardInUse(true);
        OpenEditorOnSelection();
        return true;
    default:
        return false;
    }
    // The moved selection is the face's: a screen reader follows it there.
    // A focused button keeps its focus, so Space still presses it.
    if (!qobject_cast<QAbstractButton *>(QApplication::focusWidget()))
        dayFace()->setFocus(Qt::OtherFocusReason);
    return true;
}

// By days across the page's edges: the page follows the day into the month
// before or after, wrapping at the ends of the years as the buttons do. A
// selected day past the month's end (after paging from a 31st) counts as its
// last day.
void TCalendarForm::MoveSelection(int days)
{
    const int last = core::DaysInMonth(Date.ViewYear, Date.ViewMonth);
    int day = std::min<int>(Date.ViewDay, last) + days;
    int button = -1;
    if (day < 1) {
        button = kPrevMonth;
    } else if (day > last) {
        button = kNextMonth;
        day -= last;
    }
    if (button >= 0) {
        core::PageBy(Date, button);
        if (day < 1)
            day += core::DaysInMonth(Date.ViewYear, Date.ViewMonth);
    }
    Date.ViewDay = static_cast<uint16_t>(day);
    if (button >= 0)
        pageRefresh();
    else
        FillMonthPage(core::kNoDay);
}

// As a double-click on the selected day's number.
void TCalendarForm::OpenEditorOnSelection()
{
    const int last = core::DaysInMonth(Date.ViewYear, Date.ViewMonth);
    if (Date.ViewDay > last) {
        Date.ViewDay = static_cast<uint16_t>(last);
        FillMonthPage(core::kNoDay);
    }
    if (const int cell = dayFace()->selectedCell(); cell >= 0)
        dayp0DblClick(cell);
}

void TCalendarForm::setKeyboardInUse(bool inUse)
{
    if (m_keyboardInUse == inUse)
        return;
    m_keyboardInUse = inUse;
    updateSelection();
}

void TCalendarForm::updateSelection()
{
    int cell = -1;
    for (int n = 0; n < core::kCellCount && cell < 0; ++n)
        if (m_face->dayOf(n) == Date.ViewDay)
            cell = n;
    m_face->setSelection(cell, m_keyboardInUse);
}

} // namespace ondrel
