// SPDX-License-Identifier: MIT
#include "app/entrycommands.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <iostream>
#include <optional>

#include "calendars/caldavclient.h"
#include "calendars/secrets.h"
#include "entrysync/entryical.h"
#include "entrysync/import.h"
#include "entrysync/syncrun.h"
#include "entrysync/syncstate.h"
#include "platform/profilefile.h"
#include "platform/profilepath.h"

namespace ondrel {

namespace {

// Carries out the five command-line options that export, import and sync the entries, and
// registers them on the command line. Each handler opens the profile store, does its work and
// returns a CommandLineResult with the exit status and the texts for output and errors, so none of
// them prints anything itself. Export and import run straight through. The sync handlers go
// through withEventLoop, which turns a chain of callbacks back into a plain return value: every
// path of the chain has to end in a call to finish, or the loop keeps running.
std::string why() { return std::strerror(errno); }

// The whole of a file of at most limit bytes; false with error in words otherwise.
bool readFile(const std::string &path, std::size_t limit, std::string &text, std::string &error)
{
    // Text is appended to, not replaced, so the caller passes an empty string. After a failure it
    // may still hold the part read so far.
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot read " + Quoted(path) + ": " + why();
        return false;
    }
    struct stat st {};
    // On Linux fopen opens a folder for reading without complaint and only the read fails, so the
    // folder is caught here to give a clearer message. If fstat itself fails, the reading goes
    // ahead.
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        error = "cannot read " + Quoted(path) + ": it is a folder";
        return false;
    }
    char buf[65536];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        text.append(buf, n);
        // Checked after each block, so an oversized file is given up at most one 64 KiB buffer
        // past the limit instead of being read whole. A file of exactly limit bytes passes.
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

// Days that cannot be read do not fail the export: they are named in the error text while the rest
// is written with status 0.
CommandLineResult exportIcs(const std::vector<std::string> &args)
{
    const std::string profile = platform::ProfilePath();
    platform::FileProfileStore store(profile);
    std::vector<std::string> bad;
    const std::vector<entrysync::Entry> entries = entrysync::ReadEntries(store, &bad);
    const std::time_t now = std::time(nullptr);
    struct stat st {};
    // The profile file's modification time goes into the export; when the file cannot be examined,
    // the current time stands in for it.
    const std::time_t modified = stat(profile.c_str(), &st) == 0 ? st.st_mtime : now;
    const std::string text = entrysync::ExportText(entries, now, modified);

    std::string err;
    for (const std::string &day : bad)
        err += "ondrel: " + day + " left out: its flags are not hexadecimal\n";
    // Without FILE the calendar text itself is the output, so the notes about left-out days travel
    // only in the error text and cannot mix with it.
    if (args.empty())
        return Finished(0, text, err);
    std::FILE *f = std::fopen(args[0].c_str(), "wb");
    if (!f)
        return Finished(1, {}, err + "ondrel: cannot write " + Quoted(args[0]) + ": " + why() + "\n");
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fwrite may only fill the stdio buffer, so a full disk can first show when fclose flushes it;
    // both results count. fclose stands first in the condition so that the file is closed after a
    // short write too.
    if (std::fclose(f) != 0 || !written)
        return Finished(1, {}, err + "ondrel: cannot write " + Quoted(args[0]) + ": " + why() + "\n");
    return Finished(0, std::to_string(entries.size()) + " entries written to " + args[0] + "\n", err);
}

// Needs at least one argument, the file name. The file is read completely before the store is
// opened, so an unreadable file leaves the profile untouched.
CommandLineResult importIcs(const std::vector<std::string> &args)
{
    bool replace = false;
    for (std::size_t i = 1; i < args.size(); ++i)
        replace |= args[i] == "--replace";
    std::string text, error;
    if (!readFile(args[0], entrysync::kMaxCalendarBytes, text, error))
        return Finished(1, {}, "ondrel: " + error + "\n");
    platform::FileProfileStore store(platform::ProfilePath());
    const entrysync::ImportSummary s =
        entrysync::ImportEntries(store, entrysync::ReadCalendar(text), replace);
    if (!s.ok)
        return Finished(1, {}, "ondrel: " + args[0] + ": " + entrysync::SummaryText(s));
    return Finished(0, entrysync::SummaryText(s));
}

using Keep = std::vector<std::shared_ptr<QObject>>;

// The sync options talk to servers and the Secret Service, which answer
// through Qt's event loop: one application object for the option's run.
template <typename Work>
CommandLineResult withEventLoop(Work work)
{
    // QCoreApplication keeps references to argc and argv, which must stay valid as long as it
    // exists; static storage sees to that.
    static int argc = 1;
    static char name[] = "ondrel";
    static char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    std::optional<CommandLineResult> result;
    QEventLoop loop;
    Keep keep; // the clients live until the loop ends, and go before the application
    // The callback holds references to result and loop in this frame. It may be copied into any
    // number of later callbacks, but must not be called once this function has returned.
    work([&](CommandLineResult r) {
        result = std::move(r);
        loop.quit();
    }, keep);
    // Work may finish before it returns, as when a check fails at once. A quit before exec has no
    // effect, so entering the loop then would wait for an end that has already been announced.
    if (!result)
        loop.exec();
    keep.clear();
    return *result;
}

using Finish = std::function<void(CommandLineResult)>;

CommandLineResult failed(const QString &why)
{
    return Finished(1, {}, "ondrel: " + why.toStdString() + "\n");
}

// The password the Secret Service keeps for config, or Finished(failure).
void withPassword(calendars::SecretStore &secrets, const entrysync::SyncConfig &config, const Finish &finish,
                  std::function<void(const QString &)> next)
{
    // Without a user there is nothing to look up: next runs at once with a null password, and the
    // Secret Service is not needed. Otherwise exactly one of next and finish is called, later. The
    // callbacks copy config but only refer to secrets, which the caller must keep alive.
    if (config.user.isEmpty()) {
        next({});
        return;
    }
    secrets.check([&secrets, config, finish, next](bool available) {
        if (!available) {
            finish(failed(QStringLiteral("no Secret Service is running to give the password of %1").arg(config.user)));
            return;
        }
        secrets.lookup(config.url, config.user, [config, finish, next](std::optional<QString> pw, QString error) {
            if (!pw) {
                // No password and no error means that nothing is stored, so the message points to
                // the setup; an error from the lookup is passed on as it is.
                finish(failed(error.isEmpty() ? QStringLiteral("no password is stored for %1 at %2 (ondrel --sync-setup)")
                                                    .arg(config.user, config.url)
                                              : error));
                return;
            }
            next(*pw);
        });
    });
}

CommandLineResult syncOnce(const std::vector<std::string> &)
{
    const std::string profile = platform::ProfilePath();
    platform::FileProfileStore store(profile);
    const entrysync::SyncConfig config = entrysync::ReadSyncConfig(store);
    if (config.url.isEmpty())
        return Finished(1, {}, "ondrel: no sync is set up (ondrel --sync-setup URL [--user USER])\n");
    // Capturing the locals by reference works because withEventLoop does not return before finish
    // has been called, so store and config outlast the run.
    return withEventLoop([&](Finish finish, Keep &keep) {
        auto secrets = std::make_shared<calendars::SecretStore>();
        auto run = std::make_shared<entrysync::SyncRun>(store, profile);
        // The callback below takes only a plain pointer to run; this list is what keeps both
        // objects alive until the loop has ended.
        keep = {secrets, run};
        withPassword(*secrets, config, finish, [run = run.get(), config, finish](const QString &password) {
            run->start(config, password, [finish](const entrysync::SyncOutcome &o) {
                std::string notes;
                for (const QString &n : o.notes)
                    notes += n.toStdString() + "\n";
                if (!o.ok) {
                    finish(Finished(1, notes, "ondrel: sync: " + o.error.toStdString() + "\n"));
                    return;
                }
                // Conflicts are only counted: a run with o.ok set gives status 0 even when there
                // were some.
                finish(Finished(0, notes + "in step: " + std::to_string(o.sent) + " sent, " + std::to_string(o.removed)
                                   + " removed on the server, " + std::to_string(o.received) + " brought in, "
                                   + std::to_string(o.conflicts) + " conflicts\n"));
            });
        });
    });
}

CommandLineResult syncSetup(const std::vector<std::string> &args)
{
    entrysync::SyncConfig config{QString::fromStdString(args[0]), {}};
    // The bound i + 1 leaves room for the value after --user. With URL --user ann the size is 3: i
    // = 1 matches, the user becomes args[2], and the loop ends. A later --user replaces an earlier
    // one.
    for (std::size_t i = 1; i + 1 < args.size(); ++i)
        if (args[i] == "--user")
            config.user = QString::fromStdString(args[++i]);
    const QUrl url(config.url);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty())
        return Finished(2, {}, "ondrel: --sync-setup: " + Quoted(args[0]) + " is not an http or https address\n");
    // The address is written to the profile and repeated in messages, so a password inside it
    // would show up in both.
    if (!url.userInfo().isEmpty())
        return Finished(2, {}, "ondrel: --sync-setup: give the user with --user and the password on standard input, not in the address\n");
    QString password;
    if (!config.user.isEmpty()) {
        std::string line;
        std::getline(std::cin, line);
        // getline removes only the line feed; input with CRLF ends would otherwise leave a
        // carriage return at the end of the password.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        password = QString::fromStdString(line);
    }
    const std::string profile = platform::ProfilePath();
    platform::FileProfileStore store(profile);
    return withEventLoop([&](Finish finish, Keep &keep) {
        auto secrets = std::make_shared<calendars::SecretStore>();
        auto client = std::make_shared<calendars::CalDavClient>();
        keep = {secrets, client};
        client->setCredentials(config.user, password);
        // Checked once before it is kept: a calendar, and the sign-in taken.
        client->calendarInfo(url, [&store, secrets = secrets.get(), config, password, finish](
                                      const calendars::DavResult &r, const calendars::DavCalendar &cal) {
            if (!r.ok() || !cal.events) {
                finish(failed(QStringLiteral("--sync-setup: %1: %2")
                                  .arg(config.url, r.ok() ? QStringLiteral("カレンダーではありません") : r.error)));
                return;
            }
            // The last step of both paths. With a user it runs only after the password has been
            // stored, so a failed store leaves the earlier sync settings in place.
            auto keep = [&store, config, finish] {
                if (!entrysync::WriteSyncConfig(store, config)) {
                    finish(failed(QStringLiteral("--sync-setup: ONDREL.INI could not be written")));
                    return;
                }
                finish(Finished(0, "sync set up with " + config.url.toStdString()
                                   + "; it runs when the calendar starts, or now with ondrel --sync\n"));
            };
            if (config.user.isEmpty()) {
                keep();
                return;
            }
            // Secrets is a plain pointer here, kept valid by the outer list. A shared pointer
            // inside a callback that the object itself holds could keep it alive for good.
            secrets->check([secrets, config, password, finish, keep](bool available) {
                if (!available) {
                    finish(failed(QStringLiteral("--sync-setup: no Secret Service is running to keep the password in")));
                    return;
                }
                secrets->store(config.url, config.user, password,
                               QStringLiteral("Ondrel sync %1 (%2)").arg(config.user, config.url),
                               [finish, keep](QString error) {
                    if (!error.isEmpty())
                        finish(failed("--sync-setup: " + error));
                    else
                        keep();
                });
            });
        });
    });
}

