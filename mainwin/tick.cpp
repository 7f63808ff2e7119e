// SPDX-License-Identifier: MIT
// The clock tick: the time label, the change of date, the blink of today.

#include <QLabel>
#include <QTimer>

#include "mainwin/calendarform.h"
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
        // The start-up already showed the first day's message.
        if (!firstTick) {
            // Qt gives a timer no event while its handler still runs, and this
            // one runs until the message closes: the clock keeps going on a
            // timer of its own meanwhile, whose ticks stop at TickBusy.
            QTimer whileMessageIsUp;
            whileMessageIsUp.setInterval(Timer1->interval());
            connect(&whileMessageIsUp, &QTimer::timeout, this, &TCalendarForm::Timer1Timer);
            whileMessageIsUp.start();
            ShowDayMessageFn();
        }
    }

    if (Date.ViewYear == day.year && Date.ViewMonth == day.month) {
        // TodayCell is a cell index once GoToNow ran; cell 0 stands in otherwise.
        const int cell = TodayCell >= 0 && TodayCell < core::kCellCount ? TodayCell : 0;
        setLabelColor(dayp[cell], m_dayColor[cell], core::BlinkColor(TodayColor, m_dayColor[cell]));
    }
    TickBusy = 0;
}

void TCalendarForm::setApplicationTitle(const QString &title)
{
    m_title = title;
    platform::SetTaskbarTitle(this, title);
    m_menus->setTitle(title);
}

} // namespace ondrel
