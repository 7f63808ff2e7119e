// SPDX-License-Identifier: MIT
#include "entrysync/import.h"

#include <map>

#include "core/schedule.h"
#include "core/settings.h"
#include "core/sjis.h"

namespace ondrel::entrysync {

namespace {

// Brings a read calendar into the profile's month sections and words the outcome for the user.
// ImportEntries first folds the events into a map with one entry a day, then compares each day
// with the stored value to count it as unchanged, kept or to be written, and hands the collected
// writes to the store in a single call. The two summary functions turn the resulting counts into
// text, the Japanese one translating the English reasons on the way.
constexpr char kJoin[] = "、";
constexpr std::size_t kNamesShown = 20; // skipped events named; the rest are counted

// The reasons of the reader in the window's words.
std::string inJapanese(const std::string &reason)
{
    // The whole string must match, so each English text here has to stay identical to the one that
    // sets it; ImportEntries below sets "the profile could not be written". A reason without a row
    // or the prefix below is shown in English.
    static const std::pair<const char *, const char *> kWords[] = {
        {"timed", "時刻のある予定"},
        {"several days", "複数日の予定"},
        {"not yearly", "毎年の繰り返しではない"},
        {"cancelled", "取り消された予定"},
        {"a moved instance of a repeating event", "繰り返しの一回分の変更"},
        {"no start date", "日付がない"},
        {"no such day", "ない日付"},
        {"not an iCalendar file", "iCalendar のファイルではありません"},
        {"not a text file", "テキストのファイルではありません"},
        {"components nested too deeply", "入れ子が深すぎます"},
        {"larger than 50 MB", "50 MB を超えています"},
        {"the profile could not be written", "ONDREL.INI に書き込めません"},
    };
    for (const auto &[en, ja] : kWords)
        if (reason == en)
            return ja;
    const std::string chars = "characters the profile can't hold: ";
    if (reason.rfind(chars, 0) == 0)
        return "記録できない文字 " + reason.substr(chars.size());
    return reason;
}

std::string skippedLines(const std::vector<SkippedEvent> &skipped, const char *more, bool japanese = false)
{
    std::string out;
    for (std::size_t i = 0; i < skipped.size() && i < kNamesShown; ++i)
        out += "  " + skipped[i].name + (japanese ? "（" + inJapanese(skipped[i].reason) + "）\n"
                                                  : " (" + skipped[i].reason + ")\n");
    // With 23 skipped events, 20 are named and the last line counts the other 3.
    if (skipped.size() > kNamesShown)
        out += "  " + std::to_string(skipped.size() - kNamesShown) + more + "\n";
    return out;
}

} // namespace

ImportSummary ImportEntries(core::ProfileStore &store, const ReadResult &read, bool replace)
{
    ImportSummary s;
    if (!read.ok) {
        s.error = read.error;
        return s;
    }
    s.skipped = read.skipped;

    // One entry a day: later events of the day join the first.
    std::map<std::pair<uint16_t, uint16_t>, EventEntry> days;
    for (const EventEntry &e : read.entries) {
        // try_emplace leaves a day already present untouched, so the first event is the base and
        // file order decides the order of the joined comments.
        auto [it, fresh] = days.try_emplace({e.entry.month, e.entry.day}, e);
        if (fresh) {
            s.cut += e.cut ? 1 : 0;
            continue;
        }
        ++s.joined;
        Entry &into = it->second.entry;
        into.flags |= e.entry.flags;
        if (!e.entry.comment.empty() && into.comment != e.entry.comment) {
            std::string joined = into.comment.empty() ? e.entry.comment : into.comment + kJoin + e.entry.comment;
            // The limit counts Shift_JIS bytes, not UTF-8 ones: comments of 200 and 60 bytes with
            // the two-byte "、" make 262, over 251, and are cut.
            if (core::sjis::byteLength(joined) > core::kMaxCommentBytes) {
                joined = core::sjis::truncateUtf8(joined, core::kMaxCommentBytes);
                // A day counts once in cut, however many of its events overflow.
                if (!it->second.cut)
                    ++s.cut;
                it->second.cut = true;
            }
            into.comment = std::move(joined);
        }
    }

    std::vector<core::ProfileWrite> writes;
    for (const auto &[day, e] : days) {
        const std::string section = core::MonthSection(day.first);
        const std::string key = core::IntText(day.second);
        const std::string value = StoredValue(e.entry);
        const std::string existing = store.getString(section, key, "");
        if (!existing.empty()) {
            const core::ScheduleValue old = core::ParseScheduleValue(existing);
            // The old value is parsed and written out again before comparing, so another spelling
            // of the same entry still counts as unchanged. A value that doesn't parse never does,
            // and is kept or replaced like a differing entry.
            if (old.valid && StoredValue({day.first, day.second, old.flags, old.comment}) == value) {
                ++s.unchanged;
                continue;
            }
            if (!replace) {
                ++s.kept;
                continue;
            }
            ++s.replaced;
        }
        ++s.imported;
        writes.push_back({section, key, value});
    }
    // Without writes the store isn't called and the import still succeeds, for instance when every
    // day was kept.
    if (!writes.empty() && !store.writeMany(writes)) {
        s.error = "the profile could not be written";
        // Both were counted while collecting, before the store was asked, so they are taken back.
        s.imported = s.replaced = 0;
        return s;
    }
    s.ok = true;
    return s;
}

std::string SummaryText(const ImportSummary &s)
{
    if (!s.ok)
        return "nothing imported: " + s.error + "\n";
    std::string out = std::to_string(s.imported) + " imported";
    // Replaced days are part of the first number: "5 imported (2 replaced)" means 3 new days.
    if (s.replaced)
        out += " (" + std::to_string(s.replaced) + " replaced)";
    out += ", " + std::to_string(s.kept) + " kept, " + std::to_string(s.unchanged) + " already there, "
           + std::to_string(s.cut) + " cut to 251 bytes, " + std::to_string(s.skipped.size()) + " skipped";
    if (s.joined)
        out += ", " + std::to_string(s.joined) + " joined to an event of the same day";
    out += "\n";
    if (!s.skipped.empty())
        out += "skipped:\n" + skippedLines(s.skipped, " more");
    return out;
}

std::string SummaryTextJa(const ImportSummary &s)
{
    if (!s.ok)
        return "読み込めませんでした: " + inJapanese(s.error) + "\n";
    std::string out = "読み込み " + std::to_string(s.imported) + " 件";
    if (s.replaced)
        out += "（置き換え " + std::to_string(s.replaced) + " 件）";
    out += "、既存を残したもの " + std::to_string(s.kept) + " 件、同じもの " + std::to_string(s.unchanged)
           + " 件、251 バイトに切り詰め " + std::to_string(s.cut) + " 件、読み飛ばし "
           + std::to_string(s.skipped.size()) + " 件";
    if (s.joined)
        out += "、同じ日にまとめたもの " + std::to_string(s.joined) + " 件";
    out += "\n";
    if (!s.skipped.empty())
        out += "読み飛ばした予定:\n" + skippedLines(s.skipped, " 件ほか", true);
    return out;
}

} // namespace ondrel::entrysync
