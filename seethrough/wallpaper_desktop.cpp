// SPDX-License-Identifier: MIT
#include "seethrough/wallpaper_desktop.h"

#include "seethrough/desktoprender.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QMutex>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace ondrel::platform {

using namespace desktop;

namespace {

constexpr int kStopWaitMs = 500; // a killed child is reaped within this at most

const QString kInterfaceSchema = QStringLiteral("org.gnome.desktop.interface");
const QString kColourSchemeKey = QStringLiteral("color-scheme");

QImage loadPicture(const QString &file, const QSize &screen)
{
    QString path = resolvePictureFile(file, screen);
    if (path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) {
        QFile xml(path);
        path = xml.open(QIODevice::ReadOnly) ? slideshowFirstFile(xml.readAll(), screen) : QString();
    }
    QImage image;
    if (!path.isEmpty())
        image.load(path);
    return image;
}

// Qt keeps a screen's native top left and scales only its size.
QList<QRect> qtMonitors()
{
    QList<QRect> rects;
    for (QScreen *s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        rects.append(QRect(g.topLeft(), (QSizeF(g.size()) * s->devicePixelRatio()).toSize()));
    }
    return rects;
}

// The whole virtual screen as the desktop paints it; null when no monitor
// is known or the picture the settings name cannot be read (what the
// desktop shows is then unknown, and the next source speaks).
QImage paintScreens(const DesktopBackground &bg, const QList<QRect> &monitors)
{
    QRect all;
    for (const QRect &m : monitors)
        all |= m;
    if (all.isEmpty())
        return {};
    const bool wanted = !bg.file.isEmpty() && bg.placement != Placement::None;
    const QImage picture = wanted ? loadPicture(bg.file, monitors.first().size()) : QImage();
    if (wanted && picture.isNull())
        return {};
    return renderDesktop(bg, picture, all, monitors);
}

void stop(QProcess *process)
{
    process->disconnect();
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(kStopWaitMs);
    }
}

class DesktopSettingProvider;

// Where a picture painted off the UI thread is delivered: the provider, as
// long as it lives.
struct Mailbox {
    QMutex mutex;
    QObject *receiver = nullptr;
    DesktopSettingProvider *provider = nullptr;
};

class DesktopSettingProvider : public WallpaperProvider {
public:
    explicit DesktopSettingProvider(DesktopSettingOptions options)
        : m_options(std::move(options)), m_colour(std::make_shared<std::optional<QColor>>()),
          m_mailbox(std::make_shared<Mailbox>())
    {
        m_mailbox->receiver = &m_context;
        m_mailbox->provider = this;
        m_settle.setSingleShot(true);
        QObject::connect(&m_settle, &QTimer::timeout, &m_context, [this] { read(); });
        m_timeout.setSingleShot(true);
        QObject::connect(&m_timeout, &QTimer::timeout, &m_context, [this] { giveUp(); });
    }

    ~DesktopSettingProvider() override
    {
        {
            // A picture still being painted is dropped when it is done.
            QMutexLocker lock(&m_mailbox->mutex);
            m_mailbox->receiver = nullptr;
            m_mailbox->provider = nullptr;
        }
        for (QProcess *p : std::as_const(m_reads))
            stop(p);
        for (QProcess *p : std::as_const(m_monitors))
            stop(p);
    }

    std::shared_ptr<std::optional<QColor>> colour() const { return m_colour; }

    QString name() const override
    {
        switch (m_options.family) {
        case Family::Plasma: return QStringLiteral("kde");
        case Family::Cinnamon: return QStringLiteral("cinnamon");
        case Family::Mate: return QStringLiteral("mate");
        default: return QStringLiteral("gnome");
        }
    }

