// SPDX-License-Identifier: MIT
#pragma once
// The command-line options for the user's calendars: --events, --add-calendar,
// --calendars and --remove-calendar. None needs a display.

#include "app/cmdline.h"

namespace ondrel {

// Adds the calendar options to cl.
void AddCalendarOptions(CommandLine &cl);

// Reads a date YYYY-MM-DD (exactly so, a real day from 0001-01-01 to
// 9999-12-31) into year, month and day; false otherwise.
bool ParseIsoDate(const std::string &text, int &year, int &month, int &day);

} // namespace ondrel