CommandLineResult syncRemove(const std::vector<std::string> &)
{
    const std::string profile = platform::ProfilePath();
    platform::FileProfileStore store(profile);
    const entrysync::SyncConfig config = entrysync::ReadSyncConfig(store);
    if (config.url.isEmpty())
        return Finished(0, "no sync was set up\n");
    // The old settings stay in config, because the messages and the password's removal below still
    // need the address and user after the profile has been cleared.
    if (!entrysync::WriteSyncConfig(store, {}))
        return Finished(1, {}, "ondrel: --sync-remove: ONDREL.INI could not be written\n");
    ::unlink(entrysync::StatePath(profile).c_str());
    if (config.user.isEmpty())
        return Finished(0, "sync with " + config.url.toStdString() + " removed\n");
    return withEventLoop([&](Finish finish, Keep &keep) {
        auto secrets = std::make_shared<calendars::SecretStore>();
        keep = {secrets};
        secrets->check([secrets = secrets.get(), config, finish](bool available) {
            if (!available) {
                // The sync is already off at this point, so a missing Secret Service does not
                // count as a failure. A password that cannot be cleared is likewise only reported,
                // with status 0.
                finish(Finished(0, "sync with " + config.url.toStdString() + " removed\n"));
                return;
            }
            secrets->clear(config.url, config.user, [config, finish](QString error) {
                finish(Finished(0, "sync with " + config.url.toStdString() + " removed\n",
                            error.isEmpty() ? std::string() : "ondrel: the password stays: " + error.toStdString() + "\n"));
            });
        });
    });
}

} // namespace

