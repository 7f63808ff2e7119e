// SPDX-License-Identifier: MIT
#include "app/cmdline.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "app/calendarcommands.h"
#include "app/entrycommands.h"

#include "core/calendar.h"
#include "core/holidays.h"
#include "core/koyomi.h"

#include <algorithm>

namespace ondrel {

namespace {

constexpr std::size_t kHelpColumn = 22; // where an option's help starts in --help

// An option's takesValue decides whether parse() steps over the word after it, so a wrong flag
// would make it misread the rest of the line.
struct QtOption {
    std::string_view name; // without dashes
    bool takesValue;
};

// What QApplication takes from the command line itself (Qt's documentation
// of QGuiApplication and QApplication). A session manager restarts the
// program with -session.
constexpr QtOption kQtOptions[] = {
    {"platform", true},     {"platformpluginpath", true}, {"platformtheme", true},
    {"plugin", true},       {"display", true},            {"session", true},
    {"style", true},        {"stylesheet", true},         {"qwindowgeometry", true},
    {"geometry", true},     {"qwindowicon", true},        {"qwindowtitle", true},
    {"title", true},        {"name", true},               {"reverse", false},
    {"widgetcount", false}, {"nograb", false},            {"dograb", false},
    {"sync", false},        {"visual", true},             {"ncols", true},
    {"cmap", false},        {"qmljsdebugger", true},
};

// Makes a text end in a line break and splits no lines. An empty text stays empty, and one that
// already ends in a break is returned as it is.
std::string wrap(const std::string &text)
{
    return text.empty() || text.back() == '\n' ? text : text + "\n";
}

} // namespace

// The dashes and any =value are cut off before the name is looked up. --platform=xcb is found as
// platform with takesValue false, as its value is already in the word; -sync=1 is refused because
// sync takes none. takesValue may be null and is written only on a match, so the caller sets it
// beforehand.
bool IsQtOption(std::string_view word, bool *takesValue)
{
    if (word.size() < 2 || word[0] != '-')
        return false;
    // The size check above makes word[1] readable. A bare -- leaves an empty name, which matches
    // no entry.
    std::string_view name = word.substr(word[1] == '-' ? 2 : 1);
    const std::size_t eq = name.find('=');
    const bool inlineValue = eq != std::string_view::npos;
    if (inlineValue)
        name = name.substr(0, eq);
    for (const QtOption &o : kQtOptions) {
        if (o.name == name && (o.takesValue || !inlineValue)) {
            if (takesValue)
                *takesValue = o.takesValue && !inlineValue;
            return true;
        }
    }
    return false;
}

// --help has to stay the first entry: parse() knows it by its place at the front of m_options, and
// its run is empty.
CommandLine::CommandLine(std::string program, std::string intro)
    : m_program(std::move(program)), m_intro(std::move(intro))
{
    // Every command line answers --help; parse() gives it the text.
    m_options.push_back({"--help", "-h", "", 0, 0, "show this help and exit", nullptr});
}

// Names are not compared with those already there. find() returns the first match, so a second
// option of the same name would not be reached. Adding can also move the entries, which ends the
// use of pointers from find().
void CommandLine::add(CommandLineOption option)
{
    m_options.push_back(std::move(option));
}

const CommandLineOption *CommandLine::find(std::string_view word) const
{
    // An empty short name is skipped, or else an empty argument would match the first option
    // without one.
    for (const CommandLineOption &o : m_options)
        if (word == o.name || (!o.shortName.empty() && word == o.shortName))
            return &o;
    return nullptr;
}

CommandLineResult Finished(int status, std::string out, std::string err)
{
    // run is true by default and would start the calendar, so it must be cleared here.
    CommandLineResult r;
    r.run = false;
    r.status = status;
    r.out = std::move(out);
    r.err = std::move(err);
    return r;
}

CommandLineResult CommandLine::error(const std::string &what) const
{
    // A typical line is: ondrel: unknown option '--foo' (see 'ondrel --help').
    CommandLineResult r;
    r.run = false;
    r.status = 2;
    r.err = m_program + ": " + what + " (see '" + m_program + " --help')\n";
    return r;
}

namespace {

// "-5": a negative number is an option's argument (a year to refuse in
// words), not an option.
bool negativeNumber(std::string_view word)
{
    // -5 passes, while a lone - and -5x do not. Neither does -2024-01-01, because of its later
    // dashes, so parse() treats it as an option.
    return word.size() > 1 && word[0] == '-'
        && word.find_first_not_of("0123456789", 1) == std::string_view::npos;
}

} // namespace

// One pass from left to right, in which each branch moves i past the words it uses. The chosen
// option is only remembered and runs after the loop, when the whole line has been accepted.
CommandLineResult CommandLine::parse(const std::vector<std::string> &args) const
{
    // The whole line is checked first: one wrong word and nothing runs.
    const CommandLineOption *first = nullptr;
    std::vector<std::string> firstValues;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string &word = args[i];
        bool qtValue = false;
        if (const CommandLineOption *o = find(word)) {
            std::vector<std::string> values;
            // Takes words up to maxArgs and stops at one that looks like an option. An empty word
            // counts as an argument and is tested first, since it has no first character.
            // --holidays -5 2024 yields both words, and ParseHolidayYears() then refuses the -5
            // with a fitting message.
            while (int(values.size()) < o->maxArgs && i + 1 < args.size()
                   && (args[i + 1].empty() || args[i + 1][0] != '-' || negativeNumber(args[i + 1])))
                values.push_back(args[++i]);
            if (int(values.size()) < o->minArgs)
                return error("option '" + word + "' needs " + o->argNames);
            // Modifiers may come in any order, but directly after the arguments. Each match starts
            // the search again for the next word, and the first word that is no modifier ends it.
            // URL --user ann --caldav gives the values URL, --user, ann, --caldav.
            for (bool more = true; more && i + 1 < args.size();) {
                more = false;
                for (const auto &[name, takesValue] : o->modifiers) {
                    if (args[i + 1] != name)
                        continue;
                    values.push_back(args[++i]);
                    if (takesValue) {
                        if (i + 1 >= args.size())
                            return error("option '" + name + "' needs a value");
                        // The value is taken whatever it looks like, even with a leading dash.
                        values.push_back(args[++i]);
                    }
                    more = true;
                    break;
                }
            }
            // An option without run, other than --help, is checked but leaves no trace in the
            // result. The same acting option given twice is refused as well.
            if (o->run || o == &m_options.front()) {
                // Each of these does one thing and ends: a second would be left undone.
                if (first)
                    return error("options '" + first->name + "' and '" + o->name + "' cannot be used together");
                first = o;
                firstValues = std::move(values);
            }
        } else if (IsQtOption(word, &qtValue)) {
            // ++i is evaluated only when a value is due, and steps over it unread. Without this
            // the value would be reported as an unexpected argument.
            if (qtValue && ++i >= args.size())
                return error("option '" + word + "' needs a value");
        } else if (!word.empty() && word[0] == '-') {
            return error("unknown option '" + word + "'");
        } else {
            return error("unexpected argument '" + word + "'");
        }
    }
    // The default result has run set, so an empty line or one with only Qt's options starts the
    // calendar.
    if (!first)
        return {};
    // Handled before the call below, because --help has an empty run and calling an empty
    // std::function throws.
    if (first == &m_options.front()) {
        CommandLineResult r;
        r.run = false;
        r.out = help();
        return r;
    }
    return first->run(firstValues);
}