    void watch(std::function<void()> changed) override
    {
        m_changed = std::move(changed);
        if (m_options.family == Family::None)
            return;
        // Watch first, then read, so no change falls between the two.
        if (m_options.family == Family::Plasma)
            watchPlasmaFile();
        else
            watchGsettings();
        if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            auto rerender = [this] { paint(); };
            QObject::connect(gui, &QGuiApplication::screenAdded, &m_context, rerender);
            QObject::connect(gui, &QGuiApplication::screenRemoved, &m_context, rerender);
        }
        start();
    }

    bool fetch(const QRect &area, Backdrop &out) override
    {
        if (m_options.family == Family::None || area.isEmpty())
            return false;
        start();
        if (!m_answered) {
            // The first answer, or its picture, is on its way: a calm colour
            // meanwhile, not a stale root pixmap or a switch to translucency.
            out.kind = Backdrop::Kind::Solid;
            out.colour = neutralDesktopColour();
            return true;
        }
        if (m_screen.isNull())
            return false;
        QImage picture(area.size(), QImage::Format_RGB32);
        picture.fill(m_fill);
        QPainter p(&picture);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(m_origin - area.topLeft(), m_screen);
        p.end();
        out.kind = Backdrop::Kind::Picture;
        out.picture = picture;
        out.colour = m_fill;
        return true;
    }

