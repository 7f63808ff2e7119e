// SPDX-License-Identifier: MIT
// Program start: the day's message first, then the main window and the
// three dialogs, then the message loop until the main window closes.

#include <QApplication>
#include <string>

#include "core/clock.h"
#include "dialogs/about.h"
#include "dialogs/daymessage.h"
#include "dialogs/fontopt.h"
#include "dialogs/icons.h"
#include "dialogs/schedule.h"
#include "mainwin/calendarform.h"
#include "platform/fonts.h"
#include "platform/profilefile.h"
#include "platform/profilepath.h"

int main(int argc, char *argv[])
{
    // Qt needs its application object before any window, the message included.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(ondrel::kAppTitle));
    QApplication::setWindowIcon(ondrel::AppIcon());
    // Wayland shells match the window to its desktop entry by this id.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.ondrel.Ondrel"));
    // The tray icon is no window, and closing the main window ends the
    // program even while a dialog is up: the quit is explicit.
    QApplication::setQuitOnLastWindowClosed(false);
    ondrel::platform::InstallFontSubstitutions();

    const ondrel::core::SystemClock clock;
    const std::string profilePath = ondrel::platform::ProfilePath();
    ondrel::ShowDayMessage(clock, profilePath);

    ondrel::platform::FileProfileStore store(profilePath);
    ondrel::TCalendarForm calendarForm(store, clock, profilePath);
    ondrel::TAboutForm aboutForm;
    ondrel::TFontOptionForm fontOptionForm;
    ondrel::Tscdlopt scdlopt;
    calendarForm.setDialogs(&aboutForm, &fontOptionForm, &scdlopt);
    QObject::connect(&calendarForm, &ondrel::TCalendarForm::closed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    return app.exec();
}
