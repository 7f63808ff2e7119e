// SPDX-License-Identifier: MIT
// The import of an iCalendar file over random bytes: a file from elsewhere
// is untrusted. Input layout: one byte of options (bit 0: replace), then
// the file. Checks: what is read can be stored as it is, the import writes
// all or nothing, and an export of the result reads back to the same
// entries.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/profilestore.h"
#include "core/schedule.h"
#include "core/sjis.h"
#include "entrysync/entryical.h"
#include "entrysync/import.h"
#include "invariant.h"

namespace {

using namespace ondrel;
using ondrel::fuzz::check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool replace = data[0] & 1;
    const std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);

    const entrysync::ReadResult read = entrysync::ReadCalendar(text);
    (void)entrysync::EventUid(text);
    check(read.ok || read.entries.empty(), "entries from a text that is no calendar", text);
    for (const entrysync::EventEntry &e : read.entries) {
        check(entrysync::ValidEntryDay(e.entry.month, e.entry.day), "an entry on no day", text);
        check(core::sjis::encodable(e.entry.comment), "a comment the profile can't hold", text, e.entry.comment);
        check(core::sjis::byteLength(e.entry.comment) <= core::kMaxCommentBytes, "a comment over 251 bytes", text);
    }

    core::MemoryProfileStore store("[Month1]\r\n1=10 \x8c\xb3\x93\xfa\r\n[Month5]\r\n5=11 x\r\n");
    const entrysync::ImportSummary s = entrysync::ImportEntries(store, read, replace);
    check(s.ok == read.ok, "an import that failed on a store that can't fail", text);
    check(s.imported + s.kept + s.unchanged <= int(read.entries.size()), "more days than events", text);

    // What the profile now holds goes out and comes back the same.
    const std::vector<entrysync::Entry> entries = entrysync::ReadEntries(store);
    const std::string exported = entrysync::ExportText(entries, 1798761600, 1798761600);
    const entrysync::ReadResult back = entrysync::ReadCalendar(exported);
    check(back.ok && back.skipped.empty(), "an export that does not read back", exported);
    check(back.entries.size() == entries.size(), "an export that reads back to other days", exported);
    for (std::size_t i = 0; i < entries.size(); ++i)
        check(back.entries[i].entry == entries[i], "an entry changed by export and import", exported,
              entries[i].comment);
    return 0;
}
