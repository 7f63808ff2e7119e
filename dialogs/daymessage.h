#pragma once
// The day message window: today's comment, the substitute-holiday note or
// (Show Today on) today's date, always on top, closing itself after 5 s.

#include <string>

#include "core/clock.h"
#include "core/profilestore.h"

namespace ondrel {

// Full-width digits for ASCII ones; everything else unchanged (UTF-8).
std::string ToWideDigits(const std::string &text);

struct DayMessage {
    std::string panel;   // UTF-8; empty: nothing to tell, no window
    std::string caption; // window title
    bool hasScheduleText = false;
};

// What the window would show today, read from store.
DayMessage ComposeDayMessage(const core::Clock &clock, core::ProfileStore &store);

// Shows today's message modally if there is one and returns when it closed.
// Reads the profile at profilePath itself (the main window may not exist).
void ShowDayMessage(const core::Clock &clock, const std::string &profilePath);

} // namespace ondrel