int EmitResult(const CommandLineResult &result, std::FILE *out, std::FILE *err)
{
    int status = result.status;
    // Cleared so that the value saved below comes from these writes and not from something
    // earlier. The stream is called only if out was written in full, so its text cannot follow a
    // gap.
    errno = 0;
    bool written = std::fwrite(result.out.data(), 1, result.out.size(), out) == result.out.size();
    if (written && result.stream)
        written = result.stream(out);
    // stdio buffers its output, so a full disk may show only when it is flushed.
    written = written && std::fflush(out) == 0 && !std::ferror(out);
    // Saved now, because writing err may change errno before the message is made.
    const int why = errno;
    std::fputs(result.err.c_str(), err);
    // Lost output overrides the result's own status, whether that was 0 or 2.
    if (!written) {
        std::fprintf(err, "ondrel: cannot write the output: %s\n",
                     why != 0 ? std::strerror(why) : "write error");
        status = 1;
    }
    std::fflush(err);
    return status;
}

std::string CommandLine::help() const
{
    std::string out = "Usage: " + m_program + " [OPTION]...\n";
    if (!m_intro.empty())
        out += wrap(m_intro) + "\n";
    out += "Options:\n";
    for (const CommandLineOption &o : m_options) {
        // Four blanks stand in for a short name and its comma, so the long names line up.
        std::string left = "  " + (o.shortName.empty() ? std::string("    ") : o.shortName + ", ") + o.name;
        if (!o.argNames.empty())
            left += " " + o.argNames;
        // An option too long for the column has its help on a line of its own.
        if (left.size() + 2 > kHelpColumn)
            left += "\n";
        // At least two blanks must part an option from its help, so up to 20 characters stay on
        // the line: --help takes 12 and is padded to 22. --holidays FROM [TO] takes 26, so it gets
        // a line break and then 22 blanks. Further lines of a help text carry their own
        // indentation.
        left.resize(left.back() == '\n' ? left.size() + kHelpColumn : kHelpColumn, ' ');
        out += left + o.help + "\n";
    }
    out += "\nQt's own options, such as -display and -platform, are accepted too.\n";
    return out;
}

