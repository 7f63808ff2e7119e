// SPDX-License-Identifier: MIT
#pragma once
// A main window on an in-memory profile and a clock set by hand.

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>

#include "core/clock.h"
#include "core/profilestore.h"
#include "mainwin/calendarform.h"
#include "mainwin/clocklabel.h"
#include "mainwin/dayface.h"
#include "platform/color.h"

namespace ondrel::test {

// A profile that is not a first start, so construction itself writes nothing.
// The national holidays are switched off unless asked for, so that a page
// shows the user's own flags alone.
inline std::string StartedProfile(const std::string &extraPosition = {},
                                  const std::string &extraOption = {},
                                  bool nationalHolidays = false)
{
    return "[Position & Size Seting]\r\nIniCheckFlag=1\r\n" + extraPosition
           + "[Option Seting]\r\nIniCheckFlag=1\r\n"
           + (nationalHolidays ? "" : "NationalHoliday=0\r\n") + extraOption;
}

// Counts the reads that reach the profile, to tell work that touches the file.
class CountingStore : public core::MemoryProfileStore {
public:
    using core::MemoryProfileStore::MemoryProfileStore;
    int32_t getInt(std::string_view s, std::string_view k, int32_t def) override
    {
        ++reads;
        return MemoryProfileStore::getInt(s, k, def);
    }
    std::string getString(std::string_view s, std::string_view k, std::string_view def,
                          std::size_t size = core::kProfileBufferSize) override
    {
        ++reads;
        return MemoryProfileStore::getString(s, k, def, size);
    }
    std::vector<std::string> getStrings(std::string_view s, const std::vector<std::string> &keys,
                                        std::string_view def,
                                        std::size_t size = core::kProfileBufferSize) override
    {
        ++reads;
        return MemoryProfileStore::getStrings(s, keys, def, size);
    }
    int reads = 0;
};

// One day cell of the face, read as its label was: caption, hint, colour,
// and where its number lies (window coordinates).
struct DayView {
    TDayFace *face = nullptr;
    int n = 0;
    QString text() const { return face->caption(n); }
    QString toolTip() const { return face->hint(n); }
    QColor color() const { return platform::ToQColor(face->color(n)); }
    QRect geometry() const { return face->numberRect(n).translated(face->pos()); }
    QRect frame() const { return face->frameRect(n).translated(face->pos()); }
    QPoint centre() const { return face->numberRect(n).center(); } // face coordinates
    int height() const { return face->numberRect(n).height(); }
    int width() const { return face->numberRect(n).width(); }
};

// Runs action on the first modal dialog that opens, from inside its loop.
inline void OnModal(std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, action] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

struct FormFixture {
    explicit FormFixture(core::LocalDateTime now = {2024, 5, 15, 10, 20, 30},
                         std::string profile = StartedProfile())
        : clock(now), store(std::move(profile))
    {
    }

    // Builds the window with its own timer stopped: the tests tick by hand.
    TCalendarForm &create()
    {
        form = std::make_unique<TCalendarForm>(store, clock, std::string());
        form->findChild<QTimer *>(QStringLiteral("Timer1"))->stop();
        // The message "closes" when onMessage returns, unless holdMessage
        // keeps it up until closeMessage().
        form->ShowDayMessageFn = [this](std::function<void()> closed) {
            ++messages;
            if (onMessage)
                onMessage();
            if (holdMessage)
                pendingClose = std::move(closed);
            else
                closed();
        };
        return *form;
    }

    void closeMessage()
    {
        auto closed = std::move(pendingClose);
        pendingClose = nullptr;
        if (closed)
            closed();
    }

    QLabel *label(const QString &name) const { return form->findChild<QLabel *>(name); }
    TClockLabel *timeLabel() const { return form->findChild<TClockLabel *>(QStringLiteral("timep")); }
    TDayFace *face() const { return form->dayFace(); }
    DayView day(int n) const { return DayView{face(), n}; }
    void clickDay(int n, Qt::MouseButton button = Qt::LeftButton) const
    {
        QTest::mouseClick(face(), button, {}, day(n).centre());
    }
    void doubleClickDay(int n) const { QTest::mouseDClick(face(), Qt::LeftButton, {}, day(n).centre()); }

    // The cell whose label shows day d, or -1.
    int cellOf(int d) const
    {
        for (int n = 0; n < core::kCellCount; ++n)
            if (day(n).text() == QString::number(d))
                return n;
        return -1;
    }

    core::FixedClock clock;
    CountingStore store;
    std::unique_ptr<TCalendarForm> form;
    int messages = 0;
    std::function<void()> onMessage;
    bool holdMessage = false;
    std::function<void()> pendingClose;
};

} // namespace ondrel::test
