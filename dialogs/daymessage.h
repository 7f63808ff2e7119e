// SPDX-License-Identifier: MIT
#pragma once
// The day message window: today's comment, else today's national holiday
// (unless switched off), else the substitute-holiday note of the user's own
// holidays, else (Show Today on) today's date; always on top, closing itself
// after 5 s. Today's events of the user's calendars follow, one line each.

#include "dialogs/formdialog.h"
#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/clock.h"
#include "core/profilestore.h"

namespace ondrel::calendars {
class DayIndex;
}

class QLabel;
class QTimer;

namespace ondrel {

// Full-width digits for ASCII ones; everything else unchanged (UTF-8).
std::string ToWideDigits(const std::string &text);

struct DayMessage {
    std::string panel;   // UTF-8; empty: nothing to tell, no window
    std::string caption; // window title
    bool hasScheduleText = false;
};

// What the window would show today, read from store; then today's events
// from events (null: none), which count as schedule text: with events, Show
// Today's date is not shown and the beep rings under the Message Beep rule.
DayMessage ComposeDayMessage(const core::Clock &clock, core::ProfileStore &store,
                             const calendars::DayIndex *events = nullptr);

// Where the pointer goes so that it does not sit on a window opening at
// window (its outer rectangle): the window's top-right corner, one pixel past
// its right edge, when pointer is strictly inside; nullopt when it is on the
// edge or outside and stays where it is.
std::optional<QPoint> PointerOutOfTheWay(const QRect &window, const QPoint &pointer);

// How a window behaves, changeable so tests need not wait or make noise.
struct DayMessageOptions {
    int closeAfterMs = 5000;     // the window closes itself this long after it shows
    std::function<void()> beep;  // empty: the desktop's information sound
    std::shared_ptr<const calendars::DayIndex> events; // today's events; null: none
};

class TDayMessageForm : public FormDialog {
    Q_OBJECT
public:
    // FormCreate: centres the window and fills the panel from store (which
    // must outlive the window). Once the shown window is framed (or has
    // waited a moment for a frame that does not come), a pointer resting
    // strictly inside its outer rectangle is moved out of its way.
    TDayMessageForm(const core::Clock &clock, core::ProfileStore &store,
                    DayMessageOptions options = {});

    bool hasText() const { return !m_message.panel.empty(); }
    const DayMessage &message() const { return m_message; }
    // True once the shown window has looked at the pointer (and moved it
    // if it was in the way): it does so once.
    bool pointerLookedAt() const { return m_pointerDone; }

    QLabel *Panel2 = nullptr;
    QTimer *Timer1 = nullptr;
    int HasScheduleText = 0;

protected:
    bool event(QEvent *event) override; // the frame becoming known

private:
    void FormShow() override;
    void Timer1Timer();
    void pointerAside();
    void fitPanel();

    core::ProfileStore &m_store;
    QTimer *m_pointerWait = nullptr;
    bool m_pointerDone = false;
    DayMessageOptions m_options;
    DayMessage m_message;
};

// Shows today's message modally if there is one and returns when it closed.
// Reads the profile at profilePath itself (the main window may not exist).
// For the start-up, before the event loop runs.
void ShowDayMessage(const core::Clock &clock, const std::string &profilePath);
void ShowDayMessage(const core::Clock &clock, const std::string &profilePath,
                    const DayMessageOptions &options);
// The same on a profile the caller reads as well, so the start-up reads it once.
void ShowDayMessage(const core::Clock &clock, core::ProfileStore &store,
                    const DayMessageOptions &options = {});

// Opens today's message, modal for the application, if there is one, and
// returns at once; closed runs when the window has closed (and has gone), or
// before this returns when there was nothing to tell. No event loop of its
// own: for a caller inside the event loop, such as the clock tick.
void OpenDayMessage(const core::Clock &clock, const std::string &profilePath,
                    const DayMessageOptions &options, std::function<void()> closed);

} // namespace ondrel