std::string Quoted(std::string_view arg)
{
    constexpr std::size_t kMaxQuoted = 40; // bytes
    std::string out = "\"";
    std::size_t n = std::min(arg.size(), kMaxQuoted);
    // Steps back while the first byte left out is a continuation byte. With 39 ASCII letters and
    // then a two-byte character, byte 40 is its second half, so n drops to 39 and the character is
    // left out whole. A text of 40 bytes or less skips the loop.
    while (n > 0 && n < arg.size() && (static_cast<unsigned char>(arg[n]) & 0xC0) == 0x80)
        --n; // not inside a UTF-8 sequence
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(arg[i]);
        out += c < 0x20 || c == 0x7F ? '?' : char(c);
    }
    if (n < arg.size())
        out += "...";
    return out + "\"";
}

bool ParseInteger(std::string_view text, long long &value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Covers an empty text as well as a lone sign.
    if (i == text.size())
        return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        // Limiting v at each digit keeps the next multiplication far from overflow, however long
        // the text. The loop still reads to the end, so a letter after many digits is refused.
        v = std::min(v * 10 + (text[i] - '0'), 1LL << 40);
    }
    value = negative ? -v : v;
    return true;
}

namespace {

// YYYY-MM-DD with digits only, a real Gregorian date.
bool ParseIsoDate(std::string_view text, core::CivilDate &date)
{
    // This overload takes a CivilDate and serves --koyomi; the one for the calendar options fills
    // three ints.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    int parts[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (std::size_t i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            parts[p] = parts[p] * 10 + (text[i] - '0');
        }
    }
    // The month is checked first, so DaysInMonth() is asked about a real month only. 2023-02-29
    // fails on the last test.
    if (parts[1] < 1 || parts[1] > 12 || parts[2] < 1
        || parts[2] > core::DaysInMonth(uint16_t(parts[0]), uint16_t(parts[1])))
        return false;
    date = {parts[0], parts[1], parts[2]};
    return true;
}

bool Before(const core::CivilDate &a, const core::CivilDate &b)
{
    // Equal dates give false, so a range of one day is accepted.
    return a.year != b.year ? a.year < b.year : a.month != b.month ? a.month < b.month : a.day < b.day;
}

} // namespace

bool ParseKoyomiRange(const std::vector<std::string> &args, core::CivilDate &from, core::CivilDate &to,
                      std::string &error)
{
    const std::string usage = "usage: --koyomi FROM [TO], dates YYYY-MM-DD from 1873-01-01 to 2100-12-31";
    if (args.empty() || args.size() > 2) {
        error = (args.empty() ? "--koyomi needs a date; " : "--koyomi takes at most two dates; ") + usage;
        return false;
    }
    // Dates are gathered here and copied out at the very end, which leaves from and to untouched
    // on failure.
    core::CivilDate dates[2];
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string which = std::string("--koyomi: ") + (i == 0 ? "FROM " : "TO ") + Quoted(args[i]);
        if (!ParseIsoDate(args[i], dates[i])) {
            error = which + " is not a date YYYY-MM-DD; " + usage;
            return false;
        }
        if (!core::KoyomiCovers(dates[i].year, dates[i].month, dates[i].day)) {
            error = which + " is outside the days 1873-01-01 to 2100-12-31";
            return false;
        }
    }
    if (args.size() == 1)
        dates[1] = dates[0];
    // With one argument both dates are equal and this is false, so args[1] is read only when it
    // exists.
    if (Before(dates[1], dates[0])) {
        error = "--koyomi: FROM " + args[0] + " comes after TO " + args[1];
        return false;
    }
    from = dates[0];
    to = dates[1];
    return true;
}

