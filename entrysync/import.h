// SPDX-License-Identifier: MIT
#pragma once
// Bringing the entries of an iCalendar file into the profile, all in one
// write: either every imported entry is there afterwards or none is.

#include <string>
#include <vector>

#include "core/profilestore.h"
#include "entrysync/entryical.h"

namespace ondrel::entrysync {

struct ImportSummary {
    bool ok = false;       // false: nothing was written (error says why)
    std::string error;
    int imported = 0;      // entries written (new days and replaced ones)
    int replaced = 0;      // of them, days that had an entry before
    int kept = 0;          // days whose own entry was kept instead
    int unchanged = 0;     // events equal to the day's entry already
    int cut = 0;           // comments cut to the profile's 251 bytes
    int joined = 0;        // events that shared a day with an earlier one of the file
    std::vector<SkippedEvent> skipped; // refused ones included, each named
};

// Applies read to store. Events of one day are joined into one entry
// (comments with "、", flags together). An existing entry is kept unless
// replace; the writes go to the store as one writeMany.
ImportSummary ImportEntries(core::ProfileStore &store, const ReadResult &read, bool replace);

// The summary as lines for the command line (English, names as they are).
std::string SummaryText(const ImportSummary &summary);
// The same in Japanese words for the window.
std::string SummaryTextJa(const ImportSummary &summary);

} // namespace ondrel::entrysync
