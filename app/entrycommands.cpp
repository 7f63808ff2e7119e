// SPDX-License-Identifier: MIT
#include "app/entrycommands.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "entrysync/entryical.h"
#include "entrysync/import.h"
#include "platform/profilefile.h"
#include "platform/profilepath.h"

namespace ondrel {

namespace {

CommandLineResult done(int status, std::string out, std::string err = {})
{
    CommandLineResult r;
    r.run = false;
    r.status = status;
    r.out = std::move(out);
    r.err = std::move(err);
    return r;
}

std::string why() { return std::strerror(errno); }

// The whole of a file of at most limit bytes; false with error in words otherwise.
bool readFile(const std::string &path, std::size_t limit, std::string &text, std::string &error)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot read " + Quoted(path) + ": " + why();
        return false;
    }
    struct stat st {};
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        error = "cannot read " + Quoted(path) + ": it is a folder";
        return false;
    }
    char buf[65536];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        text.append(buf, n);
        if (text.size() > limit) {
            std::fclose(f);
            error = Quoted(path) + " is larger than 50 MB";
            return false;
        }
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        error = "cannot read " + Quoted(path) + ": " + why();
    return !failed;
}

CommandLineResult exportIcs(const std::vector<std::string> &args)
{
    const std::string profile = platform::ProfilePath();
    platform::FileProfileStore store(profile);
    std::vector<std::string> bad;
    const std::vector<entrysync::Entry> entries = entrysync::ReadEntries(store, &bad);
    const std::time_t now = std::time(nullptr);
    struct stat st {};
    const std::time_t modified = stat(profile.c_str(), &st) == 0 ? st.st_mtime : now;
    const std::string text = entrysync::ExportText(entries, now, modified);

    std::string err;
    for (const std::string &day : bad)
        err += "ondrel: " + day + " left out: its flags are not hexadecimal\n";
    if (args.empty())
        return done(0, text, err);
    std::FILE *f = std::fopen(args[0].c_str(), "wb");
    if (!f)
        return done(1, {}, err + "ondrel: cannot write " + Quoted(args[0]) + ": " + why() + "\n");
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !written)
        return done(1, {}, err + "ondrel: cannot write " + Quoted(args[0]) + ": " + why() + "\n");
    return done(0, std::to_string(entries.size()) + " entries written to " + args[0] + "\n", err);
}

CommandLineResult importIcs(const std::vector<std::string> &args)
{
    bool replace = false;
    for (std::size_t i = 1; i < args.size(); ++i)
        replace |= args[i] == "--replace";
    std::string text, error;
    if (!readFile(args[0], entrysync::kMaxCalendarBytes, text, error))
        return done(1, {}, "ondrel: " + error + "\n");
    platform::FileProfileStore store(platform::ProfilePath());
    const entrysync::ImportSummary s =
        entrysync::ImportEntries(store, entrysync::ReadCalendar(text), replace);
    if (!s.ok)
        return done(1, {}, "ondrel: " + args[0] + ": " + entrysync::SummaryText(s));
    return done(0, entrysync::SummaryText(s));
}

} // namespace

void AddEntryOptions(CommandLine &cl)
{
    cl.add({"--export-ics", "", "[FILE]", 0, 1,
            "write every entry as iCalendar to FILE (standard output\n"
            "                      without it) and exit",
            exportIcs});
    cl.add({"--import-ics", "", "FILE [--replace]", 1, 1,
            "bring the yearly and one-day all-day events of FILE in\n"
            "                      as entries (a day's own entry is kept unless\n"
            "                      --replace) and exit",
            importIcs, {{"--replace", false}}});
}

} // namespace ondrel