void AddEntryOptions(CommandLine &cl)
{
    cl.add({"--export-ics", "", "[FILE]", 0, 1,
            "write every entry as iCalendar to FILE (standard output\n"
            "                      without it) and exit",
            exportIcs});
    // importIcs reads args[0] without checking the count, and so relies on the required FILE given
    // here; syncSetup does the same with its URL.
    cl.add({"--import-ics", "", "FILE [--replace]", 1, 1,
            "bring the yearly and one-day all-day events of FILE in\n"
            "                      as entries (a day's own entry is kept unless\n"
            "                      --replace) and exit",
            importIcs, {{"--replace", false}}});
    // The true beside --user matches syncSetup, which takes the next argument as its value;
    // --replace has false and stands alone.
    cl.add({"--sync-setup", "", "URL [--user USER]", 1, 1,
            "keep the entries in step with the CalDAV calendar at URL;\n"
            "                      the password is read from standard input and kept\n"
            "                      in the Secret Service",
            syncSetup, {{"--user", true}}});
    cl.add({"--sync", "", "", 0, 0, "sync the entries once with the calendar set up and exit\n"
            "                      (status 0 when in step)", syncOnce});
    cl.add({"--sync-remove", "", "", 0, 0, "stop syncing the entries (they stay here and there)", syncRemove});
}

} // namespace ondrel
