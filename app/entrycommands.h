// SPDX-License-Identifier: MIT
#pragma once
// The command-line options that move the entries in and out as iCalendar
// and keep them in step with a CalDAV calendar. None needs a display.

#include "app/cmdline.h"

namespace ondrel {

// Adds --export-ics, --import-ics (and the sync options) to cl.
void AddEntryOptions(CommandLine &cl);

} // namespace ondrel
