// SPDX-License-Identifier: MIT
#include "platform/beep.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/beep_sound.h"
#include "platform/gvariant.h"

namespace ondrel::platform {

namespace {

// Measured in run() from before the settings are read, so a single gsettings call that runs into
// its 2000 ms limit already rules the bell out.
constexpr auto kQuickFailure = std::chrono::milliseconds(1500); // a failure after this rings no bell: too late
constexpr int kGsettingsTimeoutMs = 2000;

// The X bell, rung from the UI thread.
void ringBellLater()
{
    // The call is queued to the application object, so the sound thread returns at once and the
    // bell rings when that object's event loop gets to it. With no application object nothing is
    // queued.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { QApplication::beep(); }, Qt::QueuedConnection);
}

// Blocks the caller, for up to about 2.5 s when the program hangs. Every failure gives an empty
// string, which GsettingsSoundSettings takes for an event-sounds value that is not set.
QString readGsettings(const QString &program, const QString &schema, const QString &key)
{
    QProcess p;
    p.start(program, {QStringLiteral("get"), schema, key}, QIODevice::ReadOnly);
    if (!p.waitForFinished(kGsettingsTimeoutMs)) {
        p.kill();
        p.waitForFinished(500);
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What the running desktop says; read at each beep (beeps are rare, and a
// changed setting counts from the next one), on the sound thread.
SoundSettings desktopSoundSettings()
{
    const QString desktop = QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP"));
    const QString schema = SoundSchemaFor(desktop);
    if (!schema.isEmpty()) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
        if (program.isEmpty())
            return {};
        return GsettingsSoundSettings(readGsettings(program, schema, QStringLiteral("theme-name")),
                                      readGsettings(program, schema, QStringLiteral("event-sounds")));
    }
    if (desktop.split(u':').contains(QLatin1String("KDE"))) {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QFile file(QDir(config).filePath(QStringLiteral("kdeglobals")));
        if (file.open(QIODevice::ReadOnly))
            return KdeSoundSettings(QString::fromUtf8(file.readAll()));
    }
    return {};
}

// The sound thread and what it works on. Shared with the thread, which may
// outlive the application object while a sound call hangs.
struct SoundWorker {
    std::mutex lock;
    std::condition_variable wake;
    bool wanted = false; // a beep waits to be played
    bool busy = false;   // a beep is being played
    SoundBackend sound;

    void run()
    {
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(lock);
                wake.wait(hold, [this] { return wanted; });
                wanted = false;
                busy = true;
            }
            const auto start = std::chrono::steady_clock::now();
            const SoundSettings settings = desktopSoundSettings();
            const bool played = sound.playInformation(settings);
            if (!played && std::chrono::steady_clock::now() - start < kQuickFailure)
                ringBellLater();
            std::lock_guard<std::mutex> hold(lock);
            busy = false;
        }
    }
};

// Owned by the application object; starts the sound thread at the first beep.
class Beeper : public QObject {
public:
    explicit Beeper(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("ondrel-beeper")); }

    void beep()
    {
        if (!m_worker) {
            // The thread's lambda holds its own reference, so the worker outlives this object if
            // the application goes first. It is detached because run() never returns and a join
            // would wait forever.
            m_worker = std::make_shared<SoundWorker>();
            std::thread([worker = m_worker] { worker->run(); }).detach();
        }
        std::lock_guard<std::mutex> hold(m_worker->lock);
        // A beep that comes while another is waiting or playing is dropped, not queued.
        if (m_worker->busy || m_worker->wanted)
            return; // one beep at a time: a stuck sound server must not pile them up
        m_worker->wanted = true;
        m_worker->wake.notify_one();
    }

private:
    std::shared_ptr<SoundWorker> m_worker;
};

} // namespace

void MessageBeepInformation()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // Beeper has no Q_OBJECT, so it is looked up as a plain QObject by name. The cast holds only
    // as long as no other direct child of the application bears that name.
    auto *beeper = static_cast<Beeper *>(
        app->findChild<QObject *>(QStringLiteral("ondrel-beeper"), Qt::FindDirectChildrenOnly));
    if (!beeper)
        beeper = new Beeper(app);
    beeper->beep();
}

// The first name that matches decides: "ubuntu:GNOME" passes over "ubuntu" and gives the GNOME
// schema. The contains() test also takes variants such as "GNOME-Classic". An empty result means
// no gsettings schema is known.
QString SoundSchemaFor(const QString &xdgCurrentDesktop)
{
    for (const QString &name : xdgCurrentDesktop.split(u':', Qt::SkipEmptyParts)) {
        if (name == QLatin1String("MATE"))
            return QStringLiteral("org.mate.sound");
        if (name == QLatin1String("X-Cinnamon") || name == QLatin1String("Cinnamon"))
            return QStringLiteral("org.cinnamon.desktop.sound");
        if (name.contains(QLatin1String("GNOME")) || name == QLatin1String("Unity")
            || name == QLatin1String("Budgie") || name == QLatin1String("Pantheon"))
            return QStringLiteral("org.gnome.desktop.sound");
    }
    return {};
}

SoundSettings GsettingsSoundSettings(const QString &themeName, const QString &eventSounds)
{
    SoundSettings s;
    if (const auto theme = desktop::gvariantString(themeName); theme && !theme->isEmpty())
        s.theme = *theme;
    // gsettings ends its output with a newline, so "true\n" has to be trimmed before it is
    // compared. Any other text leaves enabled unset.
    const QString on = eventSounds.trimmed();
    if (on == QLatin1String("true"))
        s.enabled = true;
    else if (on == QLatin1String("false"))
        s.enabled = false;
    return s;
}

// Reads only the theme, from the [Sounds] group; enabled stays unset. If Theme occurs twice, the
// later non-empty value wins.
SoundSettings KdeSoundSettings(const QString &kdeglobals)
{
    SoundSettings s;
    bool inSounds = false;
    for (const QString &raw : kdeglobals.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            // Any other group header ends the section, so a Theme key elsewhere in the file is not
            // picked up.
            inSounds = line == QLatin1String("[Sounds]");
            continue;
        }
        if (!inSounds)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        // Plasma may mark a key as expandable or immutable: Theme[$e]=...
        QString key = line.left(eq).trimmed();
        // "Theme[$e]=ocean" gives the key "Theme[$e]", cut at index 5 to "Theme".
        if (const qsizetype bracket = key.indexOf(u'['); bracket > 0)
            key.truncate(bracket);
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Theme") && !value.isEmpty())
            s.theme = value;
    }
    return s;
}

} // namespace ondrel::platform
