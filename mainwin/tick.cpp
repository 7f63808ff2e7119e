// SPDX-License-Identifier: MIT
// The clock tick: the time label, the change of date, the blink of today.

#include <QLabel>
#include <QPointer>

#include "mainwin/calendarform.h"
#include "mainwin/clocklabel.h"
#include "mainwin/dayface.h"
#include "mainwin/windowmenus.h"
#include "platform/windowhints.h"

namespace ondrel {

void TCalendarForm::Timer1Timer()
{
    // The date and the time come from two readings, as the page takes them.
    const core::LocalDateTime day = m_clock.now();
    const core::LocalDateTime time = m_clock.now();
    const QString timeText = QString::fromStdString(core::TimeCaption(time.hour, time.minute, time.second));
    const QString dateTitle = QString::fromStdString(core::DateTitle(day.month, day.day));

    // A tick twice in one second leaves the label and the clock fields alone.
    if (timep->text() != timeText) {
        Date.ClockHour = static_cast<uint16_t>(time.hour);
        Date.ClockMinute = static_cast<uint16_t>(time.minute);
        Date.ClockSecond = static_cast<uint16_t>(time.second);
        timep->setText(timeText);
    }

    // Ticks that arrive while the day message of a change of date is up only
    // keep the clock running.
    if (TickBusy != 0)
        return;
    TickBusy = 1;

    // The title says which date the window last settled on.
    if (m_title != dateTitle) {
        GoToNow();
        const bool firstTick = m_title == QLatin1String(kAppTitle);
        setApplicationTitle(dateTitle);
        // The start-up already showed the first day's message. The message
        // of a new date opens without holding the tick: its ticks go on and
        // stop at TickBusy until it has closed and the blink below has run.
        if (!firstTick) {
            m_blinkYear = day.year;
            m_blinkMonth = day.month;
            ShowDayMessageFn([self = QPointer<TCalendarForm>(this)] {
                if (self)
                    self->dayMessageClosed();
            });
            return;
        }
    }
    blink(day.year, day.month);
    TickBusy = 0;
}

// The rest of the tick that changed the date, once its message has closed.
void TCalendarForm::dayMessageClosed()
{
    if (TickBusy == 0)
        return;
    blink(m_blinkYear, m_blinkMonth);
    TickBusy = 0;
}

// While the page shows the month of the clock reading, today's number
// alternates with its complement (gray with white).
void TCalendarForm::blink(int year, int month)
{
    if (Date.ViewYear != year || Date.ViewMonth != month)
        return;
    // TodayCell is a cell index once GoToNow ran; cell 0 stands in otherwise.
    const int cell = TodayCell >= 0 && TodayCell < core::kCellCount ? TodayCell : 0;
    m_face->setBlinkCell(cell);
    m_face->setColor(cell, core::BlinkColor(TodayColor, m_face->color(cell)));
}

void TCalendarForm::setApplicationTitle(const QString &title)
{
    m_title = title;
    platform::SetTaskbarTitle(this, title);
    m_menus->setTitle(title);
}

} // namespace ondrel