bool ParseHolidayYears(const std::vector<std::string> &args, core::YearRange &range,
                       std::string &error)
{
    const std::string usage = "usage: --holidays FROM [TO], years from 1 to 9999";
    if (args.empty() || args.size() > 2) {
        error = (args.empty() ? "--holidays needs a year; " : "--holidays takes at most two years; ")
            + usage;
        return false;
    }
    // Wider than int, because ParseInteger() can return up to 2^40. Such a number then fails the
    // range test below and is called out of range, not malformed.
    long long years[2] = {0, 0};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string which = std::string("--holidays: ") + (i == 0 ? "FROM " : "TO ")
            + Quoted(args[i]);
        if (!ParseInteger(args[i], years[i])) {
            error = which + " is not a whole number; " + usage;
            return false;
        }
        if (years[i] < 1 || years[i] > 9999) {
            error = which + " is outside the years 1 to 9999";
            return false;
        }
    }
    if (args.size() == 1)
        years[1] = years[0];
    if (years[0] > years[1]) {
        error = "--holidays: FROM " + std::to_string(years[0]) + " comes after TO "
            + std::to_string(years[1]);
        return false;
    }
    // The casts lose nothing, as both years are between 1 and 9999 here.
    range = {int(years[0]), int(years[1])};
    return true;
}

CommandLine ProgramCommandLine(const std::string &version)
{
    CommandLine cl("ondrel",
                   "A desktop calendar with a small scheduler, drawn over the desktop wallpaper.\n"
                   "\n"
                   "Its placement, options and schedule are kept in one file, ONDREL.INI. The\n"
                   "file is beside the program when that folder can be written and is not a\n"
                   "system folder (/usr, /bin, /sbin and below); otherwise it is\n"
                   "$XDG_CONFIG_HOME/ondrel/ONDREL.INI, or ~/.config/ondrel/ONDREL.INI when\n"
                   "XDG_CONFIG_HOME is not set.\n"
                   "\n"
                   "Started again with the same file, it brings the calendar already running\n"
                   "to the front instead of opening a second one.\n");
    // version is captured by copy, since the option outlives this function's argument.
    cl.add({"--version", "-V", "", 0, 0, "show the version and exit", [version](const std::vector<std::string> &) {
                CommandLineResult r;
                r.run = false;
                r.out = "ondrel " + version + "\n";
                return r;
            }});
    cl.add({"--koyomi", "", "FROM [TO]", 1, 2,
            "print the old calendar's date, the rokuyo and the solar\n"
            "                      term of each day FROM to TO (YYYY-MM-DD,\n"
            "                      1873-01-01 to 2100-12-31) and exit",
            [](const std::vector<std::string> &args) {
                CommandLineResult r;
                r.run = false;
                core::CivilDate from, to;
                std::string error;
                if (!ParseKoyomiRange(args, from, to, error)) {
                    r.status = 2;
                    r.err = "ondrel: " + error + "\n";
                    return r;
                }
                r.out = core::KoyomiText(from, to);
                return r;
            }});
    cl.add({"--holidays", "", "FROM [TO]", 1, 2,
            "print Japan's national holidays of the years FROM to TO\n"
            "                      (TO defaults to FROM) and exit",
            [](const std::vector<std::string> &args) {
                CommandLineResult r;
                r.run = false;
                core::YearRange range;
                std::string error;
                if (!ParseHolidayYears(args, range, error)) {
                    r.status = 2;
                    r.err = "ondrel: " + error + "\n";
                    return r;
                }
                // The stream is called by EmitResult() after this lambda has returned, so range is
                // captured by value. A short write returns false to WriteHolidaysText(), whose own
                // result tells EmitResult() whether the output was complete.
                r.stream = [range](std::FILE *out) {
                    return core::WriteHolidaysText(range, [out](std::string_view text) {
                        return std::fwrite(text.data(), 1, text.size(), out) == text.size();
                    });
                };
                return r;
            }});
    // The order of these calls is the order in --help: the entry options, then the calendar
    // options.
    AddEntryOptions(cl);
    AddCalendarOptions(cl);
    return cl;
}

} // namespace ondrel
