// SPDX-License-Identifier: MIT
// Program start: the command line, the display, one copy per profile; then
// the day's message, the main window, and the message loop until the main
// window closes. The window makes its dialogs when they are first needed.

#include <QApplication>
#include <QSessionManager>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/cmdline.h"
#include "app/display.h"
#include "app/signals.h"
#include "app/singleinstance.h"
#include "calendars/sources.h"
#include "core/clock.h"
#include "dialogs/daymessage.h"
#include "dialogs/icons.h"
#include "mainwin/calendarform.h"
#include "mainwin/windowmenus.h"
#include "platform/fonts.h"
#include "platform/profilefile.h"
#include "platform/profilepath.h"
#include "platform/sessionbus.h"
#include "platform/translations.h"

namespace {

constexpr std::chrono::milliseconds kBusAnswerBound{500}; // a working bus answers within a millisecond

std::string failureLine()
{
    const char *display = std::getenv("DISPLAY");
    if (display && *display)
        return std::string("ondrel: cannot open display ") + display;
    return "ondrel: cannot open a display";
}

} // namespace

int main(int argc, char *argv[])
{
    // Everything that answers without a display comes first.
    const std::vector<std::string> args(argv, argv + argc);
    const ondrel::CommandLineResult command = ondrel::ProgramCommandLine(ONDREL_VERSION).parse(args);
    if (!command.run)
        return ondrel::EmitResult(command, stdout, stderr);
    if (const auto why = ondrel::NoDisplayMessage(args, [](const char *name) { return std::getenv(name); })) {
        std::fprintf(stderr, "%s\n", why->c_str());
        return 1;
    }

    // Before anything in Qt can wait on a session bus that never answers.
    if (ondrel::platform::DropSilentSessionBus(kBusAnswerBound))
        std::fputs("ondrel: the session bus does not answer; going on without it\n", stderr);

    // Qt needs its application object before any window, the message included.
    ondrel::DisplayFailureGuard guard(failureLine());
    QApplication app(argc, argv);
    guard.release();
    // Qt's own texts in Japanese from the first window on, the message included.
    ondrel::platform::InstallQtTranslations(&app);
    QApplication::setApplicationName(QString::fromLatin1(ondrel::kAppTitle));
    QApplication::setApplicationVersion(QStringLiteral(ONDREL_VERSION));
    QApplication::setWindowIcon(ondrel::AppIcon());
    // Wayland shells match the window to its desktop entry by this id.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.ondrel.Ondrel"));
    // The tray icon is no window, and closing the main window ends the
    // program even while a dialog is up: the quit is explicit.
    QApplication::setQuitOnLastWindowClosed(false);

    // A second start on the same profile brings the first to the front and ends.
    const std::string profilePath = ondrel::platform::ProfilePath();
    ondrel::SingleInstance instance(profilePath);
    if (instance.role() == ondrel::SingleInstance::Role::HandedOver)
        return 0;
    if (instance.role() == ondrel::SingleInstance::Role::NoAnswer) {
        std::fprintf(stderr, "ondrel: a copy running on %s does not answer\n", profilePath.c_str());
        return 1;
    }

    // Until the main window exists a signal or a hand-over is remembered.
    ondrel::TCalendarForm *form = nullptr;
    bool ending = false;
    bool raise = false;
    QObject::connect(&instance, &ondrel::SingleInstance::raiseRequested, [&] {
        if (form)
            form->menus()->bringBack();
        else
            raise = true;
    });
    // A session manager's or a terminal's end goes through the close, which
    // saves; before the window exists there is nothing to save.
    ondrel::TerminationSignals signalled([&](int) {
        if (form) {
            form->close();
        } else {
            ending = true;
            QCoreApplication::exit(0);
        }
    });

    ondrel::platform::InstallFontSubstitutions();
    const ondrel::core::SystemClock clock;
    ondrel::platform::FileProfileStore store(profilePath);
    store.setLockPause(ondrel::platform::EventLoopPause()); // the clock ticks while a write waits
    // With calendars, the message waits for their cached copies, read after
    // the window's first frame, so that it tells today's events as well.
    const bool withCalendars = !ondrel::calendars::ReadSources(store).empty();
    if (!withCalendars)
        ondrel::ShowDayMessage(clock, store);
    if (ending)
        return 0;

    ondrel::TCalendarForm calendarForm(store, clock, profilePath);
    form = &calendarForm;
    if (withCalendars)
        calendarForm.ShowDayMessageAfterCalendars();
    QObject::connect(&calendarForm, &ondrel::TCalendarForm::closed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    if (ending) {
        calendarForm.close();
        return 0;
    }
    if (raise)
        calendarForm.menus()->bringBack();
    // The session manager asks for the state before it ends the session.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &calendarForm,
                     [&](QSessionManager &) { calendarForm.CommitData(); });

    return app.exec();
}
