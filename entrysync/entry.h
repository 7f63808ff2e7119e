// SPDX-License-Identifier: MIT
#pragma once
// The entries of the schedule store as a list, and the one text each entry
// is stored as: two upper-case hex digits of the flags, a space, the comment
// in code page 932. Comparing those texts is how an export, an import and a
// sync tell whether two entries are the same.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/profilestore.h"

namespace ondrel::entrysync {

struct Entry {
    uint16_t month = 0; // 1..12
    uint16_t day = 0;   // 1..the month's length, 29 for February
    uint8_t flags = 0;  // the flag byte as stored
    std::string comment; // UTF-8, possibly empty (a hand-edited "10")

    bool operator==(const Entry &) const = default;
};

// True for a month and day that holds an entry the page can show (29
// February included, 30 February not).
bool ValidEntryDay(uint16_t month, uint16_t day);

// The stored value of entry: "XX" alone for an empty comment (what a
// hand-edited file may hold, kept as it is), else "XX comment". ok is false
// when the comment has characters code page 932 lacks; they become '?'.
// A comment is never cut here.
std::string StoredValue(const Entry &entry, bool *ok = nullptr);

// Every entry of the store, in month and day order, as the page reads them.
// Values whose flag characters are not hexadecimal are left out and added to
// bad (when given) as "M/D".
std::vector<Entry> ReadEntries(core::ProfileStore &store, std::vector<std::string> *bad = nullptr);

// "ondrel-0506": the one UID of the entry on 6 May on every machine.
std::string EntryUid(uint16_t month, uint16_t day);
// Reads an entry's UID; false for any other text.
bool ParseEntryUid(std::string_view uid, uint16_t &month, uint16_t &day);

// The day for messages: "05月06日", as the editor's caption has it.
std::string DayName(uint16_t month, uint16_t day);

// The characters of utf8 that code page 932 has no form for, each once, as
// 「c」(U+XXXX), separated by spaces.
std::string UnencodableCharacters(std::string_view utf8);

} // namespace ondrel::entrysync
