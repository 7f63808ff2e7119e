// SPDX-License-Identifier: MIT
// The main window's side of the user's calendars: the service that keeps
// them, what the page asks of it, the alarms and the Calendars dialog.

#include "mainwin/calendarform.h"

namespace ondrel {

void TCalendarForm::applyEventReminders(ToggleSave) {}

void TCalendarForm::OpenCalendars() {}

} // namespace ondrel
