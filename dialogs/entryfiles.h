// SPDX-License-Identifier: MIT
#pragma once
// "Export Calendar…" and "Import Calendar…": the entries to an iCalendar
// file the user picks, and back, with what happened told in a message.

#include "core/profilestore.h"

class QWidget;

namespace ondrel {

// Asks for a file and writes every entry to it as iCalendar. Modal.
void ExportCalendar(QWidget *parent, core::ProfileStore &store, const std::string &profilePath);

// Asks for a file, whether a day's own entry gives way to the file's, and
// brings the file's entries in, in one write. Returns true when the
// profile changed, so the page is drawn again. Modal.
bool ImportCalendar(QWidget *parent, core::ProfileStore &store);

} // namespace ondrel