private:
    void tell()
    {
        if (m_changed)
            m_changed();
    }

    void start()
    {
        if (m_started)
            return;
        m_started = true;
        read();
    }

    // Reads the settings once more: soon after a reported change, so a
    // burst of changes is read once.
    void changedOutside()
    {
        m_settle.start(m_options.settleMs);
    }

    void watchGsettings()
    {
        if (m_options.gsettings.isEmpty())
            return;
        // `gsettings monitor` prints a line at each change of the keys.
        QList<QStringList> watched = {{QStringLiteral("monitor"), backgroundSchema(m_options.family)}};
        if (followsColourScheme(m_options.family))
            watched.append({QStringLiteral("monitor"), kInterfaceSchema, kColourSchemeKey});
        for (const QStringList &args : std::as_const(watched)) {
            auto *process = new QProcess(&m_context);
            QObject::connect(process, &QProcess::readyReadStandardOutput, &m_context, [this, process] {
                process->readAllStandardOutput();
                changedOutside();
            });
#ifdef Q_OS_LINUX
            // A monitor runs for ever: it must not outlive a killed program.
            process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
            process->setStandardErrorFile(QProcess::nullDevice());
            process->start(m_options.gsettings, args, QIODevice::ReadOnly);
            m_monitors.append(process);
        }
    }

    void watchPlasmaFile()
    {
        // Plasma replaces the file on save, which drops a watch on the file
        // itself: watch the folder too and re-add the file.
        auto *watcher = new QFileSystemWatcher(&m_context);
        const QString file = m_options.plasmaFile;
        watcher->addPath(QFileInfo(file).absolutePath());
        if (QFileInfo::exists(file))
            watcher->addPath(file);
        auto onChange = [this, watcher, file] {
            if (!watcher->files().contains(file) && QFileInfo::exists(file))
                watcher->addPath(file);
            changedOutside();
        };
        QObject::connect(watcher, &QFileSystemWatcher::fileChanged, &m_context, onChange);
        QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, &m_context, onChange);
    }

    void read()
    {
        if (!m_reads.isEmpty()) {
            m_again = true; // after the read under way
            return;
        }
        m_again = false;
        if (m_options.family == Family::Plasma) {
            QFile file(m_options.plasmaFile);
            answer(file.open(QIODevice::ReadOnly) ? plasmaBackground(QString::fromUtf8(file.readAll()))
                                                  : std::nullopt);
            return;
        }
        if (m_options.gsettings.isEmpty()) {
            answer(std::nullopt);
            return;
        }
        QList<QStringList> asks = {{QStringLiteral("list-recursively"), backgroundSchema(m_options.family)}};
        if (followsColourScheme(m_options.family))
            asks.append({QStringLiteral("get"), kInterfaceSchema, kColourSchemeKey});
        m_outputs = QStringList(asks.size());
        for (qsizetype i = 0; i < asks.size(); ++i) {
            auto *process = new QProcess(&m_context);
            process->setStandardErrorFile(QProcess::nullDevice());
            QObject::connect(process, &QProcess::finished, &m_context, [this, process, i](int code, QProcess::ExitStatus status) {
                if (status == QProcess::NormalExit && code == 0)
                    m_outputs[i] = QString::fromUtf8(process->readAllStandardOutput());
                finished(process);
            });
            QObject::connect(process, &QProcess::errorOccurred, &m_context, [this, process](QProcess::ProcessError e) {
                if (e == QProcess::FailedToStart)
                    finished(process);
            });
            m_reads.append(process);
            process->start(m_options.gsettings, asks[i], QIODevice::ReadOnly);
        }
        m_timeout.start(m_options.answerTimeoutMs);
    }

    void finished(QProcess *process)
    {
        if (!m_reads.removeOne(process))
            return;
        process->deleteLater();
        if (!m_reads.isEmpty())
            return;
        m_timeout.stop();
        const bool dark = m_outputs.size() > 1 && prefersDark(m_outputs[1]);
        answer(gsettingsBackground(m_options.family, m_outputs.value(0), dark));
    }

    void giveUp()
    {
        // A hung settings service: keep what was known, try again at the next change.
        const QList<QProcess *> reads = m_reads;
        m_reads.clear();
        for (QProcess *p : reads) {
            stop(p);
            p->deleteLater();
        }
        if (!m_answered && !m_background) {
            m_answered = true;
            tell();
        }
        if (m_again)
            read();
    }

    void answer(const std::optional<DesktopBackground> &bg)
    {
        m_background = bg;
        *m_colour = bg ? std::optional<QColor>(bg->primary) : std::nullopt;
        // Painted again even for the same settings: the file they name may
        // have been replaced. No change shown, no repaint (see painted()).
        paint();
        if (m_again)
            read();
    }

    QList<QRect> currentMonitors() const
    {
        return m_options.monitors ? m_options.monitors() : QList<QRect>();
    }

    // Paints the background over the screens as they are now, off the UI
    // thread: a large picture takes a while to decode and scale. The picture
    // is read from its file each time, so it is not kept in memory.
    void paint()
    {
        const int generation = ++m_generation;
        if (!m_background) {
            painted(generation, QImage(), QPoint());
            return;
        }
        const QList<QRect> monitors = currentMonitors();
        QRect all;
        for (const QRect &m : monitors)
            all |= m;
        auto mailbox = m_mailbox;
        const DesktopBackground bg = *m_background;
        QThreadPool::globalInstance()->start([mailbox, bg, monitors, origin = all.topLeft(), generation] {
            const QImage screen = paintScreens(bg, monitors);
            QMutexLocker lock(&mailbox->mutex);
            if (!mailbox->receiver)
                return;
            DesktopSettingProvider *provider = mailbox->provider;
            QMetaObject::invokeMethod(
                mailbox->receiver, [provider, generation, screen, origin] { provider->painted(generation, screen, origin); },
                Qt::QueuedConnection);
        });
    }

    void painted(int generation, const QImage &screen, const QPoint &origin)
    {
        if (generation != m_generation)
            return; // a newer one is on its way
        const bool changed = !m_answered || screen != m_screen || origin != m_origin;
        m_answered = true;
        m_screen = screen;
        m_origin = origin;
        if (m_background)
            m_fill = m_background->primary;
        if (changed)
            tell();
    }

    DesktopSettingOptions m_options;
    std::shared_ptr<std::optional<QColor>> m_colour;
    QObject m_context; // receiver of the processes' and watchers' signals, gone with the provider
    QTimer m_settle;
    QTimer m_timeout;
    QList<QProcess *> m_monitors;
    QList<QProcess *> m_reads;
    QStringList m_outputs;
    std::function<void()> m_changed;
    std::shared_ptr<Mailbox> m_mailbox;
    int m_generation = 0;      // of the latest painting asked for
    bool m_started = false;
    bool m_answered = false;   // an answer, and its picture, have arrived
    bool m_again = false;
    std::optional<DesktopBackground> m_background;
    QImage m_screen;    // the whole virtual screen as the desktop paints it
    QPoint m_origin;
    QColor m_fill = neutralDesktopColour();
};

} // namespace

DesktopSettingOptions sessionDesktopSettingOptions()
{
    DesktopSettingOptions options;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        options.family = familyFromCurrentDesktop(QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP")));
    options.gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    options.plasmaFile = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                             .filePath(QStringLiteral("plasma-org.kde.plasma.desktop-appletsrc"));
    options.monitors = qtMonitors;
    return options;
}

DesktopSettingSource makeDesktopSettingProvider(DesktopSettingOptions options)
{
    auto provider = std::make_unique<DesktopSettingProvider>(std::move(options));
    std::shared_ptr<std::optional<QColor>> colour = provider->colour();
    DesktopSettingSource source;
    source.colour = [colour] { return *colour; };
    source.provider = std::move(provider);
    return source;
}

} // namespace ondrel::platform
