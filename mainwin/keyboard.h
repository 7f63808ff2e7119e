// SPDX-License-Identifier: MIT
#pragma once
// The main window's keys, whichever of its controls has the focus.

namespace ondrel {

class TCalendarForm;

// Sends the keys of form's window (while it is the active window) to
// TCalendarForm::CalendarKey before the focused control sees them, and ends
// the keyboard's use at a mouse press in the window. Owned by form.
void InstallCalendarKeys(TCalendarForm *form);

} // namespace ondrel
