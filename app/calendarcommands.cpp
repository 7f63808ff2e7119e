// SPDX-License-Identifier: MIT
#include "app/calendarcommands.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <iostream>

#include "calendars/cache.h"
#include "calendars/calendarservice.h"
#include "calendars/secrets.h"
#include "calendars/sources.h"
#include "platform/profilefile.h"
#include "platform/profilepath.h"

namespace ondrel {

namespace {

using namespace calendars;

constexpr int kUpdateWaitMs = 20000;  // the sources' answers, all together
// events() checks its range against this, and its message spells out the 10 itself, so the two
// must change together. The end is inclusive: from 2024-01-01 a range may reach 2034-01-01 but not
// 2034-01-02.
constexpr int kMaxRangeYears = 10;

// The command line runs before any application object; the service needs an event loop.
struct Loop {
    // QCoreApplication keeps references to argc and argv, so both must outlive it. Members are
    // built in the order declared and destroyed in reverse, which is why app stands last.
    int argc = 1;
    char name[8] = "ondrel";
    char *argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
};

// A text as one field of a line: tabs and line breaks would split it.
std::string field(std::string s)
{
    // The cast keeps UTF-8 text whole: where char is signed, a byte from 0x80 up would be negative
    // and count as below 0x20.
    for (char &c : s)
        if (c == '\t' || c == '\n' || c == '\r' || (static_cast<unsigned char>(c) < 0x20))
            c = ' ';
    return s;
}

std::string hhmm(int minutes)
{
    // Hours are not wrapped at a day's end: 545 gives 09:05 and 1440 gives 24:00.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minutes / 60, minutes % 60);
    return buf;
}

// Both dates are checked before the loop and the service are built, so a wrong argument ends at
// once with status 2. One or two arguments are certain here, because parse() enforces the counts
// given in AddCalendarOptions().
CommandLineResult events(const std::vector<std::string> &args)
{
    int y1, m1, d1, y2, m2, d2;
    if (!ParseIsoDate(args[0], y1, m1, d1))
        return Finished(2, {}, "ondrel: " + Quoted(args[0]) + " is not a date (YYYY-MM-DD)\n");
    const std::string &last = args.size() > 1 ? args[1] : args[0];
    if (!ParseIsoDate(last, y2, m2, d2))
        return Finished(2, {}, "ondrel: " + Quoted(last) + " is not a date (YYYY-MM-DD)\n");
    const QDate from(y1, m1, d1), to(y2, m2, d2);
    if (to < from)
        return Finished(2, {}, "ondrel: the range ends before it begins\n");
    if (to > from.addYears(kMaxRangeYears))
        return Finished(2, {}, "ondrel: a range of more than 10 years\n");

    // Declared before the service, so the application object is still there while the service is
    // destroyed.
    Loop loop;
    ServiceOptions options;
    options.timers = false;
    options.watchFiles = false;
    options.warm = false; // only the range asked is expanded
    CalendarService service(platform::ProfilePath(), nullptr, options);
    std::string err;
    if (service.hasSources()) {
        // The quit() in this callback ends the exec() below. As quit() does nothing before the
        // loop runs, the callback has to arrive from inside it.
        service.updateAll(kUpdateWaitMs, [&](const QStringList &late) {
            for (const QString &name : late)
                err += "ondrel: " + field(name.toStdString()) + " did not answer in time; its last copy is shown\n";
            QCoreApplication::quit();
        });
        QCoreApplication::exec();
        // Failures become lines for standard error while the status stays 0, since the events at
        // hand are still printed. Disabled sources are passed over.
        for (const SourceInfo &s : service.sources())
            if (!s.lastError.isEmpty() && s.enabled)
                err += "ondrel: " + field(s.name.toStdString()) + ": " + s.lastError.toStdString()
                       + (s.lastUpdate.isValid() ? "; its last copy is shown\n" : "\n");
    }
    const auto index = service.eventsBetween(from, to);
    std::string out;
    // Both ends are included. An event that the index lists on several days gets a line for each,
    // and a day without events prints nothing.
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        const std::string day = d.toString(Qt::ISODate).toStdString();
        for (const DayEvent &e : index->eventsOn(d.year(), d.month(), d.day())) {
            out += day + '\t';
            out += e.allDay ? std::string("all-day") : hhmm(e.startMinute) + "-" + hhmm(e.endMinute);
            out += '\t' + field(e.calendar) + '\t' + field(e.summary) + '\n';
        }
    }
    return Finished(0, out, err);
}

// The modifiers are read first, then the password if a user was named, and last the service tries
// the source. A failure at one stage returns before the next begins.
CommandLineResult addCalendar(const std::vector<std::string> &args)
{
    SourceFields fields;
    fields.url = QString::fromStdString(args[0]);
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string &w = args[i];
        // --caldav has no value, so i stays put; the other modifiers take the next word. With URL,
        // --name, Work, --caldav the name is read at i = 1, which moves i to 2, and the next round
        // finds --caldav at 3.
        const std::string value = w == "--caldav" || i + 1 >= args.size() ? std::string() : args[++i];
        if (w == "--name")
            fields.name = QString::fromStdString(value);
        else if (w == "--user")
            fields.user = QString::fromStdString(value);
        else if (w == "--caldav")
            fields.caldav = true;
        else if (w == "--color") {
            const auto rgb = ParseColor(value);
            if (!rgb)
                return Finished(2, {}, "ondrel: " + Quoted(value) + " is not a colour (#RRGGBB)\n");
            fields.color = QColor::fromRgb(*rgb);
        }
    }
    Loop loop;
    QString password;
    if (!fields.user.isEmpty()) {
        // Asked before the password is read, so that nothing is typed for nothing.
        SecretStore secrets;
        bool available = false;
        secrets.check([&](bool a) {
            available = a;
            QCoreApplication::quit();
        });
        QCoreApplication::exec();
        if (!available)
            return Finished(1, {}, "ondrel: no Secret Service is running (gnome-keyring, KWallet, KeePassXC), so the "
                               "password could not be stored; start one, or add the calendar in the window, "
                               "which keeps it for the session\n");
        // End of input leaves the password empty. One carriage return from a CRLF line end is
        // dropped; other blanks stay part of the password.
        std::string line;
        std::getline(std::cin, line);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        password = QString::fromStdString(line);
    }
    ServiceOptions options;
    options.timers = false;
    options.watchFiles = false;
    CalendarService service(platform::ProfilePath(), nullptr, options);
    QString error;
    // An empty e means success. The lambda writes to a local by reference, so error has its
    // meaning only once exec() has returned.
    service.addSource(fields, password, [&](const QString &e) {
        error = e;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    if (!error.isEmpty())
        return Finished(1, {}, "ondrel: cannot add " + Quoted(args[0]) + ": " + error.toStdString() + "\n");
    std::string out;
    // The new source is found by its address to learn its number: as typed without surrounding
    // blanks, or as QUrl writes it without user name and password. If neither form matches, the
    // plain text below is printed.
    for (const SourceInfo &s : service.sources())
        if (s.url == fields.url.trimmed() || s.url == QUrl(fields.url.trimmed()).adjusted(QUrl::RemoveUserInfo).toString()) {
            out = "added Calendar" + std::to_string(s.number) + ": " + field(s.name.toStdString());
            if (!s.calendars.isEmpty())
                out += " (" + std::to_string(s.calendars.size()) + " calendars)";
            out += "\n";
        }
    if (out.empty())
        out = "added\n";
    return Finished(0, out);
}

CommandLineResult listCalendars(const std::vector<std::string> &)
{
    platform::FileProfileStore store(platform::ProfilePath());
    std::string out;
    for (const SourceConfig &s : ReadSources(store)) {
        const auto cached = LoadCacheState(s);
        // The state is put together in parts, for example: updated 2024-05-01 09:30, 3 events left
        // out; last update failed: timeout.
        std::string state = "never updated";
        if (cached && cached->lastUpdate.isValid())
            state = "updated " + cached->lastUpdate.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
        if (cached && cached->skipped > 0)
            state += ", " + std::to_string(cached->skipped) + " events left out";
        if (cached && !cached->lastError.isEmpty())
            state += "; last update failed: " + field(cached->lastError.toStdString());
        out += "Calendar" + std::to_string(s.number) + '\t' + field(s.name) + '\t' + s.kind + '\t' + field(s.url)
               + '\t' + (s.user.empty() ? std::string("-") : field(s.user)) + '\t' + FormatColor(s.rgb) + '\t'
               + (s.enabled ? "on" : "off") + '\t' + state + '\n';
        // An account's calendars follow its line, indented by two spaces. One without a colour of
        // its own shows the account's.
        for (const AccountCalendar &c : s.calendars)
            out += "  " + field(c.name) + '\t' + field(c.href) + '\t' + FormatColor(c.rgb.value_or(s.rgb)) + '\t'
                   + (c.enabled ? "on" : "off") + '\n';
    }
    return Finished(0, out);
}

CommandLineResult removeCalendar(const std::vector<std::string> &args)
{
    const std::string &which = args[0];
    // 0 stands for not found and -1 for an ambiguous name, so a source's own number has to be
    // positive.
    int number = 0;
    {
        // The block ends the store's life before the service below opens the same profile.
        platform::FileProfileStore store(platform::ProfilePath());
        const std::vector<SourceConfig> all = ReadSources(store);
        // The first match stores its number, a second turns it into -1, and further ones leave it
        // there: 0, 3, -1, -1.
        for (const SourceConfig &s : all)
            if (s.name == which)
                number = number == 0 ? s.number : -1;
        // Names win: a source that is named Calendar2 is chosen before the one numbered 2.
        if (number == 0)
            for (const SourceConfig &s : all)
                if (which == "Calendar" + std::to_string(s.number) || which == s.url)
                    number = s.number;
    }
    if (number == 0)
        return Finished(2, {}, "ondrel: no calendar named " + Quoted(which) + " (see 'ondrel --calendars')\n");
    if (number < 0)
        return Finished(2, {}, "ondrel: more than one calendar is named " + Quoted(which)
                               + "; name it as CalendarN (see 'ondrel --calendars')\n");
    Loop loop;
    ServiceOptions options;
    options.timers = false;
    options.watchFiles = false;
    CalendarService service(platform::ProfilePath(), nullptr, options);
    service.removeSource(number, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    return Finished(0, "removed Calendar" + std::to_string(number) + "\n");
}

} // namespace

bool ParseIsoDate(const std::string &text, int &year, int &month, int &day)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    // Past this check stoi() sees just two or four digits, so it cannot throw.
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (text[i] < '0' || text[i] > '9')
            return false;
    const int y = std::stoi(text.substr(0, 4)), m = std::stoi(text.substr(5, 2)), d = std::stoi(text.substr(8, 2));
    // 0000-01-01 fails on the year and 2023-02-29 on isValid(). The outputs are written after
    // this, so a refused text leaves them as they were.
    if (y < 1 || !QDate::isValid(y, m, d))
        return false;
    year = y;
    month = m;
    day = d;
    return true;
}

void AddCalendarOptions(CommandLine &cl)
{
    cl.add({"--events", "", "FROM [TO]", 1, 2,
            "bring your calendars up to date (at most 20 s) and print\n"
            "                      their events from FROM to TO (YYYY-MM-DD, TO defaults\n"
            "                      to FROM), one line per event and day, and exit",
            events});
    // The flags tell parse() which modifiers take a value. They must agree with the loop in
    // addCalendar(), which pairs words and values again by name.
    cl.add({"--add-calendar", "", "URL [--name N] [--user U] [--color C] [--caldav]", 1, 1,
            "add an iCalendar feed (https://, webcal:// or a file) or,\n"
            "                      with --caldav, a CalDAV account, after one fetch to\n"
            "                      check it: N its name, C its colour (#RRGGBB); with\n"
            "                      --user U the password is read from standard input\n"
            "                      and kept in the Secret Service",
            addCalendar, {{"--name", true}, {"--user", true}, {"--color", true}, {"--caldav", false}}});
    cl.add({"--calendars", "", "", 0, 0, "list your calendars with their state and exit", listCalendars});
    cl.add({"--remove-calendar", "", "NAME", 1, 1,
            "remove a calendar (by name, CalendarN or address), its\n"
            "                      cached copy and its password, and exit",
            removeCalendar});
}

} // namespace ondrel
